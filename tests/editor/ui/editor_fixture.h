#pragma once

// An offscreen page editor with a recording host and a small page:
//   A "E1" (5,5)-(11,9), output pin S at its right edge, absolute (11,7)
//   B "S1" (20,5)-(26,9), input pin E at its left edge, absolute (20,7)
//   C "C1" (5,15)-(11,19), output pin S, absolute (11,17)
//   L label 7 near (30,15)
// Mouse events are built and delivered to the editor's viewport, as the window system does.

#include "editor/page_index.h"
#include "editor/ui/edit_page.h"
#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "tests/editor/edit_modes.h"
#include "tests/support/page_builder.h"
#include "tests/support/recording_src_host.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

class EditorFixture : public ::testing::Test {
protected:
    explicit EditorFixture(QSize size = {640, 480}) {
        editor.resize(size);
        controller.SetHost(&host);
        BuildPage();
        editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
        controller.SaveUndoState(); // as after a load
        controller.SetModified(false);
        Flush();
        host.Clear();
    }

    void BuildPage() {
        PageBuilder b(controller.Page());
        a = b.Block("E1", {5, 5, 11, 9});
        aOut = b.Pin(a, "S", 6, 2, TZkDirection(1));
        bBlock = b.Block("S1", {20, 5, 26, 9});
        bIn = b.Pin(bBlock, "E", 0, 2, TZkDirection(0));
        c = b.Block("C1", {5, 15, 11, 19});
        cOut = b.Pin(c, "S", 6, 2, TZkDirection(1));
        label = b.Label(7, 30, 15);
        controller.Page().SetCanvas(&editor.Canvas());
    }

    // Pixel of grid point (X, Y) at the current zoom and scroll.
    QPoint Px(double x, double y) const {
        return QPoint(int(x * controller.Zoom()) - editor.HorzPosition(),
                      int(y * controller.Zoom()) - editor.VertPosition());
    }

    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* port = editor.viewport();
        QMouseEvent ev(type, QPointF(p), QPointF(port->mapToGlobal(p)), button, buttons, mods);
        QCoreApplication::sendEvent(port, &ev);
    }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        m_held = b;
        Send(QEvent::MouseButtonPress, p, b, b, m);
    }
    void Move(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { Send(QEvent::MouseMove, p, Qt::NoButton, m_held, m); }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        m_held = Qt::NoButton;
        Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
    }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        Press(p, b, m);
        Release(p, b, m);
    }
    void Drag(QPoint from, std::initializer_list<QPoint> through, Qt::MouseButton b = Qt::LeftButton) {
        Press(from, b);
        QPoint last = from;
        for (QPoint p : through) {
            Move(p);
            last = p;
        }
        Release(last, b);
    }
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &release);
    }
    static void Flush() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Forgets the messages so far, those still queued included.
    void ResetTrace() {
        Flush();
        host.Clear();
    }
    std::string Trace() {
        Flush();
        return host.Trace().toStdString();
    }

    // The page's object stream, as an undo snapshot holds it.
    QByteArray PageBytes() {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(controller.Page().TZkSrcContainer::SaveToStream(buffer));
        return bytes;
    }

    int CountOf(const std::function<bool(TZkSourceObject*)>& match) const {
        int n = 0;
        for (const auto& child : controller.Page().Children.Items()) n += match(child.get()) ? 1 : 0;
        return n;
    }
    int Conduits() const {
        return CountOf([](TZkSourceObject* o) { return dynamic_cast<TZkConduit*>(o) != nullptr; });
    }
    int Hooks() const {
        return CountOf([](TZkSourceObject* o) { return dynamic_cast<TZkHook*>(o) != nullptr; });
    }
    TZkBlock* Named(const QString& name) const {
        for (const auto& child : controller.Page().Children.Items())
            if (auto* b = dynamic_cast<TZkBlock*>(child.get()); b && b->Name == name) return b;
        return nullptr;
    }

    // Every link of every pin on the page goes both ways and ends on a pin of an element the
    // page holds.
    ::testing::AssertionResult NoDanglingPin() const {
        std::set<const TZkSourceObject*> onPage;
        for (const auto& child : controller.Page().Children.Items()) onPage.insert(child.get());
        for (const auto& child : controller.Page().Children.Items()) {
            auto* block = dynamic_cast<TZkBlock*>(child.get());
            if (!block) continue;
            for (int p = 0; p < block->GetPins().Count(); ++p) {
                TZkConnection* pin = block->GetPins().GetConnection(p);
                if (!pin) return ::testing::AssertionFailure() << "empty pin slot on " << block->Name.toStdString();
                for (int i = 0; i < pin->ConnectedTo.Count(); ++i) {
                    TZkConnection* partner = pin->ConnectedTo.GetConnection(i);
                    if (!partner) return ::testing::AssertionFailure() << "empty link";
                    if (!onPage.count(partner->Block()))
                        return ::testing::AssertionFailure() << "link to an element off the page";
                    if (partner->ConnectedTo.IndexOf(pin) < 0) return ::testing::AssertionFailure() << "one-way link";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Every conduit end lies on the pin it is joined to.
    ::testing::AssertionResult EveryEndOnItsPin() const {
        const TPoint base = controller.Page().Origin();
        for (const auto& child : controller.Page().Children.Items()) {
            auto* conduit = dynamic_cast<TZkConduit*>(child.get());
            if (!conduit) continue;
            for (TZkConnection* end : {conduit->StartPin(), conduit->EndPin()}) {
                const TPoint at = end == conduit->StartPin() ? conduit->RouteStart() : conduit->RouteEnd();
                for (int i = 0; end && i < end->ConnectedTo.Count(); ++i) {
                    const TPoint pin = end->ConnectedTo.GetConnection(i)->Origin();
                    if (TPoint{at.X + base.X, at.Y + base.Y} != pin)
                        return ::testing::AssertionFailure() << "a conduit end at (" << at.X << ", " << at.Y
                                                             << ") is joined to a pin at (" << pin.X << ", " << pin.Y << ")";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The editor's page index, brought up to date by a paint as painting does, answers every
    // part of Page as an index filed afresh from the page answers it.
    static ::testing::AssertionResult IndexMatchesPage(TEditPage& page) {
        page.Repaint();
        TPageIndex fresh;
        fresh.Sync(page.Controller().Page());
        std::vector<int> kept, made;
        for (int x = -64; x < 256; x += 16)
            for (int y = -64; y < 192; y += 16) {
                const TRect area{x, y, x + 15, y + 15};
                page.Controller().PageIndex().Query(area, kept);
                fresh.Query(area, made);
                if (kept != made)
                    return ::testing::AssertionFailure() << "the index answers " << kept.size() << " children at (" << x
                                                         << ", " << y << "), the page holds " << made.size() << " there";
            }
        return ::testing::AssertionSuccess();
    }

    // The pins electrically joined to Start through conduits and hooks (Start included).
    static std::set<TZkConnection*> NodeOf(TZkConnection* start) {
        std::set<TZkConnection*> seen;
        std::vector<TZkConnection*> todo{start};
        while (!todo.empty()) {
            TZkConnection* pin = todo.back();
            todo.pop_back();
            if (!pin || !seen.insert(pin).second) continue;
            for (int i = 0; i < pin->ConnectedTo.Count(); ++i) todo.push_back(pin->ConnectedTo.GetConnection(i));
            // Conduits and hooks join all their own pins.
            TZkBlock* owner = pin->Block();
            if (dynamic_cast<TZkConduit*>(owner) || dynamic_cast<TZkHook*>(owner))
                for (int p = 0; p < owner->GetPins().Count(); ++p) todo.push_back(owner->GetPins().GetConnection(p));
        }
        return seen;
    }

    ScopedPrompter prompter;
    RecordingSrcHost host;
    TEditPage editor;
    // The editor's controller, which the tests drive.
    TPageEditController& controller = editor.Controller();
    TZkBlock* a = nullptr;
    TZkConnection* aOut = nullptr;
    TZkBlock* bBlock = nullptr;
    TZkConnection* bIn = nullptr;
    TZkBlock* c = nullptr;
    TZkConnection* cOut = nullptr;
    TZkLabel* label = nullptr;

private:
    Qt::MouseButtons m_held = Qt::NoButton;
};
