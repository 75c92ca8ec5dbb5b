// A zoom typed into the main window's zoom box keeps the part of the page that was in view,
// whatever zooms the digits pass through on the way (the first digit may give a zoom where the
// whole page fits and the scroll bars go).

#include "editor/ui/edit_page.h"
#include "editor/ui/page_window.h"
#include "shell/ui/main_form.h"
#include "shell/ui/main_menus.h"
#include "shell/ui/main_page_actions.h"
#include "shell/ui/shell_factory.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/shared_state.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

class ZoomBox : public ::testing::Test {
protected:
    class Factory final : public ShellFactory {
    public:
        QStringList commandLine() const override { return {QStringLiteral("vexa")}; }
        std::unique_ptr<PaletteWindow> createPalette(TFormMain&) override { return nullptr; }
    };
    void SetUp() override {
        main = std::make_unique<TFormMain>(factory);
        main->resize(1000, 760);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        page = main->PageActions().NewPageWindow(TZkPageSource::KindPage);
        page->showMaximized();
        main->WorkArea()->setActiveSubWindow(page);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        QCoreApplication::processEvents();
        editor = page->Editor();
        box = main->Menus().cboSrdScale;
    }
    void TearDown() override {
        for (TFormSourcePage* p : main->PageWindows()) p->SkipCloseQuery = true;
        main.reset();
    }
    // The page point (grid units) at the centre of the view.
    QPointF CentreOfView() const {
        const QPoint c = editor->viewport()->rect().center();
        const double zoom = editor->Controller().Zoom();
        return {(editor->HorzPosition() + c.x()) / zoom, (editor->VertPosition() + c.y()) / zoom};
    }
    // Keys as the window system hands them to the window with the keyboard, each followed by
    // the event loop's turn a person's typing leaves between keys.
    void Type(const QString& text) {
        for (QChar ch : text) {
            QTest::keyClick(main->windowHandle(), Qt::Key(ch.unicode()), Qt::NoModifier, 30);
            QTest::qWait(30);
        }
    }

    ScopedPrompter prompter;
    ScopedPointerPos pointer;
    Factory factory;
    std::unique_ptr<TFormMain> main;
    TFormSourcePage* page = nullptr;
    TEditPage* editor = nullptr;
    QComboBox* box = nullptr;
};

TEST_F(ZoomBox, ATypedZoomKeepsThePartOfThePageInView) {
    // Each first digit gives zoom 2, where the whole page fits (the box may complete "1" to "10").
    for (const char* typed : {"20", "15", "12"}) {
        SCOPED_TRACE(typed);
        editor->Controller().SetZoom(10);
        editor->ApplyZoom();
        QCoreApplication::processEvents();
        ASSERT_GT(editor->HorzRange(), editor->ClientWidth());
        ASSERT_GT(editor->VertRange(), editor->ClientHeight());
        editor->SetHorzPosition(editor->HorzRange() / 2 - 100);
        editor->SetVertPosition(editor->VertRange() / 2 - 60);
        QCoreApplication::processEvents();
        const QPointF before = CentreOfView();

        // The pointer rests on the box, off the page.
        QCursor::setPos(box->mapToGlobal(box->rect().center()));
        box->setFocus(Qt::MouseFocusReason);
        box->lineEdit()->selectAll();
        Type(QString::fromLatin1(typed));
        ASSERT_EQ(editor->Controller().Zoom(), QString::fromLatin1(typed).toInt());
        QTest::qWait(50);

        const QPointF after = CentreOfView();
        EXPECT_LE(std::abs(after.x() - before.x()), 1.0) << before.x() << " -> " << after.x();
        EXPECT_LE(std::abs(after.y() - before.y()), 1.0) << before.y() << " -> " << after.y();
        QTest::keyClick(main->windowHandle(), Qt::Key_Return);
    }
}

} // namespace
