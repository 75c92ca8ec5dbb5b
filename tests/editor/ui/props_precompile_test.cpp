// What the properties dialog edits reaches the pre-compiler's intermediate text, through a
// saved page file.
#include "editor/ui/control_props.h"
#include "editor/ui/prop_frames.h"
#include "editor/ui/props_grid.h"
#include "tests/compiler/precompile_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QRegularExpression>

namespace {

using PropsPreCompile = PreCompileFixture;

TEST_F(PropsPreCompile, ValuesAndSkillsEditedInTheDialogAppearInTheIntermediateText) {
    ScopedPrompter prompter;
    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive* input = b.Primitive("Entrada1", 128, {0, 0, 6, 4});
    TZkConnection* s = b.Pin(input, "S", 6, 2, drSaida);
    TZkPrimitive* op = b.Primitive("Operacao", 40, {20, 0, 27, 7});
    TZkConnection* e = b.Pin(op, "E", 0, 2, drEntrada);
    b.Parameter(op, "K", "10", dtWord, true);
    TZkSkill* skill = op->AddSkill();
    skill->SkillType = 4;
    skill->SkillText = "+";
    b.Wire(s, e);

    // FormShow fills the frames before they are edited. The variables grid cell at row 1, column 2
    // gets 4321 and the operation list is set to XOR, replacing the skill text "+".
    SetPropsDialogRunner([](TFormControlProps& d) {
        d.FormShow();
        d.FindFrame<TFrameCmpPropVariables>()->Grid->item(1, 2)->setText("4321");
        auto* oper = d.FindFrame<TFrameCmpPropOperArLg>();
        oper->SetItemIndex(int(oper->Items().indexOf("XOR (XOR)")));
        d.btOkClick();
        return d.result();
    });
    // True only when Ok changed op. The runner is cleared at once so no later dialog in the
    // fixture runs it.
    const bool changed = ShowComponentProps(op);
    SetPropsDialogRunner(nullptr);
    ASSERT_TRUE(changed);

    // The dialog's edits reach the pre-compiler only through this saved page file, which Execute
    // reads.
    const QString file = dir.filePath("pagina.zkg");
    ASSERT_TRUE(page.SaveToFile(file));
    ASSERT_TRUE(pc.AddSourceFile(file));
    pc.Execute();
    EXPECT_EQ(Errors(), QStringList());
    const QByteArray text = Plain();
    const QString plain = QString::fromLatin1(text);
    // The parameter K line must carry the typed 4321. The next check wants skill type 4 written as
    // XOR.
    EXPECT_TRUE(plain.contains(QRegularExpression("PAR \\tK +\\tWord +\\tNODE \\t\\d+ \\t4321"))) << text.toStdString();
    EXPECT_TRUE(plain.contains(QRegularExpression("ESP \\t4 \\tXOR"))) << text.toStdString();
    // Neither the dialog nor the compile raised any message box.
    EXPECT_TRUE(prompter->boxes.empty()) << prompter->texts().join(" | ").toStdString();
}

} // namespace
