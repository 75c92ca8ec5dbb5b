// The block properties dialog: validate-then-apply, the frames' round trip through a saved
// page, edits that never rewire, the table CSV round trip, dates and weekdays, byte limits.
#include "editor/ui/control_props.h"
#include "editor/ui/page_window.h"
#include "editor/ui/prop_frames.h"
#include "editor/ui/property_check.h"
#include "editor/ui/props_grid.h"

#include "model/base/text_codec.h"
#include "model/base/weekdays.h"
#include "model/files/page_source.h"
#include "tests/model/page_fixtures.h"
#include "tests/model/paint_compare.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/shared_state.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Runs the dialog as the user would: shown, edited, Ok pressed (the dialog stays open when a
// check fails; the runner records that).
struct DialogScript {
    // Runs on the live dialog after FormShow and before Ok; when it is left empty, Ok is pressed
    // with nothing edited.
    std::function<void(TFormControlProps&)> edit;
    // When false, Ok is not pressed: the result stays at -1, the runner returns it, and stayedOpen
    // reads true.
    bool press = true;
    bool stayedOpen = false;
    // This is the page count right after FormShow, taken before edit can add frames; each run
    // overwrites it.
    int tabs = 0;
    DialogScript() {
        // The runner is global and refers to this object, so the script must outlive each
        // ShowComponentProps call made while it is installed.
        SetPropsDialogRunner([this](TFormControlProps& d) {
            d.FormShow();
            tabs = d.PgCtrl->count();
            if (edit) edit(d);
            // -1 is neither Accepted nor Rejected: if btOkClick leaves it in place, the dialog did
            // not close, and that is how stayedOpen is detected.
            d.setResult(-1);
            if (press) d.btOkClick();
            stayedOpen = d.result() == -1;
            return d.result();
        });
    }
    // Clearing the global runner keeps later calls from reaching a destroyed script.
    ~DialogScript() { SetPropsDialogRunner(nullptr); }
};

// Saves to an in-memory buffer and loads that into a fresh page, so checks see only what survived
// serialization; a failed save or load is reported, but a copy is still returned.
std::unique_ptr<TZkPageSource> Reload(TZkPageSource& page) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_TRUE(page.SaveToStream(buffer));
    // Writing leaves the position at the end, and without this rewind the load would read nothing.
    buffer.seek(0);
    auto copy = std::make_unique<TZkPageSource>();
    EXPECT_TRUE(copy->LoadFromStream(buffer));
    return copy;
}

// Searches the children in list order and returns the first of type T with that name; it throws
// instead of returning null, so a missing object ends the case with a message.
template <class T = TZkBlock>
T* Named(TZkPageSource& page, const QString& name) {
    for (int i = 0; i < page.Count(); ++i)
        if (auto* block = dynamic_cast<T*>(page.GetChild(i)); block && block->Name == name) return block;
    throw std::runtime_error("no " + name.toStdString() + " on the page");
}

// The first child of type T in list order; it throws when there is none, so callers never receive
// null.
template <class T>
T* First(TZkPageSource& page) {
    for (int i = 0; i < page.Count(); ++i)
        if (auto* found = dynamic_cast<T*>(page.GetChild(i))) return found;
    throw std::runtime_error("no such object on the page");
}

// Skills keep the order of these calls, and the checks read them back by index, so the order of
// AddSkill calls in Page matters.
TZkSkill* AddSkill(TZkPrimitive* primitive, std::uint8_t type, const QString& text) {
    TZkSkill* skill = primitive->AddSkill();
    skill->SkillType = type;
    skill->SkillText = text;
    return skill;
}

// Every pin of every block on the page with the objects it is wired to.
std::map<const void*, QList<const void*>> Wiring(TZkPageSource& page) {
    // Keyed by pin address, so comparing two results only makes sense for the same page objects,
    // not for a reloaded copy. Only pins of TZkBlock children are listed, and their targets keep
    // ConnectedTo order, so a reordering also counts as a change.
    std::map<const void*, QList<const void*>> wiring;
    for (int i = 0; i < page.Count(); ++i)
        if (auto* block = dynamic_cast<TZkBlock*>(page.GetChild(i)))
            for (int p = 0; p < block->Pins.Count(); ++p) {
                TZkConnection* pin = block->Pins.GetConnection(p);
                QList<const void*>& targets = wiring[pin];
                for (int k = 0; k < pin->ConnectedTo.Count(); ++k) targets << pin->ConnectedTo.GetItem(k);
            }
    return wiring;
}

// The item is matched by its exact caption, including the & accelerator. A missing item fails the
// assertion, which returns from this helper only, so SetItemIndex is never called with -1 while
// the caller's edit continues.
void SetRadio(TFrameRadioSkill* frame, const QString& item) {
    const int index = int(frame->Items().indexOf(item));
    ASSERT_GE(index, 0) << item.toStdString();
    frame->SetItemIndex(index);
}

// One page with an object of every kind the dialog edits, each wired where it has pins.
struct Page {
    // Declared before b, so the page exists when b is built from it.
    TZkPageSource page;
    PageBuilder b{page};
    TZkPrimitive* prim;
    TZkBlock* sink;
    TZkLabel* label;
    TZkMacConnIN* macroPin;
    TZkTextBox* text;
    TZkPrimitive* clock;
    TZkPrimitive* week;
    TZkPrimitive* compare;
    Page() {
        prim = b.Primitive("ADD", 10, {5, 5, 12, 12});
        TZkConnection* out = b.Pin(prim, "S", 7, 3, TZkDirection(1), dtWord);
        b.Pin(prim, "E", 0, 3, TZkDirection(0), dtWord);
        b.Parameter(prim, "K", "10", dtWord, true);
        // The table skill text is CRLF-separated key=value lines: a header of kind, rows and
        // columns, then one line per filled cell named C<column>R<row>.
        AddSkill(prim, 1, "ZKKIND=3\r\nNUMROWS=2\r\nNUMCOLS=1\r\nC1R1=5");
        AddSkill(prim, 3, "0");
        AddSkill(prim, 4, "+");
        AddSkill(prim, 6, "x 1 ms");
        AddSkill(prim, 10, "3");
        AddSkill(prim, 11, "2");
        AddSkill(prim, 13, "MOVE");
        sink = b.Block("S1", {30, 5, 36, 9});
        TZkConnection* in = b.Pin(sink, "E", 0, 2, TZkDirection(0), dtWord);
        b.Wire(out, in);
        label = b.Label(7, 40, 15);
        // Joins the sink's pin and the label's pin through a hook at {28, 15}, which gives the
        // special-objects test a hook to open.
        b.WireThroughHook({sink->Pins.GetConnection(0), label->Pins.GetConnection(0)}, {28, 15});
        macroPin = b.MacroIn("A", 2, 30, 0, dtLogic);
        text = b.TextBox("nota", {2, 40, 10, 44});
        clock = b.Primitive("RTC", 20, {50, 5, 57, 12});
        b.Parameter(clock, "DATA", "10/05/24", dtDate, true);
        b.Parameter(clock, "HORA", "08:30:00", dtTime, true);
        AddSkill(clock, 7, "");
        AddSkill(clock, 8, "");
        b.Pin(clock, "S", 7, 3, TZkDirection(1));
        week = b.Primitive("SEM", 21, {60, 5, 67, 12});
        b.Parameter(week, "DIASEMANA", "Segunda", dtWeekDay, true);
        // XX in the hour is what the time spin box shows for -1, as the grid test at the end
        // checks.
        b.Parameter(week, "HORA", "XX:15:00", dtTime, true);
        AddSkill(week, 9, "");
        compare = b.Primitive("CMP", 22, {70, 5, 77, 12});
        AddSkill(compare, 5, "<>");
        AddSkill(compare, 12, "40"); // shown clamped to 8
        // The comparison's output is wired to the clock's pin, so the no-rewiring check covers
        // these two primitives as well.
        b.Wire(b.Pin(compare, "S", 7, 3, TZkDirection(1)), clock->Pins.GetConnection(0));
    }
};

} // namespace

// Every frame: load, edit, apply, save, reload, and the edit is there; no conduit moved.
TEST(ControlProps, EveryFrameRoundTripsThroughASavedPageWithoutRewiring) {
    // Message boxes are captured instead of shown; the test ends by requiring that none was
    // raised.
    ScopedPrompter prompter;
    struct Case {
        const char* name;
        // Each selector picks its object from a freshly built Page; check then runs on the
        // reloaded copy, not on that page.
        std::function<TZkSourceObject*(Page&)> object;
        std::function<void(TFormControlProps&)> edit;
        std::function<void(TZkPageSource&)> check;
    };
    const Case cases[] = {
        {"label", [](Page& p) { return p.label; },
         [](TFormControlProps& d) { d.FindFrame<TFrameCmpPropLabel>()->edLabNumber->setText("42"); },
         [](TZkPageSource& r) { EXPECT_EQ(First<TZkLabel>(r)->Number, 42); }},
        {"text box", [](Page& p) { return p.text; },
         [](TFormControlProps& d) {
             auto* f = d.FindFrame<TFrameCmpPropTextBox>();
             // The plain-text "\n" is stored as "\r\n", as the check below expects.
             f->mmTxtBoxText->setPlainText("linha um\nação");
             f->chkTxtBoxFontBold->setChecked(true);
             f->cboAlinhamento->setCurrentIndex(2);
             f->cboTxtBoxFontSize->setCurrentIndex(2);
         },
         [](TZkPageSource& r) {
             TZkTextBox* t = First<TZkTextBox>(r);
             EXPECT_EQ(t->Text, "linha um\r\nação");
             EXPECT_EQ(t->FontStyle & 1, 1);
             EXPECT_EQ(t->Alignment, 2);
             EXPECT_EQ(t->FontSize, TZkTextBox::SizeLarge);
             EXPECT_EQ(t->FontName, "Arial") << "the stored font name is kept";
         }},
        {"macro pin", [](Page& p) { return p.macroPin; },
         [](TFormControlProps& d) {
             auto* f = d.FindFrame<TFrameCmpPropMacConn>();
             f->edConnDesc->setText("ENTRADA");
             f->edConnOrdem->setText("3");
             // The combo index is the data type value itself, and the check shows that the macro
             // pin's socket follows the new type.
             f->edSckTipo->setCurrentIndex(dtWord);
         },
         [](TZkPageSource& r) {
             auto* m = First<TZkMacConnIN>(r);
             EXPECT_EQ(m->Name, "ENTRADA");
             EXPECT_EQ(m->Order, 3);
             EXPECT_EQ(m->DataType, dtWord);
             EXPECT_EQ(m->Pin()->Socket().DataType, dtWord);
         }},
        {"primitive skills and variables", [](Page& p) { return p.prim; },
         [](TFormControlProps& d) {
             auto* vars = d.FindFrame<TFrameCmpPropVariables>();
             // Row 1, column 2 of the variables grid holds the first parameter's value: "25"
             // replaces the "10" set in Page.
             vars->Grid->item(1, 2)->setText("25");
             auto* tables = d.FindFrame<TFrameCmpPropTables>();
             // Row 2, column 1 of the table grid is cell C1R2, so the saved text gains "C1R2=7"
             // after the loaded "C1R1=5".
             tables->Grid->item(2, 1)->setText("7");
             auto* edge = d.FindFrame<TFrameCmpPropInputEdge>();
             ASSERT_NE(edge, nullptr);
             // Checking the box turns the loaded "0" into "1", the second skill text below.
             edge->edInputLevel->setChecked(true);
             SetRadio(d.FindFrame<TFrameCmpPropOperArLg>(), "Divisão (÷)");
             SetRadio(d.FindFrame<TFrameCmpPropTimeScale>(), "x 100 ms");
             auto* module = d.FindFrame<TFrameCmpPropSelectModule>();
             ASSERT_NE(module, nullptr);
             // The module combo is zero-based and the stored text is not: index 31 is saved as
             // "32".
             module->cboModulo->setCurrentIndex(31);
             SetRadio(d.FindFrame<TFrameCmpPropSelectInOut>(), "Entrada &8");
             SetRadio(d.FindFrame<TFrameCmpPropIHMWriteOper>(), "XOR");
         },
         [](TZkPageSource& r) {
             auto* p = Named<TZkPrimitive>(r, "ADD");
             EXPECT_EQ(p->Parameters.GetParameter(0)->Socket().Value, "25");
             QStringList texts;
             for (int i = 0; i < p->Skills.Count(); ++i) texts << p->Skills.GetSkill(i)->SkillText;
             // Texts follow the order in which skills were added in Page, one per frame edited
             // above, with the table text first.
             EXPECT_EQ(texts, QStringList({"ZKKIND=3\r\nNUMROWS=2\r\nNUMCOLS=1\r\nC1R1=5\r\nC1R2=7", "1",
                                           QString::fromUtf8("÷"), "x 100 ms", "32", "8", "XOR"}));
         }},
        {"date and time", [](Page& p) { return p.clock; },
         [](TFormControlProps& d) {
             auto* f = d.FindFrame<TFrameCmpPropDateTime>();
             ASSERT_NE(f, nullptr);
             // The year is saved as two digits: 2031, February and day 28 give "28/02/31".
             f->SetYear(2031);
             f->SetMonth(2);
             f->SelectDay(28);
             // -1 is written as XX; the minutes stay at the loaded 30 and the seconds become 59,
             // so the time reads "XX:30:59".
             f->edHora->setValue(-1);
             f->edSegundo->setValue(59);
         },
         [](TZkPageSource& r) {
             auto* p = Named<TZkPrimitive>(r, "RTC");
             EXPECT_EQ(p->Parameters.FindByName("DATA")->Socket().Value, "28/02/31");
             EXPECT_EQ(p->Parameters.FindByName("HORA")->Socket().Value, "XX:30:59");
         }},
        {"comparison and output", [](Page& p) { return p.compare; },
         [](TFormControlProps& d) {
             auto* oper = d.FindFrame<TFrameCmpPropOperArLg>();
             // The loaded "<>" selects the second item, index 1.
             EXPECT_EQ(oper->ItemIndex(), 1) << "Diferente (<>) loaded";
             EXPECT_EQ(d.PgCtrl->tabText(1), "Operação de Comparação");
             SetRadio(oper, "Histerese (HIST)");
             auto* out = d.FindFrame<TFrameCmpPropSelectInOut>();
             // The loaded "40" is clamped to 8, the eighth item, index 7; picking "Saída &3" saves
             // "3".
             EXPECT_EQ(out->ItemIndex(), 7);
             EXPECT_EQ(out->RdGrp->title(), "&Saída");
             SetRadio(out, "Saída &3");
         },
         [](TZkPageSource& r) {
             auto* p = Named<TZkPrimitive>(r, "CMP");
             EXPECT_EQ(p->Skills.GetSkill(0)->SkillText, "HIST");
             EXPECT_EQ(p->Skills.GetSkill(1)->SkillText, "3");
         }},
        {"weekday and time", [](Page& p) { return p.week; },
         [](TFormControlProps& d) {
             auto* f = d.FindFrame<TFrameCmpPropWeekTime>();
             ASSERT_NE(f, nullptr);
             // Index 5 is written as the text WeekDayName gives for 5; hour 7 keeps the loaded
             // minutes and seconds and is zero-padded, giving "07:15:00".
             f->CboSemana->setCurrentIndex(5);
             f->edHora->setValue(7);
         },
         [](TZkPageSource& r) {
             auto* p = Named<TZkPrimitive>(r, "SEM");
             QString friday;
             WeekDayName(5, true, friday);
             EXPECT_EQ(p->Parameters.FindByName("DIASEMANA")->Socket().Value, friday);
             EXPECT_EQ(p->Parameters.FindByName("HORA")->Socket().Value, "07:15:00");
         }},
    };
    // Each case builds its own Page, so no case sees another case's edits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        // Taken before the dialog and compared after Ok on the same objects, since pin addresses
        // change when the page is reloaded.
        const auto wiring = Wiring(p.page);
        DialogScript script;
        script.edit = c.edit;
        // True means the object changed and the page must be marked modified.
        EXPECT_TRUE(ShowComponentProps(c.object(p)));
        EXPECT_FALSE(script.stayedOpen);
        EXPECT_EQ(Wiring(p.page), wiring) << "no conduit moved";
        auto reloaded = Reload(p.page);
        c.check(*reloaded);

        // Unchanged Ok: nothing to mark modified.
        DialogScript again;
        EXPECT_FALSE(ShowComponentProps(c.object(p)));
    }
    EXPECT_TRUE(prompter->boxes.empty()) << prompter->texts().join(" | ").toStdString();
}

TEST(ControlProps, AFailedCheckKeepsTheDialogOpenOnTheFieldAndChangesNothing) {
    ScopedPrompter prompter;
    Page p;
    {
        DialogScript script;
        // 1000 is refused, so Number keeps the 7 it was built with.
        script.edit = [](TFormControlProps& d) { d.FindFrame<TFrameCmpPropLabel>()->edLabNumber->setText("1000"); };
        EXPECT_FALSE(ShowComponentProps(p.label));
        EXPECT_TRUE(script.stayedOpen);
        EXPECT_EQ(p.label->Number, 7);
        ASSERT_EQ(prompter->boxes.size(), 1u);
        EXPECT_EQ(prompter->boxes[0].box.text, "Número de rótulo inválido.");
        // FormControlProps gives the single dialog instance, which keeps its state after the
        // runner returns; its current page is the label frame that failed.
        EXPECT_EQ(FormControlProps().PgCtrl->currentWidget(), FormControlProps().FindFrame<TFrameCmpPropLabel>());
    }
    prompter->boxes.clear();
    {
        // A valid operator edit and a bad value: neither is written.
        DialogScript script;
        script.edit = [](TFormControlProps& d) {
            // Every frame is validated before any applies: the operator choice passes, but the bad
            // variable stops Ok, so the third skill keeps "+".
            SetRadio(d.FindFrame<TFrameCmpPropOperArLg>(), "Soma (+)");
            SetRadio(d.FindFrame<TFrameCmpPropOperArLg>(), "Multiplicação (x)");
            // SetCells takes column then row, so (2, 1) is the same cell as item(1, 2): the first
            // parameter's value.
            d.FindFrame<TFrameCmpPropVariables>()->Grid->SetCells(2, 1, "abc!");
        };
        EXPECT_FALSE(ShowComponentProps(p.prim));
        EXPECT_TRUE(script.stayedOpen);
        EXPECT_EQ(p.prim->Skills.GetSkill(2)->SkillText, "+");
        EXPECT_EQ(p.prim->Parameters.GetParameter(0)->Socket().Value, "10");
        EXPECT_EQ(prompter->texts(),
                  QStringList({"Pelo menos um valor ou referência de variável está definida incorretamente."}));
    }
    prompter->boxes.clear();
    {
        // A cell edit is checked when it is committed.
        DialogScript script;
        // Ok is never pressed: the message comes from the grid checking the cell as soon as
        // setText commits it.
        script.press = false;
        script.edit = [](TFormControlProps& d) { d.FindFrame<TFrameCmpPropVariables>()->Grid->item(1, 2)->setText("xyz!"); };
        ShowComponentProps(p.prim);
        EXPECT_EQ(prompter->texts(), QStringList({"Valor inválido ou incorreto para este parâmetro."}));
    }
}

TEST(ControlProps, TextIsCutToItsByteLimitAndForeignCharactersAreRefused) {
    ScopedPrompter prompter;
    Page p;
    {
        DialogScript script;
        script.edit = [](TFormControlProps& d) {
            // Each ç is one byte in the code page, so 1100 of them are cut to exactly MaxText
            // bytes.
            d.FindFrame<TFrameCmpPropTextBox>()->mmTxtBoxText->setPlainText(QString(1100, QChar(0x00E7)));
        };
        EXPECT_TRUE(ShowComponentProps(p.text));
        EXPECT_EQ(ToAnsi(p.text->Text).size(), TZkTextBox::MaxText);
    }
    {
        DialogScript script;
        script.edit = [](TFormControlProps& d) {
            d.FindFrame<TFrameCmpPropMacConn>()->edConnDesc->setText(QString::fromUtf8("€ntrada"));
        };
        EXPECT_TRUE(ShowComponentProps(p.macroPin));
        EXPECT_EQ(p.macroPin->Name, QString::fromUtf8("€ntrada")) << "the euro sign is one byte in the code page";
    }
    {
        DialogScript script;
        script.edit = [](TFormControlProps& d) {
            // These characters have no code-page byte, so Ok is refused, the dialog stays open and
            // the text keeps its old value.
            d.FindFrame<TFrameCmpPropTextBox>()->mmTxtBoxText->setPlainText(QString::fromUtf8("温度"));
        };
        EXPECT_FALSE(ShowComponentProps(p.text));
        EXPECT_TRUE(script.stayedOpen);
        EXPECT_EQ(prompter->texts().last(), "O texto contém caracteres que não podem ser gravados.");
        EXPECT_NE(p.text->Text, QString::fromUtf8("温度"));
    }
}

TEST(ControlProps, SpecialObjectsAndUnknownSkills) {
    ScopedPrompter prompter;
    Page p;
    // The hook comes from WireThroughHook in Page.
    TZkHook* hook = First<TZkHook>(p.page);
    ASSERT_NE(hook, nullptr);
    DialogScript script;
    script.press = false;
    EXPECT_FALSE(ShowComponentProps(hook));
    TFormControlProps& d = FormControlProps();
    EXPECT_EQ(script.tabs, 1);
    // A hook gets one tab, no Ok button and a Cancel button labeled Ok: the dialog only shows it.
    EXPECT_EQ(d.pnOrigin->text(), "Ligação");
    EXPECT_EQ(d.btCancela->text(), "Ok");
    EXPECT_TRUE(d.btOk->isHidden());

    // The same script is reused: its runner is still installed, and tabs is overwritten by this
    // run.
    EXPECT_FALSE(ShowComponentProps(p.label));
    EXPECT_EQ(script.tabs, 2);
    EXPECT_EQ(d.HelpContext(), 25060);
    EXPECT_EQ(d.btCancela->text(), "Cancela");

    // Reset so that a run which never shows the dialog leaves 0 behind.
    script.tabs = 0;
    // A skill type the dialog does not handle stops it before it is shown, and only the message
    // appears.
    AddSkill(p.prim, 14, "");
    EXPECT_FALSE(ShowComponentProps(p.prim));
    EXPECT_EQ(script.tabs, 0) << "no dialog";
    EXPECT_EQ(prompter->texts(),
              QStringList({"Um componente especializado do bloco não pode ser tratado nesta versão do Vexa editor."}));
}

TEST(ControlProps, PropertyCheckHandlerFocusesTheControlAndWarns) {
    ScopedPrompter prompter;
    QTabWidget tabs;
    auto* hidden = new QLineEdit;
    tabs.addTab(new QWidget, "a");
    // The tab widget starts on the first tab, so a change of current widget proves that the
    // handler switched to the tab holding the field.
    tabs.addTab(hidden, "b");
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    EXPECT_TRUE(HandlePropertyCheck(EPropertyCheck("Campo errado.", hidden)));
    EXPECT_EQ(tabs.currentWidget(), hidden);
    EXPECT_EQ(prompter->texts(), QStringList({"Campo errado."}));
    // Any other exception type gives false, and no second message is added.
    EXPECT_FALSE(HandlePropertyCheck(std::runtime_error("other")));
}

TEST(TablesFrame, SkillTextCsvRoundTripAndLimits) {
    ScopedPrompter prompter;
    TZkPrimitive prim;
    // A 3 by 3 table with no cells yet, so every cell line below comes from the grid.
    TZkSkill* skill = AddSkill(&prim, 2, "ZKKIND=4\r\nNUMROWS=3\r\nNUMCOLS=3");
    TFrameCmpPropTables frame;
    frame.EditedObject = skill;
    frame.Load();
    EXPECT_EQ(frame.grpProps->title(), "&Propriedades da Tabela");
    // SetCells takes column then row: (1, 2) saves "C1R2=1" and (3, 2) saves "C3R2=-3"; empty
    // cells write no line.
    frame.Grid->SetCells(1, 2, "1");
    frame.Grid->SetCells(3, 2, "-3");
    ASSERT_TRUE(frame.Validate());
    EXPECT_EQ(frame.SkillLines(), QStringList({"ZKKIND=4", "NUMROWS=3", "NUMCOLS=3", "C1R2=1", "C3R2=-3"}));

    // Export then import is the identity, quotes and blanks included.
    frame.Grid->SetCells(2, 1, "a b");
    frame.Grid->SetCells(1, 3, "x\"y");
    frame.Grid->SetCells(2, 3, "p;q");
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    ASSERT_TRUE(frame.ExportTo(path));
    const QStringList before = frame.SkillLines();
    // The grid is emptied first, so the match proves that the import restored every cell.
    frame.Clear(false);
    ASSERT_TRUE(frame.ImportFrom(path));
    EXPECT_EQ(frame.SkillLines(), before);

    // Leading blanks are skipped, quoted fields kept whole, extra fields and rows dropped.
    QFile file(dir.filePath("in.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Row 1 is "1", "a;b " (the quoted field whole, with the blank after it) and "3", and the
    // fourth field is dropped. Row 2 is q "x", then an empty field that writes no line, then z.
    // Row 3 is 7, and row 4 goes beyond the three rows and is dropped.
    file.write("  1; \"a;b\" ;3;4\r\n\"q \"\"x\"\"\";;z\r\n7\r\n8\r\n");
    file.close();
    ASSERT_TRUE(frame.ImportFrom(file.fileName()));
    EXPECT_EQ(frame.SkillLines(), QStringList({"ZKKIND=4", "NUMROWS=3", "NUMCOLS=3", "C1R1=1", "C2R1=a;b ", "C3R1=3",
                                               "C1R2=q \"x\"", "C3R2=z", "C1R3=7"}));
    EXPECT_FALSE(frame.ImportFrom(dir.filePath("missing.csv")));
    EXPECT_EQ(prompter->texts().last(),
              "Falha de leitura.\r\nO arquivo indicado pode não ser compatível com o formato esperado para importação.");

    // Limits: a table of 32767 rows opens again; 32768 and 0 columns are refused.
    struct Limit {
        const char* rows;
        const char* cols;
        const char* error;
    };
    // UpdateGridShape throws EPropertyCheck with the message for a refused shape, so cases that
    // must pass and cases that must fail share this loop.
    for (const Limit& l :
         {Limit{"32767", "1", nullptr}, Limit{"0", "2", nullptr}, Limit{"32768", "1", "Quantidade incorreta de linhas."},
          Limit{"-1", "1", "Quantidade incorreta de linhas."}, Limit{"2", "0", "Quantidade incorreta de colunas."}}) {
        frame.edNumRows->setText(l.rows);
        frame.edNumCols->setText(l.cols);
        try {
            frame.UpdateGridShape();
            EXPECT_EQ(l.error, nullptr) << l.rows << " x " << l.cols;
        } catch (const EPropertyCheck& check) {
            ASSERT_NE(l.error, nullptr) << l.rows << " x " << l.cols;
            EXPECT_EQ(check.Message, QString::fromUtf8(l.error));
        }
    }
    // The largest accepted table is applied to the skill, and a new frame loads it back with all
    // its rows.
    frame.edNumRows->setText("32767");
    frame.edNumCols->setText("1");
    frame.UpdateGridShape();
    frame.Apply();
    TFrameCmpPropTables reopened;
    reopened.EditedObject = skill;
    EXPECT_NO_THROW(reopened.Load());
    EXPECT_EQ(reopened.Grid->DataRows(), 32767);

    // With no item kind chosen, Validate throws instead of returning false.
    frame.cboKind->setCurrentIndex(-1);
    EXPECT_THROW(frame.Validate(), EPropertyCheck);
}

TEST(DateTimeFrame, CalendarLayoutClampingAndReferences) {
    // The clock is fixed, so the unset date starts from 5 March 2024.
    pagefix::ScopedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive& prim = *b.Primitive("RTC", 1, {0, 0, 7, 7});
    TZkParameter* date = b.Parameter(&prim, "DATA", "", dtDate, true);
    TFrameCmpPropDateTime frame;
    frame.EditedObject = &prim;
    frame.Load();
    EXPECT_EQ(frame.CurrentDate(), (TZkDate{5, 3, 2024})) << "an unset date starts from today";

    struct Case {
        int month;
        int year;
        int days;
        int firstColumn;
    };
    // firstColumn counts from Sunday as 0, so 1 February 2024, a Thursday, starts in column 4.
    const Case cases[] = {
        {2, 2024, 29, 4},                         // 1 Feb 2024: Thursday
        {2, 2023, 28, 3},                         // Wednesday
        {9, 2030, 30, 0},                         // Sunday
        {2, int(ZkAny), 29, 0},                   // any year: February as in 2004
        {4, int(ZkAny), 30, 0}, {0, 2024, 30, 0}, // any month: 30 days
        {12, 2099, 31, 2},                        // years after 2020 stay selectable
    };
    for (const Case& c : cases) {
        frame.SetYear(c.year);
        frame.SetMonth(c.month);
        EXPECT_EQ(frame.DaysShown(), c.days) << c.month << "/" << c.year;
        EXPECT_EQ(frame.FirstColumn(), c.firstColumn) << c.month << "/" << c.year;
        // Weekday headings are enabled only when both the month and the year are specific.
        EXPECT_EQ(frame.lbWeekDays[0]->isEnabled(), c.month != 0 && c.year != int(ZkAny));
    }
    frame.SetYear(2023);
    frame.SetMonth(1);
    // 31 January followed by a switch to February 2023 leaves day 28.
    frame.SelectDay(31);
    frame.SetMonth(2);
    EXPECT_EQ(frame.CurrentDate().Day, 28) << "clamped to the shorter month";
    // Choosing the any-day value checks the every-day box.
    frame.SelectDay(int(ZkAny));
    EXPECT_TRUE(frame.pnDayAllways->isChecked());

    // A value that is not a date is taken as a reference: the month is disabled, this primitive
    // has no HORA, so the time group is hidden, and loading alone leaves Modified false.
    date->Socket().Value = "DIA_X";
    frame.Load();
    EXPECT_FALSE(frame.cboMes->isEnabled());
    EXPECT_EQ(frame.lbDateRef->text(), "A data está definida como referência.");
    EXPECT_TRUE(frame.grpHora->isHidden()) << "no HORA parameter";
    ASSERT_TRUE(frame.Validate());
    EXPECT_FALSE(frame.Modified);
}

TEST(PropsStrGrid, RowInsertDeleteAndRowObjects) {
    TPropsStrGrid grid;
    grid.SetColCount(2);
    grid.SetDataRows(3);
    // SetCells takes column then row, so column 1 of rows 1 to 3 holds "1", "2" and "3".
    for (int r = 1; r <= 3; ++r) grid.SetCells(1, r, QString::number(r));
    int inserted = 0;
    grid.OnRowInserted = [&](int) { ++inserted; };
    // Inserting at row 2 leaves an empty row 2 and pushes "2" down to row 3; the callback runs
    // once.
    EXPECT_TRUE(grid.InsertRowAt(2));
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(grid.DataRows(), 4);
    EXPECT_EQ(grid.Cells(1, 2), "");
    EXPECT_EQ(grid.Cells(1, 3), "2");
    EXPECT_FALSE(grid.DeleteRowAt(4)) << "the last data row is not deleted";
    // Deleting row 2 brings "2" back up to row 2.
    EXPECT_TRUE(grid.DeleteRowAt(2));
    EXPECT_EQ(grid.Cells(1, 2), "2");
    int object = 0;
    grid.SetRowObject(1, &object);
    EXPECT_EQ(grid.GetRowObject(1), &object);
    // An out-of-range row reads as null, but setting one throws.
    EXPECT_EQ(grid.GetRowObject(99), nullptr);
    EXPECT_THROW(grid.SetRowObject(99, &object), std::exception);
    // With no data rows, the grid keeps two rows and turns editing off.
    grid.SetDataRows(0);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_FALSE(grid.EditingEnabled());

    TSpUpDown spin;
    spin.setMaximum(23);
    // -1 is shown as "XX", the text the time parameters store for it.
    spin.setValue(-1);
    EXPECT_EQ(spin.text(), "XX");
}

namespace {

// A frame whose input always differs and whose Apply cannot transfer it.
class RefusingFrame : public TFrameCmpPropBase {
public:
    // Always reports a change and passes, so Ok goes on to apply every frame.
    bool Validate() override {
        Modified = true;
        return true;
    }
    // Reports that nothing could be transferred, which makes the dialog warn and reject.
    bool Apply() override { return false; }
};

} // namespace

// The dialog cancels after a partial apply, but the object did change: the caller must still
// mark the page modified, or the change is lost at close without a question.
TEST(ControlProps, APartialApplyWarnsAndStillReportsTheChange) {
    ScopedPrompter prompter;
    Page p;
    DialogScript script;
    script.edit = [](TFormControlProps& d) {
        d.FindFrame<TFrameCmpPropLabel>()->edLabNumber->setText("9");
        // Added after FormShow, so it takes part in the Ok pass after the label frame.
        d.AddPropertyFrame<RefusingFrame>("x", false);
    };
    // The label frame applied 9 before this frame refused, so the call still reports a change
    // although the dialog was rejected.
    EXPECT_TRUE(ShowComponentProps(p.label));
    EXPECT_EQ(FormControlProps().result(), int(QDialog::Rejected));
    EXPECT_EQ(p.label->Number, 9);
    EXPECT_EQ(prompter->texts(), QStringList({"Atenção!\r\n\r\nAlgumas alterações nas propriedades podem não ter sido "
                                              "transferidas para o componente."}));
}

TEST(ControlProps, ConnectionsListTheShownPinsAndFocusGoesToTheFirstEditableControl) {
    ScopedPrompter prompter;
    ScopedFocus focus; // the dialog outlives the test
    Page p;
    // Zero flags hide pin "E", so only "S" is listed: column 0 holds its direction, column 1 its
    // name, column 2 its data type.
    p.prim->Pins.GetConnection(1)->Socket().Flags = 0; // "E" hidden
    DialogScript script;
    script.press = false;
    QWidget* focused = nullptr;
    script.edit = [&](TFormControlProps& d) {
        auto* connections = d.FindFrame<TFrameCmpPropConnections>();
        ASSERT_NE(connections, nullptr);
        EXPECT_EQ(connections->Grid->DataRows(), 1);
        EXPECT_EQ(connections->Grid->Cells(1, 1), "S");
        EXPECT_EQ(connections->Grid->Cells(0, 1), ZkDirectionName(1));
        EXPECT_EQ(connections->Grid->Cells(2, 1), ZkDataTypeName(dtWord));
        // FormShow runs again once the dialog is really shown, because Qt gives focus only to
        // visible widgets.
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.FormShow();
        focused = QApplication::focusWidget();
        // Index 1 is the first tab after "Componente".
        EXPECT_EQ(d.PgCtrl->currentIndex(), 1);
        d.hide();
    };
    ShowComponentProps(p.prim);
    // The first tab after "Componente" is the table frame: its item-type box takes the focus.
    auto* tables = FormControlProps().FindFrame<TFrameCmpPropTables>();
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(focused, tables->cboKind);
}

namespace {

// Throws an exception that is not EPropertyCheck, so the dialog's own check handling cannot take
// it.
class BrokenFrame : public TFrameCmpPropBase {
public:
    bool Validate() override { throw std::runtime_error("broken"); }
};

} // namespace

TEST(ControlProps, AnUnexpectedFailureOnOkEndsTheDialogWithTheInternalErrorBox) {
    ScopedPrompter prompter;
    Page p;
    SetPropsDialogRunner([](TFormControlProps& d) {
        d.AddPropertyFrame<BrokenFrame>("x", false);
        d.btOk->click(); // through the button's signal: nothing may escape into Qt
        // The failure ends the dialog, so the call reports no change.
        return d.result();
    });
    EXPECT_FALSE(ShowComponentProps(p.label));
    // No DialogScript is used here, so the runner is cleared by hand.
    SetPropsDialogRunner(nullptr);
    EXPECT_EQ(prompter->texts(),
              QStringList({"ATENÇÃO !\r\n\r\nHouve falha interna na edição deste componente.\r\nAs informações deste "
                           "componente ou de toda a página podem estar comprometidas."}));
}

// The properties dialog is one for the whole program: it opens over the window that takes the
// input, so it is in front of it, and is given back when it closes, so the window can go.
TEST(ControlProps, TheDialogOpensOverTheActiveWindowAndIsGivenBackAfterwards) {
    ScopedPrompter prompter;
    Page p;
    auto main = std::make_unique<QWidget>();
    main->show();
    QApplication::setActiveWindow(main.get());
    QWidget* parentWhileShown = nullptr;
    SetPropsDialogRunner([&parentWhileShown](TFormControlProps& d) {
        // Taken while the dialog runs, before ShowComponentProps gives it back.
        parentWhileShown = d.parentWidget();
        return int(QDialog::Rejected);
    });
    ShowComponentProps(p.label);
    SetPropsDialogRunner(nullptr);
    EXPECT_EQ(parentWhileShown, main.get());
    // Once it has closed, the dialog has no parent and is a window of its own.
    EXPECT_EQ(FormControlProps().parentWidget(), nullptr);
    EXPECT_TRUE(FormControlProps().isWindow());
    main.reset(); // the dialog is not a child of the closed window: it lives on
    EXPECT_EQ(FormControlProps().parentWidget(), nullptr);
    // Keeps later tests from seeing the destroyed window as active.
    QApplication::setActiveWindow(nullptr);
}

// A parameter's value is drawn in the parameter's own rectangle, which may lie outside its
// block's: an edited value is repainted there, from the variables frame and from the date and
// time frame.
TEST(ControlProps, EditedValuesAreRepaintedWhereTheParametersLie) {
    struct Window : TZkCanvasWindow {
        QRegion invalid;
        // Invalidated rectangles build up in one region; a whole-window invalidation adds a
        // rectangle large enough to cover any parameter.
        void InvalidateRect(const TRect& r, bool) override { invalid += QRect(r.Left, r.Top, r.Width(), r.Height()); }
        void InvalidateWindow() override { invalid += QRect(-100000, -100000, 200000, 200000); }
    };
    ScopedPrompter prompter;
    Page p;
    Window window;
    TZkCanvas canvas;
    canvas.Zoom = 10;
    canvas.SetWindow(&window);
    p.page.SetCanvas(&canvas);
    TZkParameter* k = p.prim->Parameters.GetParameter(0);
    k->Bounds = {1, 8, 6, 9}; // below the block's 7 x 7 grid units
    TZkParameter* date = p.clock->Parameters.FindByName("DATA");
    date->Bounds = {-5, 2, 0, 3}; // left of the block
    // True when the element's whole pixel rectangle lies inside the invalidated region.
    const auto covered = [&](const TZkControl* c) {
        const TRect r = c->PixelRect();
        return window.invalid.contains(QRect(r.Left, r.Top, r.Width(), r.Height()));
    };

    DialogScript script;
    script.edit = [](TFormControlProps& d) { d.FindFrame<TFrameCmpPropVariables>()->Grid->item(1, 2)->setText("25"); };
    ASSERT_TRUE(ShowComponentProps(p.prim));
    EXPECT_EQ(k->Socket().Value, "25");
    EXPECT_TRUE(covered(k)) << "the edited value is repainted";

    // Emptied so that the date check cannot pass on the region left by the first edit.
    window.invalid = QRegion();
    script.edit = [](TFormControlProps& d) { d.FindFrame<TFrameCmpPropDateTime>()->SetYear(2031); };
    ASSERT_TRUE(ShowComponentProps(p.clock));
    EXPECT_TRUE(covered(date)) << "the edited date is repainted";
}

// After an edit the page window shows what the page now paints: an element may paint beyond
// the rectangle it invalidates (at zoom 1 a label's number reaches the pixel row above it), so
// the whole view is painted again.
TEST(ControlProps, AnEditFromThePageWindowLeavesNoStalePixel) {
    struct NoHost final : TSrcWindowHost {
        // Gives 0 for every message.
        std::intptr_t SrcMessage(std::uint32_t, std::intptr_t, std::intptr_t) override { return 0; }
    };
    ScopedPrompter prompter;
    NoHost host;
    QMdiArea area;
    area.resize(700, 600);
    auto* window = new TFormSourcePage(&host);
    // Lets the window close without asking to save.
    window->SkipCloseQuery = true;
    area.addSubWindow(window);
    window->resize(600, 520);
    window->show();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    TEditPage& editor = *window->Editor();
    TZkLabel* label = PageBuilder(editor.Controller().Page()).Label(119, 54, 96);
    editor.Controller().Page().SetCanvas(&editor.Canvas());
    editor.SetZoom(1);
    editor.Controller().SelectOnly(label);
    QCoreApplication::processEvents();
    // Paints once before the edit, so any stale pixels would come from the edit's repaint alone.
    editor.Repaint();

    DialogScript script;
    script.edit = [](TFormControlProps& d) { d.FindFrame<TFrameCmpPropLabel>()->edLabNumber->setText("40"); };
    window->EditSelectedProps();
    ASSERT_EQ(label->Number, 40);
    QCoreApplication::processEvents();
    // Paints what the edit invalidated; copy() takes a deep copy, so the full repaint that follows
    // cannot change the saved image, and zero differing pixels means nothing was left stale.
    editor.viewport()->repaint();
    const QImage shown = editor.ScreenImage().copy();
    editor.Repaint();
    EXPECT_EQ(DifferingPixels(shown, editor.ScreenImage()), 0);
}
