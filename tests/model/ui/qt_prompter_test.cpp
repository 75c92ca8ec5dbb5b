/*
 * Tests the Qt message boxes that the prompter functions show, answering each box from a polling
 * timer because the box blocks in its own event loop until someone answers it. Each test arms
 * WhenBoxShows before the call that opens a box. The armed callback reads the caption, default
 * button or parent from the live dialog, then answers by key, click or close, and the test checks
 * what the prompter call returned. The fixture installs a QtPrompter for each test and puts the
 * previous prompter back afterwards.
 */
#include "model/base/message_boxes.h"
#include "model/ui/qt_prompter.h"
#include "tests/support/fake_help.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the box once it is up (the box runs its own event loop).
void WhenBoxShows(std::function<void(QDialog*)> act) {
    // The timer lives on the heap and outlives this function, because the box only comes up once
    // the caller makes its blocking prompter call; a 5 ms poll catches the box soon after it
    // shows.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Other modal widgets, or a box not yet visible, are skipped so the timer keeps polling
        // until the named message box is up.
        if (!dialog || !dialog->isVisible() || dialog->objectName() != QStringLiteral("ZkMessageBox")) return;
        // The timer is stopped before act runs because act may click or press keys, which can spin
        // events again; stopping first keeps act to a single run per arming.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Gives nullptr when the box has no button of that name, which the help-button test relies on to
// detect a missing button.
QPushButton* Button(QDialog* d, const QString& name) { return d->findChild<QPushButton*>(name); }

class QtBoxes : public ::testing::Test {
protected:
    // InstallPrompter hands back the prompter it replaces; it is kept here so TearDown can
    // reinstall it, and tests do not leak the Qt prompter into one another.
    void SetUp() override { m_previous = InstallPrompter(std::make_unique<QtPrompter>()); }
    void TearDown() override { InstallPrompter(std::move(m_previous)); }
    std::unique_ptr<Prompter> m_previous;
};

TEST_F(QtBoxes, CaptionAndDefaultButton) {
    QString caption;
    bool noIsDefault = false;
    WhenBoxShows([&](QDialog* d) {
        caption = d->windowTitle();
        // In a warning box button7 must be the default and button6 must not, so Return gives the
        // answer of button7, which AskWarning reports as false.
        noIsDefault = Button(d, "button7")->isDefault() && !Button(d, "button6")->isDefault();
        QTest::keyClick(d, Qt::Key_Return); // the default button answers
    });
    EXPECT_FALSE(AskWarning("Apagar?"));
    EXPECT_EQ(caption, QStringLiteral("Atenção !"));
    EXPECT_TRUE(noIsDefault);

    WhenBoxShows([&](QDialog* d) {
        caption = d->windowTitle();
        QTest::keyClick(d, Qt::Key_Return);
    });
    // With these arguments Return yields true, and the caption differs from the warning box.
    EXPECT_TRUE(Ask("Continuar?", 0, false, true));
    EXPECT_EQ(caption, "Confirme");
}

TEST_F(QtBoxes, AskCancelMapsEveryWayOut) {
    // Escape, button2 and closing the window all count as cancel and give 0; button6 gives 1 and
    // button7 gives -1.
    WhenBoxShows([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(AskCancel("Salvar?"), 0);
    WhenBoxShows([](QDialog* d) { Button(d, "button2")->click(); });
    EXPECT_EQ(AskCancel("Salvar?"), 0);
    WhenBoxShows([](QDialog* d) { d->close(); });
    EXPECT_EQ(AskCancel("Salvar?"), 0);
    WhenBoxShows([](QDialog* d) { Button(d, "button6")->click(); });
    EXPECT_EQ(AskCancel("Salvar?"), 1);
    WhenBoxShows([](QDialog* d) { Button(d, "button7")->click(); });
    EXPECT_EQ(AskCancel("Salvar?"), -1);
}

TEST_F(QtBoxes, YesNoBoxIgnoresEscape) {
    bool stillOpen = false;
    WhenBoxShows([&](QDialog* d) {
        // Escape must not close a yes/no box, so the dialog is still visible afterwards and
        // button6 then answers true.
        QTest::keyClick(d, Qt::Key_Escape);
        stillOpen = d->isVisible();
        Button(d, "button6")->click();
    });
    EXPECT_TRUE(Ask("?"));
    EXPECT_TRUE(stillOpen);
}

TEST_F(QtBoxes, HelpButtonOpensTopicAndLeavesTheBoxOpen) {
    ScopedFakeHelp help;
    bool openAfterHelp = false;
    WhenBoxShows([&](QDialog* d) {
        // The fake help records the topic passed to ShowError, here 25020, and the click must not
        // close the box; button1 then closes it.
        Button(d, "buttonHelp")->click();
        openAfterHelp = d->isVisible();
        Button(d, "button1")->click();
    });
    ShowError("Erro ao carregar", 25020);
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(help.topics(), std::vector<int>{25020});

    bool hasHelp = true;
    WhenBoxShows([&](QDialog* d) {
        // A box shown without a help topic has no help button at all.
        hasHelp = Button(d, "buttonHelp") != nullptr;
        Button(d, "button1")->click();
    });
    ShowInfo("ok");
    EXPECT_FALSE(hasHelp);
}

TEST_F(QtBoxes, ABoxOpensOverTheWindowThatTakesTheInput) {
    QMainWindow main;
    main.show();
    const auto ownerOfNextBox = [] {
        QWidget* owner = nullptr;
        WhenBoxShows([&](QDialog* d) {
            owner = d->parentWidget();
            Button(d, "button1")->click();
        });
        ShowInfo("?");
        return owner;
    };
    // The program in the background, no window of it active: the main window.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(ownerOfNextBox(), &main);
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(ownerOfNextBox(), &main);
    // A modal window just opened while the window system still has the main window active: a
    // box over the main window would lie under the modal one and take no input.
    QDialog modal(&main);
    // open() shows the dialog window-modal at once, while setActiveWindow then makes the main
    // window look active again; the box must still go over the modal dialog.
    modal.open();
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(ownerOfNextBox(), &modal);
    modal.reject();
}

} // namespace
