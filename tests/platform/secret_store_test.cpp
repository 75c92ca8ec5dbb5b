// glib's headers come before Qt's: they use "signals" as a field name.
#include <gio/gio.h>

#include "platform/secret_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The one item name used by every store, lookup and clear in these tests.
const QString kItem = QStringLiteral("VEXA_TEST");

// Points the session bus at `address` for the life of the object. Every test runs in a process
// of its own, so no bus connection exists before.
class ScopedBusAddress {
public:
    explicit ScopedBusAddress(const QByteArray& address)
        : m_had(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")), m_previous(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    ~ScopedBusAddress() {
        if (m_had)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_previous);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    bool m_had;
    QByteArray m_previous;
};

// Every call of the store, with how long they took together.
struct Calls {
    SecretStore::Result stored, found, cleared;
    // Starts as a marker, so a test can check that a failed lookup leaves the caller's string
    // untouched.
    QString secret = QStringLiteral("unchanged");
    qint64 ms;
};

// Runs store, lookup and clear in that order on one item and times all three together, so a test
// can bound the sum of their waits.
Calls CallEverything(SecretStore& store) {
    Calls c;
    QElapsedTimer timer;
    timer.start();
    c.stored = store.store(kItem, QStringLiteral("abc1234"));
    c.found = store.lookup(kItem, c.secret);
    c.cleared = store.clear(kItem);
    c.ms = timer.elapsed();
    return c;
}

// Drops every method call the connection receives: a service that never answers.
GDBusMessage* DropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        // A filter that returns null drops the message and must release the reference it was
        // handed; replies and signals pass through unchanged.
        g_object_unref(message);
        return nullptr;
    }
    return message;
}

} // namespace

TEST(SecretStore, LibSecretWithoutASessionBusIsUnavailableAtOnce) {
    // A socket path that cannot exist, so connecting fails at once instead of timing out; every
    // call must then answer Unavailable within the 2000 ms bound.
    ScopedBusAddress bus("unix:path=/nonexistent/vexa-test/bus");
    LibSecretStore store;
    const Calls c = CallEverything(store);
    EXPECT_EQ(c.stored, SecretStore::Result::Unavailable);
    EXPECT_EQ(c.found, SecretStore::Result::Unavailable);
    EXPECT_EQ(c.cleared, SecretStore::Result::Unavailable);
    EXPECT_EQ(c.secret, QStringLiteral("unchanged"));
    EXPECT_LT(c.ms, 2000);
}

TEST(SecretStore, LibSecretGivesUpOnAServiceThatNeverAnswers) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";

    // A private bus of our own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A minimal session-bus configuration listening on a socket in the temporary folder, with a
    // policy open enough that the test's connection may own any name.
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:path=" +
        dir.filePath(QStringLiteral("bus")).toUtf8() +
        "</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    QProcess daemonProcess;
    // --print-address=1 writes the bus address to standard output, which is read below as one
    // line.
    daemonProcess.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemonProcess.waitForStarted(5000));
    // Waits until a whole line is there, or until no more output comes within 5 s.
    while (!daemonProcess.canReadLine() && daemonProcess.waitForReadyRead(5000)) {
    }
    const QByteArray address = daemonProcess.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());

    // The service owns the Secret Service's name and answers nothing.
    GError* error = nullptr;
    GDBusConnection* service = g_dbus_connection_new_for_address_sync(
        address.constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    // Closing the bus at teardown must not end the test process.
    g_dbus_connection_set_exit_on_close(service, FALSE);
    // Installed before the name is requested, so every Secret Service call the store makes is
    // dropped and the store meets only silence; the RequestName reply is a method return, not a
    // call, so it still gets through.
    g_dbus_connection_add_filter(service, DropCalls, nullptr, nullptr);
    GVariant* owned =
        g_dbus_connection_call_sync(service, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    ASSERT_NE(owned, nullptr) << (error ? error->message : "");
    guint32 reply = 0;
    g_variant_get(owned, "(u)", &reply);
    g_variant_unref(owned);
    ASSERT_EQ(reply, 1u); // primary owner

    {
        ScopedBusAddress bus(address);
        // A 300 ms deadline per call: three calls take at least 900 ms and, with 2000 ms of slack,
        // under 2900 ms.
        LibSecretStore store(300);
        const Calls c = CallEverything(store);
        EXPECT_EQ(c.stored, SecretStore::Result::Unavailable);
        EXPECT_EQ(c.found, SecretStore::Result::Unavailable);
        EXPECT_EQ(c.cleared, SecretStore::Result::Unavailable);
        EXPECT_EQ(c.secret, QStringLiteral("unchanged"));
        // Each call waited for its deadline and no longer.
        EXPECT_GE(c.ms, 3 * 300);
        EXPECT_LT(c.ms, 3 * 300 + 2000);
    }

    // The service's connection is closed before the daemon it talks to is killed.
    g_dbus_connection_close_sync(service, nullptr, nullptr);
    g_object_unref(service);
    daemonProcess.kill();
    ASSERT_TRUE(daemonProcess.waitForFinished(5000));
}
