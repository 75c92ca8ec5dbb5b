/*
 * Registers with TZkClassRegistry each class the object stream may construct from the name in a
 * tag. std::call_once runs the list once per process, even when several threads reach it together,
 * and every later call returns at once. Since registering a name again only replaces its factory,
 * the guard saves repeated work.
 */
#include "model/block.h"
#include "model/class_registry.h"
#include "model/control.h"
#include "model/primitive.h"
#include "model/skin.h"
#include "model/socket.h"
#include "model/zk_list.h"

#include <mutex>

// Every class the object stream reads by name, one line each; the names are stored in files.
// A class joins the list when its code arrives.
void RegisterSourceClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        TZkClassRegistry::Register<TZkSocket>();
        TZkClassRegistry::Register<TZkConnection>();
        TZkClassRegistry::Register<TZkSkill>();
        TZkClassRegistry::Register<TZkParameter>();
        TZkClassRegistry::Register<TZkVariable>();

        TZkClassRegistry::Register<TSkinElement>();
        TZkClassRegistry::Register<TSkinLine>();
        TZkClassRegistry::Register<TSkinRectangle>();
        TZkClassRegistry::Register<TSkinRoundRectangle>();
        TZkClassRegistry::Register<TSkinEllipse>();
        TZkClassRegistry::Register<TSkinText>();
        TZkClassRegistry::Register<TSkinArc>();
        TZkClassRegistry::Register<TSkinTriang>();

        TZkClassRegistry::Register<TSkin>();
        TZkClassRegistry::Register<TZkSkin>();
        TZkClassRegistry::Register<TZkComponent>();
        TZkClassRegistry::Register<TZkControl>();
        TZkClassRegistry::Register<TZkSocketControl>();

        // Registration order does not matter: the stream looks classes up by name alone.
        TZkClassRegistry::Register<TZkBlock>();
        TZkClassRegistry::Register<TZkPrimitive>();

        TZkClassRegistry::Register<TZkList>();
        TZkClassRegistry::Register<TZkControlList>();
        TZkClassRegistry::Register<TZkSkinList>();
        TZkClassRegistry::Register<TZkConnectionList>();
        TZkClassRegistry::Register<TZkParameterList>();
        TZkClassRegistry::Register<TZkSkillList>();
    });
}
