#pragma once

// The page the page and editor benchmarks share, built from groups of ten elements of every
// kind a page holds:
//   a block with a skin (frame and text), two input pins, an output pin, a parameter and a
//   variable; a primitive with its pins, a parameter and a skill; a macro with its external
//   and inner pins, an inner block wired to them and a face; a hook; a label; a text box;
//   four conduits (block to hook, hook to primitive, hook to label through a corner,
//   primitive to macro), every end wired both ways.
// A group takes 64 x 25 grid units and 25 groups make a row, so that 1,000 groups (10,000
// elements) fill 1600 x 1000 grid units: the whole page in a 1600 x 1000 view at zoom 1.

#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/primitive.h"
#include "model/diagram/text_box.h"
#include "model/files/macro.h"
#include "model/files/page_source.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace bench {

constexpr int kElementsPerGroup = 10;
constexpr int kGroupWidth = 64;
constexpr int kGroupHeight = 25;
constexpr int kGroupsPerRow = 25;

// The benchmarks' sizes, in elements.
constexpr int kSmall = 1000;
constexpr int kMedium = 10000;
constexpr int kLarge = 100000;

namespace detail {

inline TZkConnection* AddPinAt(TZkBlock* block, const char* name, int x, int y, std::uint8_t direction, std::uint8_t side) {
    TZkConnection* pin = block->AddPin();
    pin->Bounds = {x, y, x, y};
    pin->Socket().Kind = TZkSocket::KindPin;
    pin->Socket().Name = QString::fromLatin1(name);
    pin->Socket().Direction = direction;
    pin->Socket().Side = side;
    return pin;
}

inline TZkParameter* AddValue(TZkBlock* block, const char* name, const QString& value, bool variable, int x, int y) {
    TZkParameter* parameter = variable ? block->AddParameter<TZkVariable>() : block->AddParameter<TZkParameter>();
    parameter->Bounds = {x, y, x + 4, y + 1};
    parameter->Socket().Name = QString::fromLatin1(name);
    parameter->Socket().Value = value;
    parameter->Socket().DataType = 2;
    return parameter;
}

inline void AddFace(TZkBlock* block, const QString& text, int width, int height) {
    TZkSkin* skin = block->AddSkin();
    skin->AddElement<TSkinRectangle>()->SetRect(0, 0, width, height);
    auto* caption = skin->AddElement<TSkinText>();
    caption->SetRect(0, 0, width, height / 2.0);
    caption->Text = text;
}

// The children of the page being built, in the order they are made: added at once at the end
// (TZkControlList::AddAll), in the order one Add after another would give.
struct Children {
    TZkPageSource& Page;
    std::vector<std::unique_ptr<TZkSourceObject>> Made;

    template <class T>
    T* Add() {
        auto child = std::make_unique<T>(&Page);
        T* raw = child.get();
        Made.push_back(std::move(child));
        return raw;
    }
};

// A conduit from From to To through Corners (page grid points), wired both ways at its ends.
inline TZkConduit* Wire(Children& page, TZkConnection* from, TZkConnection* to, std::initializer_list<TPoint> corners = {}) {
    std::vector<TPoint> points{from->Origin()};
    points.insert(points.end(), corners.begin(), corners.end());
    points.push_back(to->Origin());
    auto* conduit = page.Add<TZkConduit>();
    for (std::size_t i = 1; i < points.size(); ++i) conduit->AddSegment(points[i - 1], points[i]);
    conduit->MoveTo(points.front());
    ZkLinkPins(from, conduit->StartPin());
    ZkLinkPins(conduit->EndPin(), to);
    return conduit;
}

inline void AddGroup(Children& page, int g) {
    const int x = (g % kGroupsPerRow) * kGroupWidth;
    const int y = (g / kGroupsPerRow) * kGroupHeight;

    auto* block = page.Add<TZkBlock>();
    block->Name = QStringLiteral("TMR%1").arg(g);
    block->Note = QStringLiteral("Temporizador do grupo %1").arg(g);
    block->Bounds = {x, y, x + 8, y + 6};
    AddPinAt(block, "E1", 0, 2, 0, TZkSocket::SideLeft);
    AddPinAt(block, "E2", 0, 4, 0, TZkSocket::SideLeft);
    TZkConnection* blockOut = AddPinAt(block, "S", 8, 3, 1, TZkSocket::SideRight);
    AddValue(block, "T", QStringLiteral("%1").arg(100 + g % 900), false, 2, 7);
    AddValue(block, "V", QStringLiteral("M%1").arg(g), true, 2, 8);
    AddFace(block, QStringLiteral("TMR"), 8, 6);

    auto* hook = page.Add<TZkHook>();
    hook->Bounds = {x + 12, y + 3, x + 12, y + 3};

    auto* primitive = page.Add<TZkPrimitive>();
    primitive->Name = QStringLiteral("AND%1").arg(g);
    primitive->PrimitiveCode = std::uint16_t(10 + g % 7);
    primitive->PrimitiveText = QStringLiteral("AND");
    primitive->Bounds = {x + 20, y, x + 27, y + 7};
    TZkConnection* primitiveIn = AddPinAt(primitive, "E", 0, 3, 0, TZkSocket::SideLeft);
    TZkConnection* primitiveOut = AddPinAt(primitive, "S", 7, 3, 1, TZkSocket::SideRight);
    AddValue(primitive, "N", QStringLiteral("2"), false, 2, 8);
    TZkSkill* skill = primitive->AddSkill();
    skill->SkillType = 1;
    skill->Bounds = {1, 1, 6, 6};

    auto* label = page.Add<TZkLabel>();
    label->Number = g;
    label->MoveTo({x + 14, y + 12});

    auto* macro = page.Add<TZkMacro>();
    macro->Name = QStringLiteral("MAC%1").arg(g);
    macro->Group = QStringLiteral("Grupo");
    macro->Colour = 0x00C0FFC0;
    macro->Bounds = {x + 34, y, x + 42, y + 6};
    TZkConnection* macroIn = AddPinAt(macro, "IN", 0, 3, 0, TZkSocket::SideLeft);
    AddPinAt(macro, "OUT", 8, 3, 1, TZkSocket::SideRight);
    TZkConnection* innerIn = AddNew<TZkConnection>(macro->InnerPins, macro);
    innerIn->Bounds = {0, 3, 0, 3};
    TZkConnection* innerOut = AddNew<TZkConnection>(macro->InnerPins, macro);
    innerOut->Bounds = {8, 3, 8, 3};
    auto* inner = macro->AddNewChild<TZkBlock>();
    inner->Name = QStringLiteral("INV");
    inner->Bounds = {2, 1, 6, 5};
    TZkConnection* innerE = AddPinAt(inner, "E", 0, 2, 0, TZkSocket::SideLeft);
    TZkConnection* innerS = AddPinAt(inner, "S", 4, 2, 1, TZkSocket::SideRight);
    ZkLinkPins(innerIn, innerE);
    ZkLinkPins(innerS, innerOut);
    AddFace(macro, QStringLiteral("MACRO"), 8, 6);

    auto* box = page.Add<TZkTextBox>();
    box->Text = QStringLiteral("Comentário do grupo %1: liga a saída quando as entradas valem").arg(g);
    box->Bounds = {x + 46, y + 1, x + 62, y + 8};

    Wire(page, blockOut, hook->Pin());
    Wire(page, hook->Pin(), primitiveIn);
    Wire(page, hook->Pin(), label->Pins.GetConnection(0), {{x + 12, y + 13}});
    Wire(page, primitiveOut, macroIn);
}

// One group added to the page.
inline void AddGroup(TZkPageSource& page, int g) {
    Children children{page, {}};
    AddGroup(children, g);
    page.Children.AddAll(std::move(children.Made));
}

} // namespace detail

// Adds Elements / 10 groups to the page.
inline void FillPage(TZkPageSource& page, int elements = kMedium) {
    detail::Children children{page, {}};
    for (int g = 0; g < elements / kElementsPerGroup; ++g) detail::AddGroup(children, g);
    page.Children.AddAll(std::move(children.Made));
}

} // namespace bench
