// The graphic monitor on a source of its own: recording and replay of the same samples, the
// sampling interval, pause, the plot's step, ticks and gaps, replay navigation and its errors,
// the properties dialog's checks, and a stop while samples are queued.
#include "tests/online/ui/graphic_monitor_fixture.h"
#include "tests/support/fake_clock.h"

#include "model/base/message_boxes.h"

#include <QAction>
#include <QFile>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class FakeSource : public TCplMonitorSource {
public:
    TCplVar* Add(const QString& caption, TZkDataType type) {
        auto v = std::make_unique<TCplVar>();
        v->Caption = caption;
        v->ShortLabel = QStringLiteral("V%1").arg(vars.size());
        v->Value.DataType = type;
        vars.push_back(std::move(v));
        return vars.back().get();
    }
    int VariableCount() const override { return int(vars.size()); }
    const TCplVar* VariableAt(int i) const override {
        return i >= 0 && i < VariableCount() ? vars[std::size_t(i)].get() : nullptr;
    }
    std::optional<TCplVarValue> ValueOf(std::uint64_t id) const override {
        for (const auto& v : vars)
            if (v->Id() == id) return v->Value;
        return std::nullopt;
    }
    // The lists are rebuilt: every variable is freed, then the windows are told.
    void Rebuild() {
        vars.clear();
        NotifyStop();
    }

    std::vector<std::unique_ptr<TCplVar>> vars;
};

QStringList FileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

class GraphicMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        word = source.Add(QStringLiteral("Nivel"), dtWord);
        real = source.Add(QStringLiteral("Vazao"), dtReal);
        lng = source.Add(QStringLiteral("Total"), dtLongInt);
    }
    void TearDown() override {
        for (auto& w : windows)
            if (w) delete w.data();
        QCoreApplication::processEvents();
    }
    TFormMonitorVarGr* Open(const MonitorSetup& s, QSize size = QSize(420, 460)) {
        windows.emplace_back(OpenMonitor(*prompter, &source, s, size));
        return windows.back();
    }
    void Sample(int times = 1) {
        for (int i = 0; i < times; ++i) {
            source.NotifySample();
            QCoreApplication::sendPostedEvents();
            clock.advance(100);
        }
    }
    // Sets the three values for sample k.
    void Values(int k) {
        word->Value.Word = std::uint16_t(k % 9);
        real->Value.Real = 0.5 * (k % 17) - 1.25;
        lng->Value.Long = 10 - k % 11;
    }

    FakeClock clock{QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7))};
    ScopedPrompter prompter;
    FakeSource source;
    TCplVar* word = nullptr;
    TCplVar* real = nullptr;
    TCplVar* lng = nullptr;
    QTemporaryDir dir;
    std::vector<QPointer<TFormMonitorVarGr>> windows;
};

} // namespace

// A recording replays as the same curves: the bands of the live and the replay plot are equal
// pixel for pixel, and the columns are typed Int. Longo, Real and Hora (a time, not a date).
TEST_F(GraphicMonitor, ARecordingReplaysAsTheSamePlot) {
    const QString csv = dir.filePath(QStringLiteral("coleta.csv"));
    word->Value.Word = 5;
    real->Value.Real = 1.5;
    TFormMonitorVarGr* live =
        Open(MonitorSetup::Live(csv, {QStringLiteral("Nivel"), QStringLiteral("Vazao"), QStringLiteral("Hora")}));
    ASSERT_EQ(live->Mode(), TFormMonitorVarGr::gmRecord);
    ASSERT_EQ(live->EntryCount(), 3);
    EXPECT_FALSE(live->Paused());
    EXPECT_EQ(source.GraphicWindowCount(), 1);
    EXPECT_TRUE(live->ImgDisquete->isVisibleTo(live));
    EXPECT_EQ(live->ImgDisquete->property("ImageIndex").toInt(), 1);
    EXPECT_EQ(live->Entry(2)->MarkColor, TCplVar::kCrossMark);
    EXPECT_EQ(live->Entry(0)->MarkColor, std::uint32_t(kMonVarAutoColors[0]));
    Sample();
    ASSERT_EQ(FileLines(csv), QStringList({QStringLiteral("5;1.5;14:03:07")}));

    // Values that leave the axis at times.
    for (int k = 1; k < 60; ++k) {
        Values(k);
        Sample();
    }
    const QStringList lines = FileLines(csv);
    ASSERT_EQ(lines.size(), 60);
    EXPECT_EQ(lines[7], QStringLiteral("7;2.25;14:03:07"));
    EXPECT_EQ(live->SampleNumber(), 60);
    {
        // The properties of the recording window: the mode is fixed, entries cannot be taken out.
        TFormEditNewGraphicWin props(live, false);
        EXPECT_EQ(props.windowTitle(), QStringLiteral("Monitoração Gráfica de Variáveis - Propriedades"));
        EXPECT_FALSE(props.rbLive->isEnabled());
        EXPECT_TRUE(props.rbRecord->isChecked());
        EXPECT_EQ(props.lbRecordFile->text(), csv);
        ASSERT_EQ(props.lbMonitored->Count(), 3);
        props.lbMonitored->SelectIndex(0);
        prompter->boxes.clear();
        props.RemoveSelected();
        EXPECT_EQ(prompter->texts(),
                  QStringList({QStringLiteral(
                      "Não é permitido retirar variáveis da lista monitorada quando em modo de gravação.")}));
        EXPECT_EQ(props.lbMonitored->Count(), 3);
    }

    // Replay the file with a window of the same size: first line "5;1.5;..." types the columns.
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    TFormMonitorVarGr* replay = Open(MonitorSetup::Replay(csv, {0, 1, 2}));
    ASSERT_EQ(replay->Mode(), TFormMonitorVarGr::gmReplay);
    ASSERT_EQ(replay->EntryCount(), 3);
    EXPECT_EQ(replay->Entry(0)->Value.DataType, dtLongInt);
    EXPECT_EQ(replay->Entry(1)->Value.DataType, dtReal);
    EXPECT_EQ(replay->Entry(2)->Value.DataType, dtTime);
    EXPECT_EQ(replay->Entry(0)->ShortLabel, QStringLiteral("C 01"));
    EXPECT_EQ(replay->Entry(1)->Caption, QStringLiteral("Coluna 2"));
    EXPECT_EQ(replay->Entry(2)->Column, 2);
    ASSERT_EQ(replay->PlotImage().size(), live->PlotImage().size());
    const int shown = replay->LinesShown();
    ASSERT_GT(shown, 10);
    // The live plot scrolled; replay from the line the live plot's first point shows.
    replay->ReadFromLine(60 - live->HistoryCount() + 1);
    EXPECT_EQ(replay->SampleNumber(), 60);
    EXPECT_EQ(replay->CurrentX(), live->CurrentX());
    EXPECT_EQ(PlotBand(*replay), PlotBand(*live));
    EXPECT_GT(CountColor(PlotBand(*live), live->Entry(0)->MarkColor), 200);
    EXPECT_GT(CountColor(PlotBand(*live), live->Entry(1)->MarkColor), 200);
    EXPECT_EQ(CplVarEditText(replay->Entry(1)->Value), CplVarEditText(real->Value));
    // Replay never writes.
    QFile again(csv);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);
}

TEST_F(GraphicMonitor, SamplingIntervalPauseAndRecordingSwitch) {
    const QString csv = dir.filePath(QStringLiteral("minuto.csv"));
    TFormMonitorVarGr* w = Open(MonitorSetup::Live(csv, {QStringLiteral("Nivel")}, 4));
    ASSERT_EQ(w->IntervalIndex, 4);
    source.NotifySample();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(FileLines(csv).size(), 0); // under a minute since the mode was set
    clock.advance(59000);
    source.NotifySample();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(FileLines(csv).size(), 0);
    clock.advance(1000);
    source.NotifySample();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(FileLines(csv).size(), 1);
    const int x = w->CurrentX();
    EXPECT_EQ(x, TFormMonitorVarGr::kStep);

    // Paused: still recorded, not drawn.
    w->SetPaused(true);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Monitoração Gráfica de Variáveis - EM PAUSA"));
    clock.advance(60000);
    source.NotifySample();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(FileLines(csv).size(), 2);
    EXPECT_EQ(w->CurrentX(), x);
    EXPECT_EQ(w->HistoryCount(), 1);
    // Recording off: nothing written, the indicator shows it, the main window hears of it.
    QSignalSpy changed(w, &TFormMonitorVarGr::StateChanged);
    w->SetRecording(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(w->ImgDisquete->property("ImageIndex").toInt(), 0);
    clock.advance(60000);
    source.NotifySample();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(FileLines(csv).size(), 2);
    w->SetPaused(false);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Monitoração Gráfica de Variáveis"));
}

// The plot's step: 5 pixels, scrolling at the right edge; ticks of 7, 10 and 14 pixels; a value
// outside the axis leaves a gap; the history keeps one plot width.
TEST_F(GraphicMonitor, PlotStepTicksAndGaps) {
    TFormMonitorVarGr* w = Open(MonitorSetup::Live(QString(), {QStringLiteral("Nivel")}));
    const QImage& img = w->PlotImage();
    const QRgb text = w->palette().color(QPalette::ButtonText).rgb();
    const QRgb face = w->palette().color(QPalette::Button).rgb();
    ASSERT_NE(text, face);
    const int top = TMonVarScale::kBand;
    for (int k = 1; k <= 10; ++k) {
        word->Value.Word = k == 7 ? 40 : 2; // 40 is off the 0..10 axis
        Sample();
        ASSERT_EQ(w->CurrentX(), 5 * k);
    }
    // Tick lengths above the band at samples 3 (7 px), 5 (10 px) and 10 (14 px).
    EXPECT_EQ(img.pixel(15, top - 7), text);
    EXPECT_EQ(img.pixel(15, top - 8), face);
    EXPECT_EQ(img.pixel(25, top - 10), text);
    EXPECT_EQ(img.pixel(25, top - 11), face);
    EXPECT_EQ(img.pixel(50, top - 14), text);
    // The curve: a 2-pixel line in the entry's colour at the value 2, none around sample 7.
    const std::optional<int> y2 = w->Scale().PointOf(2);
    ASSERT_TRUE(y2.has_value());
    const QRgb mark = QColor::fromRgb(255, 255, 0).rgb();
    auto markAt = [&](int x) { return img.pixel(x, top + *y2) == mark || img.pixel(x, top + *y2 - 1) == mark; };
    EXPECT_TRUE(markAt(12));
    for (int x = 32; x < 39; ++x)
        for (int y = top; y < img.height() - top; ++y) ASSERT_NE(img.pixel(x, y), mark) << x << "," << y;
    EXPECT_TRUE(markAt(42));

    // Run past the right edge: x stays, the history holds what the plot shows.
    const int width = img.width();
    for (int k = 0; k < width / 5 + 10; ++k) Sample();
    EXPECT_LT(w->CurrentX() + 5, width + 5);
    EXPECT_GE(w->CurrentX() + 5, width);
    EXPECT_EQ(w->HistoryCount(), w->CurrentX() / 5);
    // A time label made at the right edge waits until it fits, then is forgotten.
    while (w->SampleNumber() % 10 != 9) Sample();
    Sample();
    EXPECT_EQ(w->PendingLabels(), 2);
    int steps = 0;
    for (; w->PendingLabels() > 0 && steps < 8; ++steps) Sample();
    EXPECT_EQ(w->PendingLabels(), 0);
    EXPECT_LE(steps, 3);

    // Pause redraws from the history; the cursor shows the record under it in the legend.
    word->Value.Word = 9;
    Sample();
    w->SetCursorMode(true);
    EXPECT_TRUE(w->Paused());
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 100), w->ImgPlot->mapToGlobal(QPointF(5, 100)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->ImgPlot, &move);
    EXPECT_EQ(w->Entry(0)->Value.Word, 2); // the oldest record
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->CursorMode());
    EXPECT_EQ(w->Entry(0)->Value.Word, 9);
}

TEST_F(GraphicMonitor, ReplayNavigationAndReadErrors) {
    const QString csv = dir.filePath(QStringLiteral("longo.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 300; ++i) f.write(QByteArray::number(i % 10) + ";" + QByteArray::number(i) + "\r\n");
    f.write(QByteArray(1500, '7') + "\r\n4;301\r\n");
    f.close();
    TFormMonitorVarGr* w = Open(MonitorSetup::Replay(csv, {0, 1}));
    ASSERT_EQ(w->FirstLineShown(), 1);
    const int shown = w->LinesShown();
    ASSERT_GT(shown, 20);
    EXPECT_EQ(w->Entry(1)->Value.Long, shown); // column 2 holds the line number
    EXPECT_EQ(w->TickCounter(), shown % 10);

    // An application shortcut on the same key (the main window's "Avança") does not also fire.
    QWidget host;
    auto* forward = new QAction(&host);
    forward->setShortcut(Qt::Key_Right);
    forward->setShortcutContext(Qt::ApplicationShortcut);
    host.addAction(forward);
    host.show();
    int fired = 0;
    QObject::connect(forward, &QAction::triggered, [&] {
        ++fired;
        w->ReplayLineDown();
    });
    w->activateWindow();
    w->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Through the window system, so shortcuts are looked up as for a real key press.
    QTest::keyClick(w->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(w->FirstLineShown(), 2);
    EXPECT_EQ(fired, 0);
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(w->FirstLineShown(), 3);
    QTest::keyClick(w, Qt::Key_Left);
    EXPECT_EQ(w->FirstLineShown(), 2);
    w->ReplayPageDown();
    EXPECT_EQ(w->FirstLineShown(), 2 + shown - 1);
    w->ReplayPageUp();
    EXPECT_EQ(w->FirstLineShown(), 1);
    w->ReplayLineDown();
    w->ReplayPageUp();
    EXPECT_EQ(w->FirstLineShown(), 1);
    w->ReplayLineUp();
    EXPECT_EQ(w->FirstLineShown(), 1);
    // Paused: no navigation.
    w->SetPaused(true);
    w->ReplayLineDown();
    EXPECT_EQ(w->FirstLineShown(), 1);
    w->SetPaused(false);

    // The over-long line 301: the message, and the window pauses.
    prompter->boxes.clear();
    w->ReadFromLine(290);
    EXPECT_TRUE(w->Paused());
    ASSERT_EQ(prompter->texts().size(), 1);
    EXPECT_EQ(prompter->texts()[0], QStringLiteral("Erro ao tentar ler linha de dados do arquivo: \r\n\"") + csv +
                                        QStringLiteral("\"\r\nLinha: 290"));
}

TEST_F(GraphicMonitor, PropertiesDialogChecksInOrder) {
    auto* w = new TFormMonitorVarGr(&source);
    windows.emplace_back(w);
    TFormEditNewGraphicWin d(w, true);
    const QString noFile = QStringLiteral("O modo de aquisição escolhido exige a indicação de um arquivo CSV.");
    auto okGives = [&](const QString& text) {
        prompter->boxes.clear();
        d.accept();
        EXPECT_EQ(prompter->texts(), QStringList({text}));
        EXPECT_NE(d.result(), QDialog::Accepted);
    };
    okGives(noFile);
    prompter->paths = {QString()}; // the save dialog cancelled
    d.ChooseMode(TFormMonitorVarGr::gmRecord);
    EXPECT_EQ(prompter->fileDialogs.back().caption, QStringLiteral("Gravação de dados coletados"));
    EXPECT_FALSE(d.PageControl->isTabVisible(2));
    okGives(noFile);
    d.ChooseMode(TFormMonitorVarGr::gmLive);
    EXPECT_TRUE(d.PageControl->isTabVisible(2));
    okGives(QStringLiteral("Inclua ao menos uma variável na lista de monitoração."));
    // The available list: PC date and time, then the source's variables.
    ASSERT_EQ(d.lbAvailable->Count(), 5);
    EXPECT_EQ(static_cast<TCplVar*>(d.lbAvailable->GetElement(1))->Caption, QStringLiteral("Hora"));
    d.lbAvailable->SelectIndex(2);
    d.AddSelected();
    for (const auto& [min, max, text] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"x", "10", "Valor mínimo incorreto para eixo Y."},
             {"1,5", "10", "Valor mínimo incorreto para eixo Y."},
             {"0", "", "Valor máxmo incorreto para eixo Y."},
             {"3", "3", "Valores mínimo e máximo não podem ser iguais."},
             {"5", "-1.5E1", "Valores máximo não pode ser menor que o mínimo."}}) {
        d.edMin->setText(QString::fromUtf8(min));
        d.edMax->setText(QString::fromUtf8(max));
        okGives(QString::fromUtf8(text));
    }
    // Twenty entries at most.
    for (int i = 0; i < 19; ++i) d.AddSelected();
    EXPECT_EQ(d.lbMonitored->Count(), 20);
    prompter->boxes.clear();
    d.AddSelected();
    EXPECT_EQ(prompter->texts(), QStringList({QStringLiteral("Não é possível suportar mais variáveis no gráfico.")}));
    EXPECT_EQ(d.lbMonitored->Count(), 20);
    // Replay of a file that is empty or holds nothing.
    const QString empty = dir.filePath(QStringLiteral("vazio.csv"));
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.write(QByteArray(4, char(0xFF)));
    e.close();
    prompter->boxes.clear();
    prompter->paths = {empty, dir.filePath(QStringLiteral("falta.csv"))};
    d.ChooseMode(TFormMonitorVarGr::gmReplay);
    EXPECT_EQ(d.lbMonitored->Count(), 0);
    d.ChooseMode(TFormMonitorVarGr::gmReplay);
    EXPECT_EQ(prompter->texts(), QStringList({QStringLiteral("O arquivo de dados indicado está vazio."),
                                              QStringLiteral("Erro de acesso ao arquivo CSV indicado.")}));
    EXPECT_TRUE(d.ChosenFile().isEmpty());
    // A column whose first cell fits no rule stays, with a message.
    const QString odd = dir.filePath(QStringLiteral("estranho.csv"));
    QFile o(odd);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write("abc;14:03:07\r\n");
    o.close();
    prompter->paths = {odd};
    d.SelectReplayFile();
    d.grColumns->setCurrentCell(0, 0);
    prompter->boxes.clear();
    d.AddSelected();
    EXPECT_EQ(prompter->texts(),
              QStringList({QStringLiteral("A coluna incluída não contém dados conhecidos nessa linha.")}));
    d.grColumns->setCurrentCell(1, 0);
    d.AddSelected();
    ASSERT_EQ(d.lbMonitored->Count(), 2);
    EXPECT_EQ(static_cast<TCplVar*>(d.lbMonitored->GetElement(1))->Value.DataType, dtTime);
    // Dates and times keep their presentation.
    d.lbMonitored->SelectIndex(1);
    prompter->boxes.clear();
    d.EditSelected();
    EXPECT_EQ(prompter->texts(),
              QStringList({QStringLiteral("Esse tipo de variável não pode ser modificada na sua apresentação")}));
}

// The lists are rebuilt while a sample is queued: the queued sample finds its variables gone and
// reads nothing, the stop turns the window to mode 3, and later samples are ignored.
TEST_F(GraphicMonitor, StopWhileSamplesAreQueuedReadsNothingFreed) {
    const QString csv = dir.filePath(QStringLiteral("parada.csv"));
    TFormMonitorVarGr* w = Open(MonitorSetup::Live(csv, {QStringLiteral("Nivel"), QStringLiteral("Total")}));
    Values(3);
    Sample(3);
    ASSERT_EQ(FileLines(csv).size(), 3);
    source.NotifySample();
    source.NotifySample();
    source.Rebuild(); // frees the variables, posts the stop after the two samples
    source.Add(QStringLiteral("Nivel"), dtWord);
    source.NotifySample();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w->Mode(), TFormMonitorVarGr::gmStopped);
    EXPECT_TRUE(w->Paused());
    EXPECT_FALSE(w->HasDataFile());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Monitoração Gráfica de Variáveis - INTERROMPIDO"));
    EXPECT_EQ(FileLines(csv).size(), 3);
    w->SetPaused(false); // a stopped window cannot resume
    EXPECT_TRUE(w->Paused());
    Sample(2);
    EXPECT_EQ(w->SampleNumber(), 3);
    EXPECT_EQ(w->Entry(0)->Value.Word, 3);
}

// The compile window closes: its source goes, and its live windows stop.
TEST_F(GraphicMonitor, ASourceThatGoesStopsItsWindows) {
    auto other = std::make_unique<FakeSource>();
    other->Add(QStringLiteral("Nivel"), dtInteger);
    windows.emplace_back(OpenMonitor(*prompter, other.get(), MonitorSetup::Live(QString(), {QStringLiteral("Nivel")})));
    TFormMonitorVarGr* w = windows.back();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Mode(), TFormMonitorVarGr::gmLive);
    other.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w->Mode(), TFormMonitorVarGr::gmStopped);
    EXPECT_EQ(w->Source(), nullptr);
}
