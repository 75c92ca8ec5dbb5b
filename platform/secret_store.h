#pragma once

#include <QString>

#include <memory>

// The desktop's secret store, for one secret per item key (the program keeps the remembered
// programming password there, keyed by its configuration key). Every call returns within a
// short time: a store that does not answer counts as unavailable.
class SecretStore {
public:
    enum class Result { Done, NotFound, Unavailable };

    virtual ~SecretStore() = default;
    // Keeps `secret` as the item of `key`, replacing the one it had.
    virtual Result store(const QString& key, const QString& secret) = 0;
    // Done with `secret` set; NotFound when the store has no item for `key`.
    virtual Result lookup(const QString& key, QString& secret) = 0;
    // Removes the item of `key`; NotFound when there was none.
    virtual Result clear(const QString& key) = 0;
};

// The store on libsecret (the desktop's Secret Service over the session bus). No bus or no
// service answering gives Unavailable at once; a service that hangs is given up after
// `timeoutMs`. The wait runs a private event context, so no window events are handled meanwhile.
class LibSecretStore final : public SecretStore {
public:
    explicit LibSecretStore(int timeoutMs = 3000) : m_timeoutMs(timeoutMs) {}

    Result store(const QString& key, const QString& secret) override;
    Result lookup(const QString& key, QString& secret) override;
    Result clear(const QString& key) override;

private:
    int m_timeoutMs;
};

// The store in use (libsecret unless another was installed).
SecretStore& CurrentSecretStore();
// Installs a store (nullptr restores libsecret) and returns the previous one.
std::unique_ptr<SecretStore> InstallSecretStore(std::unique_ptr<SecretStore> store);
