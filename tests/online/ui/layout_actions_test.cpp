// The compile window's layout actions on a program sent to the simulated controller: new,
// modify, remove and load, the indicator, monitoring stopped around the rebuild and restarted,
// and the layout form of the element lists.
#include "online/ui/compile_window_online.h"
#include "online/ui/layout_actions.h"
#include "online/ui/layout_editor_window.h"
#include "tests/online/program_session_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

// Runs `act` on the modal layout editor as soon as it is up.
void WhenEditorUp(std::function<void(TFormCplLayOut*)> act) {
    // Polls every 5 ms from the event loop, so it still runs while the call that opened the modal
    // editor is waiting. If no TFormCplLayOut is the active modal widget yet, it re-arms itself
    // with the same action, and it keeps doing so until one appears.
    QTimer::singleShot(5, [act] {
        if (auto* w = qobject_cast<TFormCplLayOut*>(QApplication::activeModalWidget()))
            act(w);
        else
            WhenEditorUp(act);
    });
}

// Builds its own element lists, TCplOnline and TCplLayoutActions over the session instead of a
// compile window. The hooks replace the editor and the apply step so the tests can see what each
// action hands over.
class LayoutActions : public SessionFixture {
protected:
    LayoutActions() : SessionFixture(Transport::Tcp, 2) {}

    void SetUp() override {
        SessionFixture::SetUp();
        nodes = std::make_unique<TCplZlkElementList>();
        vars = std::make_unique<TCplZlkElementList>();
        online = std::make_unique<TCplOnline>(session.get(), &comm, nodes.get(), vars.get());
        actions = std::make_unique<TCplLayoutActions>(*session, online.get());
        // Each LayoutChanged emission bumps the counter, and the tests compare it with exact
        // totals after every action.
        QObject::connect(actions.get(), &TCplLayoutActions::LayoutChanged, [this] { ++changes; });
        // Captures IsMonitoring at the moment the lists are rebuilt. The field starts true, so a
        // check that it is false also proves that a rebuild happened.
        QObject::connect(online.get(), &TCplOnline::ListsRebuilt,
                         [this] { monitoringDuringRebuild = online->IsMonitoring(); });
        // Records every layout handed to the apply step; LayoutEmpty hands nullptr.
        actions->OnApply = [this](const TZLGFile* layout) { appliedLayouts.push_back(layout); };
        // Stands in for the modal editor and records the layout it received. With no editor
        // function set it returns null, which the actions treat as a cancel.
        actions->RunEditor = [this](std::unique_ptr<TZLGFile> layout) {
            edited.push_back(layout.get());
            return editor ? editor(std::move(layout)) : nullptr;
        };
    }
    // The actions object holds a pointer to online, so it is reset first.
    void TearDown() override {
        actions.reset();
        online.reset();
        SessionFixture::TearDown();
    }
    bool Idle() {
        return ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000);
    }
    // A layout action needs the controller to hold this program's CRC. The status request after
    // sending is what lets the CRC state read crcEqual. Clearing the boxes leaves texts() holding
    // only later messages.
    void SendProgram() {
        ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 12));
        session->SetDeviceModel(mdl201);
        session->OpenProgram(zlp);
        prompter->answers = {IDYES};
        ASSERT_TRUE(session->SendProgram());
        ASSERT_TRUE(Idle());
        online->RequestStatus();
        ASSERT_TRUE(Idle());
        session->RefreshCrcState();
        ASSERT_EQ(session->CrcState(), crcEqual);
        prompter->boxes.clear();
    }

    std::unique_ptr<TCplZlkElementList> nodes;
    std::unique_ptr<TCplZlkElementList> vars;
    std::unique_ptr<TCplOnline> online;
    std::unique_ptr<TCplLayoutActions> actions;
    std::function<std::unique_ptr<TZLGFile>(std::unique_ptr<TZLGFile>)> editor;
    std::vector<TZLGFile*> edited;
    int changes = 0;
    std::vector<const TZLGFile*> appliedLayouts;
    bool monitoringDuringRebuild = true;
};

} // namespace

// With no program sent, each action refuses before opening the editor or a file dialog, and
// nothing is reported as changed.
TEST_F(LayoutActions, NeedAProgramWhoseCrcTheControllerHolds) {
    EXPECT_FALSE(actions->Enabled());
    EXPECT_FALSE(actions->LayoutNew());
    EXPECT_FALSE(actions->LayoutModify());
    prompter->paths = {dir.filePath("x.zlg")};
    EXPECT_FALSE(actions->LayoutLoad());
    EXPECT_TRUE(edited.empty());
    EXPECT_TRUE(prompter->fileDialogs.empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(LayoutActions, NewModifyEmptyAndLoadApplyTheLayout) {
    SendProgram();
    // Monitoring runs before LayoutNew, so the action must stop it around the rebuild and start it
    // again.
    online->RebuildElementLists();
    ASSERT_TRUE(online->Monitor().StartMonitoring(true));
    // Rearmed so only the rebuild done by LayoutNew is judged.
    monitoringDuringRebuild = true;

    // New: the editor gets a layout built from the program; Ok applies what it returns.
    editor = [](std::unique_ptr<TZLGFile> layout) {
        layout->VariableItemAt(3)->SetHidden(true); // V3
        layout->NodeItemAt(0)->SetHidden(true);     // E9
        return layout;
    };
    ASSERT_TRUE(actions->LayoutNew());
    ASSERT_EQ(edited.size(), 1u);
    ASSERT_TRUE(actions->HasLayout());
    TZLGFile* applied = actions->Layout();
    EXPECT_EQ(applied->ProgramCrc(), session->Compiler()->GetProgramCRC());
    EXPECT_GE(applied->VariableItemCount(), 17);
    EXPECT_GE(applied->NodeItemCount(), 8);
    EXPECT_EQ(actions->IndicatorText(), "(layout sem descrição)");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(appliedLayouts, std::vector<const TZLGFile*>{applied});
    EXPECT_FALSE(monitoringDuringRebuild) << "monitoring stops while the lists are rebuilt";
    EXPECT_TRUE(online->IsMonitoring()) << "and runs again afterwards";

    // The lists are built from the layout: hidden entries left out, built-in ones first.
    const TCplZlkElementList& n = *nodes;
    const TCplZlkElementList& v = *vars;
    EXPECT_EQ(online->ListedSystemNodes(), 7);
    EXPECT_EQ(online->ListedSystemVariables(), 16);
    // One node and one variable were hidden by the editor, so each list holds one entry fewer than
    // the layout.
    EXPECT_EQ(n.Count(), applied->NodeItemCount() - 1);
    EXPECT_EQ(v.Count(), applied->VariableItemCount() - 1);
    EXPECT_EQ(static_cast<TCplNode*>(n.GetElement(0))->Caption, "E10");
    auto* v4 = static_cast<TCplVar*>(v.GetElement(3));
    EXPECT_EQ(v4->ShortLabel, "V4");
    EXPECT_EQ(v4->Address, 8);
    auto* v16 = static_cast<TCplVar*>(v.GetElement(15));
    EXPECT_EQ(v16->Caption, "E9+E10");
    EXPECT_EQ(v16->Size, 4);
    EXPECT_EQ(v16->WordLength, 2);
    EXPECT_EQ(v16->Value.DataType, dtLongInt);

    // Modify edits a copy: cancelling leaves the applied layout as it was.
    editor = [](std::unique_ptr<TZLGFile> layout) {
        EXPECT_TRUE(layout->VariableItemAt(3)->IsHidden());
        layout->VariableItemAt(3)->SetHidden(false);
        return std::unique_ptr<TZLGFile>();
    };
    // The editor returns null, so LayoutModify returns false. The editor was given a different
    // object from the applied one, so unhiding V3 there leaves the applied layout untouched.
    EXPECT_FALSE(actions->LayoutModify());
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_NE(edited[1], applied);
    EXPECT_EQ(actions->Layout(), applied);
    EXPECT_TRUE(applied->VariableItemAt(3)->IsHidden());
    EXPECT_EQ(changes, 1);

    // Keep it in a file, remove it, load it again.
    applied->SetDescription(QStringLiteral("Linha 2"));
    applied->SetFileName(dir.filePath("linha2.zlg"));
    ASSERT_TRUE(applied->SaveToFile());
    // Removing the layout counts as a change and applies nullptr, which takes the count from 1 to
    // 2.
    actions->LayoutEmpty();
    EXPECT_FALSE(actions->HasLayout());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(appliedLayouts.back(), nullptr);
    prompter->paths = {dir.filePath("linha2.zlg")};
    ASSERT_TRUE(actions->LayoutLoad());
    EXPECT_EQ(prompter->fileDialogs.back().filter, "Arquivo Layout (*.zlg)");
    EXPECT_EQ(actions->IndicatorText(), "Linha 2");
    EXPECT_TRUE(actions->Layout()->VariableItemAt(3)->IsHidden());
    EXPECT_EQ(changes, 3);

    // A file that fails to load leaves the applied layout in place.
    TZLGFile* loaded = actions->Layout();
    // A five-byte file cannot load as a layout. The load fails with a single message, the counter
    // stays at 3, and the loaded layout stays applied.
    QFile bad(dir.filePath("ruim.zlg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("curto");
    bad.close();
    prompter->paths = {bad.fileName()};
    EXPECT_FALSE(actions->LayoutLoad());
    EXPECT_EQ(actions->Layout(), loaded);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(prompter->texts().size(), 1);
    // Stops the monitoring started above before the fixture is torn down.
    online->StopMonitoring();
}

TEST_F(LayoutActions, TheModalEditorHandsItsLayoutOverOnOk) {
    SendProgram();
    // A separate actions object with no hooks set, so LayoutNew opens the real modal editor.
    TCplLayoutActions real(*session, online.get());
    // The editor opens modal; act in it once it is up.
    bool seen = false;
    // Queued before LayoutNew because the call does not return until the modal editor closes.
    WhenEditorUp([&](TFormCplLayOut* editorWindow) {
        seen = true;
        editorWindow->Pages()->setCurrentIndex(1);
        // Unmarking all on this page hides every node item, which the loop below checks after Ok
        // hands the layout over.
        editorWindow->acLayOutUnMarkAll->trigger();
        editorWindow->findChild<QLineEdit*>("edDescricao")->setText(QStringLiteral("Só variáveis"));
        editorWindow->Ok();
    });
    ASSERT_TRUE(real.LayoutNew());
    EXPECT_TRUE(seen);
    ASSERT_TRUE(real.HasLayout());
    EXPECT_EQ(real.IndicatorText(), "Só variáveis");
    EXPECT_TRUE(real.Layout()->Modified());
    for (int i = 0; i < real.Layout()->NodeItemCount(); ++i) EXPECT_TRUE(real.Layout()->NodeItemAt(i)->IsHidden());

    // Cancel keeps the applied layout.
    TZLGFile* applied = real.Layout();
    // Cancelling the real editor makes LayoutModify return false and keeps the same layout object
    // applied.
    WhenEditorUp([](TFormCplLayOut* w) { w->Cancel(); });
    EXPECT_FALSE(real.LayoutModify());
    EXPECT_EQ(real.Layout(), applied);
}
