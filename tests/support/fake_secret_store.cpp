/*
 * Every call first checks `available` and, when it is false, returns Unavailable without touching
 * `items`. Store overwrites an existing key.
 */
#include "tests/support/fake_secret_store.h"

SecretStore::Result FakeSecretStore::store(const QString& key, const QString& secret) {
    if (!available) return Result::Unavailable;
    items.insert(key, secret);
    return Result::Done;
}

SecretStore::Result FakeSecretStore::lookup(const QString& key, QString& secret) {
    if (!available) return Result::Unavailable;
    const auto it = items.constFind(key);
    // On NotFound the out parameter is left as the caller passed it.
    if (it == items.cend()) return Result::NotFound;
    secret = *it;
    return Result::Done;
}

SecretStore::Result FakeSecretStore::clear(const QString& key) {
    if (!available) return Result::Unavailable;
    // NotFound when the key was absent.
    return items.remove(key) > 0 ? Result::Done : Result::NotFound;
}
