#pragma once

// What a test step cannot go on without: the object itself, or, when it is missing, an exception
// that ends the test with a failure naming it (GoogleTest reports it) where going on would
// dereference a null pointer. Call it from the test's own code, never from inside an event handler.

#include <stdexcept>
#include <string>

template <class T>
T& Required(T* object, const std::string& what) {
    if (!object) throw std::runtime_error("missing: " + what);
    return *object;
}
