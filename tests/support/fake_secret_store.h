#pragma once

#include "platform/secret_store.h"

#include <QMap>

// A secret store in memory. While `available` is false every call reports Unavailable and
// changes nothing, like a desktop without a Secret Service.
class FakeSecretStore final : public SecretStore {
public:
    explicit FakeSecretStore(bool isAvailable = true) : available(isAvailable) {}

    Result store(const QString& key, const QString& secret) override;
    Result lookup(const QString& key, QString& secret) override;
    Result clear(const QString& key) override;

    bool available;
    QMap<QString, QString> items;
};
