#pragma once

// The class-name registry of the object stream: the name in an object's tag picks the class
// the reader constructs. Every persistent class that the stream reads by name is registered
// once, in RegisterSourceClasses (model/source_classes.cpp): add one line there for each new
// class. Root containers (pages, macro files, libraries) are never read by name and are not
// registered.

#include "model/stream/source_object.h"

#include <QByteArray>

#include <memory>
#include <type_traits>

using TZkSourceFactory = std::unique_ptr<TZkSourceObject> (*)(TZkSourceObject* owner);

class TZkClassRegistry {
public:
    // Registers Name; registering a name again replaces its factory (harmless).
    static void Register(const QByteArray& name, TZkSourceFactory factory);

    // Registers T under T::StaticClassName. T must declare ZK_SOURCE_CLASS itself (not
    // inherit it) and have a constructor taking the owner.
    template <class T>
    static void Register() {
        static_assert(std::is_base_of_v<TZkSourceObject, T>);
        static_assert(std::is_same_v<decltype(&T::ClassName), const char* (T::*)() const>,
                      "the class must declare its own ZK_SOURCE_CLASS");
        Register(
            QByteArray(T::StaticClassName),
            +[](TZkSourceObject* owner) -> std::unique_ptr<TZkSourceObject> { return std::make_unique<T>(owner); });
    }

    // A new object of the named class with Owner; nullptr when the name is not registered.
    static std::unique_ptr<TZkSourceObject> Create(const QByteArray& name, TZkSourceObject* owner);
    // The factory of the named class; nullptr when the name is not registered.
    static TZkSourceFactory Find(const QByteArray& name);
    static bool IsRegistered(const QByteArray& name);
};

// Registers every persistent class of the model (runs once; TZkSourceStream calls it).
void RegisterSourceClasses();
