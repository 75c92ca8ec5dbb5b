#pragma once

// Builds diagrams in code for tests: blocks with pins and parameters, conduits wired between
// pins (directly or through a hook), labels, macro pins and text boxes, all added to one
// parent (a page, a macro page, a container of a test).
//
//     PageBuilder b(page);                       // any parent with a `Children` list, or
//     PageBuilder b(&owner, owner.Children);     // an owner and the list it keeps them in
//     TZkBlock* in = b.Block("E1", {0, 0, 6, 4});
//     TZkConnection* s = b.Pin(in, "S", 6, 2, TZkDirection(1));
//     TZkBlock* out = b.Block("S1", {20, 0, 26, 4});
//     TZkConnection* e = b.Pin(out, "E", 0, 2, TZkDirection(0));
//     b.Wire(s, e);                                 // one conduit, wired both ways
//     TZkLabel* l = b.Label(7, 30, 10);
//     b.WireThroughHook({s, l->Pins.GetConnection(0)}, {12, 10});
//
// Positions are grid units of the parent. Conduits run from pin to pin through the given
// corners, each leg horizontal first; the builder does not check the drawing, only wires it.

#include "model/diagram/block.h"
#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/primitive.h"
#include "model/diagram/text_box.h"
#include "model/stream/zk_list.h"

#include <QString>

#include <initializer_list>
#include <memory>

class PageBuilder {
public:
    PageBuilder(TZkSourceObject* owner, TZkControlList& children) : m_owner(owner), m_children(children) {}
    template <class Parent>
    requires requires(Parent& p) { p.Children.Count(); }
    explicit PageBuilder(Parent& parent) : PageBuilder(&parent, parent.Children) {}

    // A new element of class T added to the parent (the child list keeps its own order).
    template <class T>
    T* Add() {
        auto item = std::make_unique<T>(m_owner);
        T* raw = item.get();
        m_children.Add(std::move(item));
        return raw;
    }

    // A block (or a primitive, T = TZkPrimitive) named Name at Bounds.
    template <class T = TZkBlock>
    T* Block(const QString& name, TRect bounds) {
        T* block = Add<T>();
        block->Name = name;
        block->Bounds = bounds;
        return block;
    }
    TZkPrimitive* Primitive(const QString& name, std::uint16_t code, TRect bounds);

    // A pin of Block at (X, Y) relative to the block; the side follows the position when not
    // given (left edge, right edge, top, else bottom).
    TZkConnection* Pin(TZkBlock* block, const QString& name, int x, int y, TZkDirection direction,
                       TZkDataType dataType = dtLogic, int side = -1);
    // A parameter (a variable when Variable) of Block with Name = Value.
    TZkParameter* Parameter(TZkBlock* block, const QString& name, const QString& value, TZkDataType dataType,
                            bool variable = false);

    TZkHook* Hook(int x, int y);
    TZkLabel* Label(std::int32_t number, int x, int y);
    TZkMacConnIN* MacroIn(const QString& name, int x, int y, std::int32_t order = 0, TZkDataType dataType = 0);
    TZkMacConnOUT* MacroOut(const QString& name, int x, int y, std::int32_t order = 0, TZkDataType dataType = 0);
    TZkTextBox* TextBox(const QString& text, TRect bounds);

    // A conduit from From's origin through Corners to To's origin, its start end wired both
    // ways to From and its far end to To (To null leaves the far end open at the last
    // corner).
    TZkConduit* Wire(TZkConnection* from, TZkConnection* to, std::initializer_list<TPoint> corners = {});
    // A hook at At with one conduit from each pin to it.
    TZkHook* WireThroughHook(std::initializer_list<TZkConnection*> pins, TPoint at);

private:
    TPoint Local(const TZkControl* control) const;

    TZkSourceObject* m_owner;
    TZkControlList& m_children;
};
