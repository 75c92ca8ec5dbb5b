/*
 * Keeps the name-to-factory table behind one mutex, so registration and lookup may run on any
 * thread.
 */
#include "model/stream/class_registry.h"

#include <QHash>

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QByteArray, TZkSourceFactory> factories;
};

// Built on first use, so registrations made from other static initialisers find it ready.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

void TZkClassRegistry::Register(const QByteArray& name, TZkSourceFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.factories[name] = factory;
}

std::unique_ptr<TZkSourceObject> TZkClassRegistry::Create(const QByteArray& name, TZkSourceObject* owner) {
    // Find releases the lock before the factory runs, so a constructor may use the registry
    // itself.
    const TZkSourceFactory factory = Find(name);
    return factory ? factory(owner) : nullptr;
}

TZkSourceFactory TZkClassRegistry::Find(const QByteArray& name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.factories.value(name, nullptr);
}

bool TZkClassRegistry::IsRegistered(const QByteArray& name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.factories.contains(name);
}
