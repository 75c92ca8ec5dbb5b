// glib's headers come before Qt's: they use "signals" as a field name.
#include <libsecret/secret.h>

#include "platform/secret_store.h"

#include <QByteArray>

#include <algorithm>

namespace {

// One item per configuration key, found by the key alone.
const SecretSchema* Schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.quorin.Vexa.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "configuration";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// The data of one call. It lives on the heap so that a call given up can never reach freed
// memory: such a call keeps it (a few bytes lost) instead.
struct Operation {
    QByteArray key;
    QByteArray label;
    QByteArray secret;
    GAsyncResult* result = nullptr;
    bool givenUp = false;

    ~Operation() {
        secret.fill('\0');
        if (result) g_object_unref(result);
    }

    GHashTable* attributes() const {
        GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
        g_hash_table_insert(table, const_cast<char*>("configuration"), g_strdup(key.constData()));
        return table;
    }
};

void Finished(GObject*, GAsyncResult* result, gpointer data) {
    static_cast<Operation*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

// Runs an asynchronous libsecret call on a private context of this thread until it ends. At the
// deadline the call is cancelled; when even the cancellation does not end it within a second it
// is given up. Returns the result, or nullptr when the call was given up (`op` is then kept).
template <typename Start>
GAsyncResult* Wait(Operation* op, int timeoutMs, Start start) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();

    start(cancellable);

    GSource* deadline = g_timeout_source_new(guint(std::max(timeoutMs, 1)));
    g_source_set_callback(
        deadline,
        +[](gpointer c) -> gboolean {
            g_cancellable_cancel(G_CANCELLABLE(c));
            return G_SOURCE_REMOVE;
        },
        cancellable, nullptr);
    g_source_attach(deadline, context);
    GSource* giveUp = g_timeout_source_new(guint(std::max(timeoutMs, 1) + 1000));
    g_source_set_callback(
        giveUp,
        +[](gpointer o) -> gboolean {
            static_cast<Operation*>(o)->givenUp = true;
            return G_SOURCE_REMOVE;
        },
        op, nullptr);
    g_source_attach(giveUp, context);

    while (!op->result && !op->givenUp) g_main_context_iteration(context, TRUE);

    g_source_destroy(deadline);
    g_source_unref(deadline);
    g_source_destroy(giveUp);
    g_source_unref(giveUp);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    g_object_unref(cancellable);
    return op->result;
}

// Ends a call: a call given up or failing for any reason (no bus, no service, cancelled,
// locked store, prompt dismissed) is Unavailable.
template <typename Finish>
SecretStore::Result Complete(Operation* op, GAsyncResult* result, Finish finish) {
    if (!result) return SecretStore::Result::Unavailable; // `op` stays with the abandoned call
    GError* error = nullptr;
    const SecretStore::Result r = finish(result, &error);
    delete op;
    if (error) {
        g_error_free(error);
        return SecretStore::Result::Unavailable;
    }
    return r;
}

std::unique_ptr<SecretStore>& SecretSlot() {
    static std::unique_ptr<SecretStore> store = std::make_unique<LibSecretStore>();
    return store;
}

} // namespace

SecretStore::Result LibSecretStore::store(const QString& key, const QString& secret) {
    auto* op = new Operation;
    op->key = key.toUtf8();
    op->label = QStringLiteral("Vexa - senha de programação (%1)").arg(key).toUtf8();
    op->secret = secret.toUtf8();
    GAsyncResult* result = Wait(op, m_timeoutMs, [op](GCancellable* cancellable) {
        GHashTable* attributes = op->attributes();
        secret_password_storev(Schema(), attributes, SECRET_COLLECTION_DEFAULT, op->label.constData(),
                               op->secret.constData(), cancellable, Finished, op);
        g_hash_table_unref(attributes);
    });
    return Complete(op, result, [](GAsyncResult* r, GError** error) {
        return secret_password_store_finish(r, error) ? Result::Done : Result::Unavailable;
    });
}

SecretStore::Result LibSecretStore::lookup(const QString& key, QString& secret) {
    auto* op = new Operation;
    op->key = key.toUtf8();
    GAsyncResult* result = Wait(op, m_timeoutMs, [op](GCancellable* cancellable) {
        GHashTable* attributes = op->attributes();
        secret_password_lookupv(Schema(), attributes, cancellable, Finished, op);
        g_hash_table_unref(attributes);
    });
    return Complete(op, result, [&secret](GAsyncResult* r, GError** error) {
        gchar* found = secret_password_lookup_finish(r, error);
        if (!found) return Result::NotFound;
        secret = QString::fromUtf8(found);
        secret_password_free(found); // wipes the copy
        return Result::Done;
    });
}

SecretStore::Result LibSecretStore::clear(const QString& key) {
    auto* op = new Operation;
    op->key = key.toUtf8();
    GAsyncResult* result = Wait(op, m_timeoutMs, [op](GCancellable* cancellable) {
        GHashTable* attributes = op->attributes();
        secret_password_clearv(Schema(), attributes, cancellable, Finished, op);
        g_hash_table_unref(attributes);
    });
    return Complete(op, result, [](GAsyncResult* r, GError** error) {
        return secret_password_clear_finish(r, error) ? Result::Done : Result::NotFound;
    });
}

SecretStore& CurrentSecretStore() { return *SecretSlot(); }

std::unique_ptr<SecretStore> InstallSecretStore(std::unique_ptr<SecretStore> store) {
    if (!store) store = std::make_unique<LibSecretStore>();
    std::swap(SecretSlot(), store);
    return store;
}
