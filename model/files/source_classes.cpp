#include "model/diagram/block.h"
#include "model/diagram/conduit.h"
#include "model/diagram/control.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/primitive.h"
#include "model/diagram/segment.h"
#include "model/diagram/skin.h"
#include "model/diagram/socket.h"
#include "model/diagram/text_box.h"
#include "model/files/macro.h"
#include "model/stream/class_registry.h"
#include "model/stream/zk_list.h"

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

        // Conduits, hooks, labels, text boxes and macro pins.
        TZkClassRegistry::Register<TZkTextBox>();
        TZkClassRegistry::Register<TZkLabel>();
        TZkClassRegistry::Register<TZkSegment>();
        TZkClassRegistry::Register<TZkConduit>();
        TZkClassRegistry::Register<TZkHook>();
        TZkClassRegistry::Register<TZkMacConnIN>();
        TZkClassRegistry::Register<TZkMacConnOUT>();

        TZkClassRegistry::Register<TZkBlock>();
        TZkClassRegistry::Register<TZkPrimitive>();

        TZkClassRegistry::Register<TZkList>();
        TZkClassRegistry::Register<TZkControlList>();
        TZkClassRegistry::Register<TZkSkinList>();
        TZkClassRegistry::Register<TZkConnectionList>();
        TZkClassRegistry::Register<TZkParameterList>();
        TZkClassRegistry::Register<TZkSkillList>();

        // Containers read by name (pages, macro files and libraries are roots and are not).
        TZkClassRegistry::Register<TZkMacro>();
    });
}
