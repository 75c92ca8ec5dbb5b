// The compiler's windows: the busy window behind its preference, the message list with its
// block references, the report of a pre-compile run, and the log capped at 500 lines.
#include "compiler/ui/compiler_log_window.h"
#include "compiler/ui/form_cpl_info.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "compiler/ui/precompile_report.h"
#include "platform/file_saver.h"

#include "tests/compiler/precompile_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A clock the test moves by hand, so the busy window's throttle can be checked at exact tick
// steps; now() is fixed so nothing depends on the real time.
struct ManualClock final : Clock {
    std::uint32_t ticks = 1000;
    QDateTime now() const override { return QDateTime(QDate(2026, 1, 1), QTime(8, 0)); }
    std::uint32_t tickCount() const override { return ticks; }
};

// Keeps every message as a row instead of showing it, so the report's order, texts, icons and
// references can be compared entry by entry; ClearMessages empties it as the real window's clear
// would.
struct RecordingSink final : TCompileMessageSink {
    struct Row {
        int icon;
        QString text;
        TCompileMessageRef ref;
    };
    std::vector<Row> rows;
    void ClearMessages() override { rows.clear(); }
    void AddMessage(int imageIndex, const QString& text, const TCompileMessageRef& object) override {
        rows.push_back({imageIndex, text, object});
    }
};

// One message per line, so the list size is the line count the cap limits; an empty document still
// splits into one empty string, which is why the cleared log is checked through
// document()->isEmpty() instead.
QStringList Lines(const TFormAeeCplMessages& log) { return log.mmAeeMessages->toPlainText().split(u'\n'); }

} // namespace

TEST(BusyWindow, NeverMadeWithThePreferenceOff) {
    bool enabled = false;
    // The lambda captures enabled by reference, so setting it to true later changes what the next
    // ShowCompileInfo does without installing the preference again.
    SetCompileInfoEnabled([&] { return enabled; });
    TCompileInfoProgress progress;
    TZkPageSource page;
    TPreCompiler pc;
    QTemporaryDir dir;
    pc.OutputFileName = dir.filePath(QStringLiteral("p.zlp"));
    pc.SetProgress(&progress);
    pc.AddSource(&page, QStringLiteral("p.zkg"));
    // With the preference off, a whole run, an explicit ShowCompileInfo and a progress refresh
    // must all leave no window behind.
    pc.Execute();
    ShowCompileInfo(QStringLiteral("Compilando."));
    progress.Refresh();
    EXPECT_EQ(CompileInfoWindow(), nullptr);

    enabled = true;
    ShowCompileInfo(QStringLiteral("Pré-compilando."));
    ASSERT_NE(CompileInfoWindow(), nullptr);
    EXPECT_EQ(CompileInfoWindow()->windowTitle(), QStringLiteral("Compilação"));
    EXPECT_EQ(CompileInfoWindow()->Label1->text(), QStringLiteral("Pré-compilando."));
    EXPECT_EQ(CompileInfoWindow()->Label2->text(), QStringLiteral("Aguarde..."));
    // Showing again while a window is up reuses that same window and only replaces its first
    // label.
    TFormCplInfo* first = CompileInfoWindow();
    ShowCompileInfo(QStringLiteral("Compilando."));
    EXPECT_EQ(CompileInfoWindow(), first);
    EXPECT_EQ(first->Label1->text(), QStringLiteral("Compilando."));
    // The animation is our own GIF from the resources.
    ASSERT_TRUE(first->Movie()->isValid());
    EXPECT_GT(first->Movie()->frameCount(), 1);
    FreeCompileInfo();
    EXPECT_EQ(CompileInfoWindow(), nullptr);

    // A run with the preference on shows the window and frees it at its end.
    pc.Clear();
    pc.AddSource(&page, QStringLiteral("p.zkg"));
    pc.Execute();
    EXPECT_EQ(CompileInfoWindow(), nullptr);
    // Dropping the callback keeps this test's preference from reaching later tests.
    SetCompileInfoEnabled(nullptr);
}

TEST(BusyWindow, RepaintsAtMostEvery200Milliseconds) {
    ManualClock clock;
    InstallClock(&clock);
    SetCompileInfoEnabled([] { return true; });
    ShowCompileInfo(QStringLiteral("Pré-compilando."));
    TFormCplInfo* window = CompileInfoWindow();
    ASSERT_NE(window, nullptr);
    // The three steps bring the clock to 1200, exactly 200 ticks after the show at 1000, and still
    // no repaint: a repaint needs more than 200 ticks since the last one.
    for (std::uint32_t step : {50u, 100u, 50u}) {
        clock.ticks += step;
        window->RefreshThrottled();
    }
    EXPECT_EQ(window->RepaintCount(), 0);
    // At 1201 the gap is 201, so the first repaint happens.
    clock.ticks += 1;
    window->RefreshThrottled();
    EXPECT_EQ(window->RepaintCount(), 1);
    // Counting restarts at the repaint: 1351 is only 150 after 1201, so nothing; at 1411 the gap
    // is 210 and the second repaint follows.
    clock.ticks += 150;
    window->RefreshThrottled();
    EXPECT_EQ(window->RepaintCount(), 1);
    clock.ticks += 60;
    window->RefreshThrottled();
    EXPECT_EQ(window->RepaintCount(), 2);
    FreeCompileInfo();
    SetCompileInfoEnabled(nullptr);
    // Removing the test clock before the local clock object goes out of scope.
    InstallClock(nullptr);
}

TEST(CompilerLog, KeepsTheNewest500Lines) {
    TFormAeeCplMessages log;
    EXPECT_EQ(log.windowTitle(), QStringLiteral("Mensagens do Compilador"));
    for (int i = 0; i < 620; ++i) AddAeeCplMessage(log, QStringLiteral("(INFO)  linha %1").arg(i), false);
    QStringList lines = Lines(log);
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.first(), QStringLiteral("(INFO)  linha 120"));
    EXPECT_EQ(lines.last(), QStringLiteral("(INFO)  linha 619"));

    // At the top the newest line comes first and the oldest leaves at the bottom.
    for (int i = 0; i < 10; ++i) AddAeeCplMessage(log, QStringLiteral("topo %1").arg(i), true);
    // Each top insert pushes the bottom line out, so ten of them remove 619 down to 610 and leave
    // 609 last, with the newest top line first.
    lines = Lines(log);
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.first(), QStringLiteral("topo 9"));
    EXPECT_EQ(lines.last(), QStringLiteral("(INFO)  linha 609"));

    // After clearing, a top insert then a bottom insert give exactly two lines in that order, with
    // no empty line left over from the clear.
    QTest::mouseClick(log.btLimpar, Qt::LeftButton);
    EXPECT_TRUE(log.mmAeeMessages->document()->isEmpty());
    AddAeeCplMessage(log, QStringLiteral("primeira"), true);
    AddAeeCplMessage(log, QStringLiteral("segunda"), false);
    EXPECT_EQ(Lines(log), QStringList({"primeira", "segunda"}));
}

TEST(CompilerLog, SavesWindowsTextOrSaysWhyNot) {
    ScopedPrompter prompter;
    QTemporaryDir dir;
    TFormAeeCplMessages log;
    AddAeeCplMessage(log, QStringLiteral("(AVISO) ação"), false);
    AddAeeCplMessage(log, QStringLiteral("(ERRO)  fim"), false);

    const QString path = dir.filePath(QStringLiteral("log.txt"));
    prompter->paths.push_back(path);
    QTest::mouseClick(log.btSalvar, Qt::LeftButton);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each accented letter is one byte of the 8-bit code page, and every line ends in CR LF, the
    // last one included.
    EXPECT_EQ(file.readAll(), QByteArray("(AVISO) a\xE7\xE3o\r\n(ERRO)  fim\r\n"));
    EXPECT_TRUE(prompter->boxes.empty());
    ASSERT_EQ(prompter->fileDialogs.size(), 1u);
    // Exactly one save dialog was opened, and its filter offers plain text files.
    EXPECT_TRUE(prompter->fileDialogs[0].filter.contains(QStringLiteral("Texto (*.txt)")));

    // A folder that does not exist makes the write fail; the box shows the fixed sentence, CR LF,
    // then the system's text for ENOENT.
    prompter->paths.push_back(dir.filePath(QStringLiteral("falta/log.txt")));
    log.btSalvarClick();
    EXPECT_EQ(prompter->texts(),
              QStringList({"Erro ao gravar o conteúdo do log no arquivo indicado.\r\n" + SystemErrorText(ENOENT)}));

    // Cancelled: nothing written, nothing said.
    prompter->paths.push_back(QString());
    log.btSalvarClick();
    EXPECT_EQ(prompter->boxes.size(), 1u);
}

TEST(CompileMessageList, DoubleClickShowsALiveBlockOnlyAndNeverFollowsAStaleOne) {
    TZkPageSource page;
    PageBuilder b(page);
    TZkBlock* block = b.Block("B1", {0, 0, 6, 4});
    b.Block("B2", {10, 0, 16, 4});

    TFormDockCompileMsg window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Mensagens de Compilação"));
    window.resize(400, 300);
    window.show();
    int shown = 0;
    TZkControl* shownControl = nullptr;
    QString shownText;
    // Records how often a row was chosen and with what text and control; OnFindObject resolves a
    // row's reference against the live page, so a freed block resolves to nothing.
    window.OnMessageSelect = [&](TFormDockCompileMsg&, const QString& text, TZkControl* control) {
        ++shown;
        shownText = text;
        shownControl = control;
    };
    window.OnFindObject = [&](const TCompileMessageRef& ref) { return FindMessageObject(page, ref); };

    window.AddMessage(kMsgIconInfo, QStringLiteral("Pré-compilação ok"), {});
    window.AddMessage(kMsgIconWarning, QStringLiteral("AVISO - \"p.zkg\" - tipos\rdiferentes"),
                      TCompileMessageRef::Of(block, QStringLiteral("p.zkg"), 51001));
    ASSERT_EQ(window.Grid()->Count(), 2);
    EXPECT_EQ(window.Grid()->Items(1)->ImageIndex(), kMsgIconWarning);

    // Clicks then double-clicks a point 4 pixels below the row's top, so the double click lands
    // inside that row's cell.
    auto doubleClickRow = [&](int row) {
        QTableWidget* grid = window.Grid()->InnerGrid();
        const QPoint at(30, grid->rowViewportPosition(row) + 4);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at); // the double click's release
    };
    doubleClickRow(0);
    // Row 0 was added with an empty reference, so the select callback is not called.
    EXPECT_EQ(shown, 0) << "a message without a block does nothing";

    doubleClickRow(1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownControl, block);
    // The lone CR inside the stored text reaches the callback as CR LF.
    EXPECT_EQ(shownText, QStringLiteral("AVISO - \"p.zkg\" - tipos\r\ndiferentes"));

    // The block leaves the page and is freed: the row's reference finds nothing.
    std::unique_ptr<TZkSourceObject> removed = page.Remove(block, true);
    // Once the block is freed, the same row's reference no longer resolves, so a second double
    // click leaves the count at 1.
    removed.reset();
    doubleClickRow(1);
    EXPECT_EQ(shown, 1);

    window.Clear();
    EXPECT_EQ(window.Grid()->Count(), 0);
    window.close();
    EXPECT_TRUE(window.isHidden());
}

using PreCompileReport = PreCompileFixture;

TEST_F(PreCompileReport, ListsWarningsWithTheirBlockAndTheFileWritten) {
    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive* source = b.Primitive("Fonte", 14, {0, 0, 6, 4});
    TZkConnection* s = b.Pin(source, "S", 6, 2, drSaida, dtInteger);
    TZkPrimitive* target = b.Primitive("B1", 14, {20, 10, 26, 14});
    // An integer output wired to a real input gives the one type warning.
    b.Wire(s, b.Pin(target, "E", 0, 2, drEntrada, dtReal));
    pc.AddSource(&page, QStringLiteral("/projetos/um/p1.zkg"));
    pc.Execute();
    ASSERT_EQ(pc.WarningCount(), 1);

    TFormDockCompileMsg window;
    ReportPreCompileMessages(pc, window);
    // Three rows: the warning, the verdict with the warning count, and the written file.
    ASSERT_EQ(window.Grid()->Count(), 3);
    // Type warnings come after the pages are walked: no page names them.
    EXPECT_EQ(window.Grid()->Items(0)->Text(), QStringLiteral("AVISO - ") + pc.GetWarning(0)->Text);
    EXPECT_EQ(window.Grid()->Items(0)->ImageIndex(), kMsgIconWarning);
    // The row keeps its reference in Data; resolving it on the page gives the block whose integer
    // pin starts the wire, with code 51001.
    const auto ref = window.Grid()->Items(0)->Data.value<TCompileMessageRef>();
    EXPECT_EQ(FindMessageObject(page, ref), source);
    EXPECT_EQ(ref.Code, 51001);
    EXPECT_EQ(window.Grid()->Items(1)->Text(), QStringLiteral("Pré-compilação executada com 1 aviso(s)"));
    EXPECT_EQ(window.Grid()->Items(1)->ImageIndex(), kMsgIconInfo);
    EXPECT_EQ(window.Grid()->Items(2)->Text(), QStringLiteral("Arquivo gerado: \"") + pc.OutputFileName + u'"');
    EXPECT_EQ(window.Grid()->Items(2)->ImageIndex(), kMsgIconFile);
}

TEST_F(PreCompileReport, ListsTheFirst50OfEachAndTheirTotals) {
    // 60 errors and 51 warnings: 50 error rows, one error total, 50 warning rows and one warning
    // total make 102.
    for (int i = 0; i < 60; ++i) pc.AddError(i + 1, QStringLiteral("erro %1").arg(i), nullptr);
    for (int i = 0; i < 51; ++i) pc.AddWarning(1, QStringLiteral("aviso %1").arg(i), nullptr);
    RecordingSink sink;
    ReportPreCompileMessages(pc, sink);
    ASSERT_EQ(sink.rows.size(), 102u);
    EXPECT_EQ(sink.rows[0].text, QStringLiteral("ERRO - erro 0"));
    EXPECT_EQ(sink.rows[0].icon, kMsgIconError);
    // An entry added with a null object gives a reference without one.
    EXPECT_FALSE(sink.rows[0].ref.HasObject());
    EXPECT_EQ(sink.rows[50].text, QStringLiteral("Total de erros: 60 - Apenas os primeiros 50 são listados."));
    // The total line for errors uses the warning icon, not the error icon.
    EXPECT_EQ(sink.rows[50].icon, kMsgIconWarning);
    EXPECT_EQ(sink.rows[51].text, QStringLiteral("AVISO - aviso 0"));
    EXPECT_EQ(sink.rows[101].text, QStringLiteral("Total de avisos: 51 - Apenas os primeiros 50 são listados."));

    // Without errors and warnings: the verdict and the file.
    pc.Clear();
    sink.ClearMessages();
    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive* a = b.Primitive("A", 14, {0, 0, 6, 4});
    TZkPrimitive* c = b.Primitive("C", 14, {20, 0, 26, 4});
    b.Wire(b.Pin(a, "S", 6, 2, drSaida, dtInteger), b.Pin(c, "E", 0, 2, drEntrada, dtInteger));
    pc.AddSource(&page, QStringLiteral("p.zkg"));
    pc.Execute();
    ReportPreCompileMessages(pc, sink);
    // With no errors and no warnings the report is just the ok verdict followed by the file line.
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[0].text, QStringLiteral("Pré-compilação ok"));

    // A message of a page names the page's file without its folder.
    TCompileSourceItem source;
    // A backslash path: only the name after the last separator is quoted between the kind and the
    // text.
    source.FileName = QStringLiteral("C:\\projetos\\pagina 1.zkg");
    TCompileError error;
    error.Text = QStringLiteral("Rótulo em conflito");
    error.Source = &source;
    sink.ClearMessages();
    AddPreCompileMessage(sink, error, kMsgIconError);
    EXPECT_EQ(sink.rows[0].text, QStringLiteral("ERRO - \"pagina 1.zkg\" - Rótulo em conflito"));
}
