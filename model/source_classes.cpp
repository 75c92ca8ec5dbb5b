#include "model/class_registry.h"
#include "model/control.h"
#include "model/zk_list.h"

#include <mutex>

// Every class the object stream reads by name, one line each; the names are stored in files.
// A class joins the list when its code arrives.
void RegisterSourceClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        TZkClassRegistry::Register<TZkComponent>();
        TZkClassRegistry::Register<TZkControl>();
        TZkClassRegistry::Register<TZkList>();
        TZkClassRegistry::Register<TZkControlList>();
    });
}
