// The compile and interface window and the hardware dialog, driven as widgets against the
// simulated controller. With VEXA_SCREENSHOT_DIR set, the window is also saved as pictures after
// the compile and after the send (docs/screenshots, taken under Xvfb).
#include "compiler/ui/compile_messages.h"
#include "compiler/ui/compiler_log_window.h"
#include "online/ui/compile_window.h"
#include "online/ui/hardware_config_dialog.h"
#include "tests/online/program_session_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Does nothing unless VEXA_SCREENSHOT_DIR is set and non-empty. Pending events are processed first
// so the grab shows the latest layout. A failed save fails the test; because the helper returns
// void, the ASSERT leaves only the helper, not the test.
void Screenshot(QWidget& w, const char* name) {
    const QByteArray dir = qgetenv("VEXA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QApplication::processEvents();
    ASSERT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name)));
}

QString PanelText(QWidget& w, const char* name) {
    QLabel* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

// Each test builds its own window or dialog on the fixture's TCP link and scripted prompter. The
// fixture adds no setup of its own.
class CompileWindow : public SessionFixture {
protected:
    CompileWindow() : SessionFixture(Transport::Tcp, 2) {}
};

} // namespace

TEST_F(CompileWindow, CompileFillsThePagesAndASendShowsTheControllersCrc) {
    ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 12));
    TFormCompileInterface window(&comm);
    // The device description file lives in the fixture's directory. It is set before the model is
    // chosen and before the program is opened and compiled.
    window.Session().DeviceFileName = dir.filePath(QStringLiteral("i2c_desc.txt"));
    window.SetDeviceModel(mdl201);
    window.show();
    EXPECT_EQ(window.lbGeralProg->text(), "");
    EXPECT_EQ(window.windowTitle(), "Compilador e Interface Zlk");

    window.OpenProgram(zlp);
    EXPECT_EQ(window.lbGeralProg->text(), "Ok");
    EXPECT_EQ(window.windowTitle(), "Compilador e Interface Zlk - [pagina.zlp]");
    // Opening a program compiles it and switches the page control to the status tab. The local CRC
    // panel shows the compiler's CRC in CplCrcText form, and the hardware pages are filled: 128
    // scan entries and a serial speed of 38400.
    EXPECT_EQ(window.PgCtrlCplElements->currentWidget()->objectName(), "tabStatus");
    EXPECT_EQ(window.pnProgCRCLocal->text(), CplCrcText(window.Session().Compiler()->GetProgramCRC()));
    EXPECT_EQ(window.findChild<QListWidget*>("lstHrCfgScan")->count(), 128);
    EXPECT_EQ(PanelText(window, "pnHrCfgSerSpeed"), "38400");
    EXPECT_GT(window.MessageGrid->Count(), 0) << "the compile report";
    // The transfer gauge stays hidden until a transfer runs, and it is hidden again once the send
    // ends.
    EXPECT_FALSE(window.GaugeCommLongRun->isVisible());
    window.resize(900, 640);
    Screenshot(window, "compile_window_compiled.png");

    // Earlier message boxes are cleared. A single IDYES is queued for the confirmation that
    // SendProgram asks for.
    prompter->boxes.clear();
    prompter->answers = {IDYES};
    int gaugeSeen = 0;
    bool gaugeOverLabel = true;
    // Each progress callback counts calls in which the gauge is visible with a non-zero maximum.
    // gaugeOverLabel stays true only if every call found the gauge exactly over the link-state
    // label.
    comm.OnProgress = [&](TZkNetComm*, int, int) {
        // The session's handler ran first: the gauge shows the transfer over the link state.
        if (window.GaugeCommLongRun->isVisible() && window.GaugeCommLongRun->maximum() > 0) ++gaugeSeen;
        gaugeOverLabel = gaugeOverLabel && window.GaugeCommLongRun->geometry() == window.lbGeralComm->geometry();
        if (gaugeSeen == 1) {
            // Closing is tried once, on the first call with a visible gauge. close() must return
            // false while the send is still running inside the window.
            EXPECT_FALSE(window.close()) << "the window stays while the transfer runs in it";
        }
    };
    ASSERT_TRUE(window.SendProgram());
    EXPECT_GT(gaugeSeen, 0);
    EXPECT_TRUE(gaugeOverLabel);
    // The status asked for after the send reaches the pages through the link's events.
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    // After the link goes idle, the status reply has updated the pages. The program label reads as
    // sent, the remote CRC equals the local one, the session reports crcEqual and the CPU type
    // panel shows 201.
    EXPECT_EQ(window.lbGeralProg->text(), "Ok - Enviado ao Zlk");
    EXPECT_EQ(window.pnProgCRCRemoto->text(), window.pnProgCRCLocal->text());
    EXPECT_EQ(window.Session().CrcState(), crcEqual);
    EXPECT_EQ(PanelText(window, "pnCPUTipo"), "201");
    EXPECT_FALSE(window.GaugeCommLongRun->isVisible());
    // Switches back to the first page, so the second picture shows the same page as the first.
    window.PgCtrlCplElements->setCurrentIndex(0);
    Screenshot(window, "compile_window_sent.png");

    // Closing the program empties the program label's meaning to "no program loaded", clears the
    // local CRC and drops the file name from the title.
    window.CloseProgram();
    EXPECT_EQ(window.lbGeralProg->text(), "(sem programa carregado)");
    EXPECT_EQ(window.pnProgCRCLocal->text(), "");
    EXPECT_EQ(window.windowTitle(), "Compilador e Interface Zlk");
}

// A handler counting calls is installed before the window exists. Showing the interface twice
// returns the same window, which is also what CompileInterface() reports. One hook call counting
// once shows that the window's handler chains to the old one.
TEST_F(CompileWindow, OneWindowAndItsEventHooksAreRestoredOnClose) {
    int previousCalls = 0;
    comm.OnLinkStateChange = [&](TZkNetComm*) { ++previousCalls; };
    TFormCompileInterface* w = ShowCompileInterface(nullptr, &comm, mdl201);
    EXPECT_EQ(ShowCompileInterface(nullptr, &comm, mdl201), w);
    EXPECT_EQ(CompileInterface(), w);
    comm.OnLinkStateChange(&comm);
    EXPECT_EQ(previousCalls, 1) << "the window's handler calls the one it replaced";
    w->close();
    QApplication::processEvents();
    // processEvents alone does not deliver deferred deletions here, so they are sent explicitly.
    // The checks that follow need the window actually destroyed, after which the registry is empty
    // and the old handler is back in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CompileInterface(), nullptr);
    previousCalls = 0;
    comm.OnLinkStateChange(&comm);
    EXPECT_EQ(previousCalls, 1);
}

TEST_F(CompileWindow, HardwareDialogChecksStoresAndFeedsTheCompile) {
    TZkHardwareConfig hw;
    hw.ScanList.fill(0xFFFF);
    hw.ScanList[0] = 1;
    // 0x3008 loads with the RTS-time radio unchecked, which keeps the "Nível RTS" group disabled
    // until that radio is clicked. After Ok the format reads 0x2008: the click cleared the 0x1000
    // bit and kept the rest.
    hw.SerialFormat = 0x3008;
    TFormCplEditConfHardw dialog;
    dialog.SetRecord(hw);
    dialog.show();
    EXPECT_EQ(dialog.edIdSenha->text(), ZlqDefaultPassword()) << "an empty password shows the default";
    EXPECT_EQ(dialog.cboSerSpeed->currentText(), "38400");
    // Scan entries are shown as hexadecimal with a leading 0 and a trailing h, so 0xFFFF becomes
    // "0FFFFh".
    EXPECT_EQ(dialog.vallistScanTab->item(1, 0)->text(), "0FFFFh");
    EXPECT_FALSE(dialog.rdbSerFluxRTSTempo->isChecked());
    QGroupBox* idle = nullptr;
    for (QGroupBox* b : dialog.findChildren<QGroupBox*>())
        if (b->title() == "Nível RTS") idle = b;
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(idle->isEnabled());
    dialog.rdbSerFluxRTSTempo->click();
    EXPECT_TRUE(idle->isEnabled());

    // An author code of 70000 is refused. The dialog stays open and exactly one message is
    // recorded.
    dialog.edIdAutor->setText("70000");
    QPushButton* ok = dialog.findChild<QPushButton*>("btOk");
    ok->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompter->texts(), QStringList{"Código de autor inválido."});

    dialog.edIdAutor->setText("12");
    dialog.edIdNomeProg->setText("LINHA2");
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Record().AuthorCode, 12);
    // The program name is padded with spaces to eight characters: "LINHA2" has six, so two are
    // added.
    EXPECT_EQ(dialog.Record().ProgramNameText(), "LINHA2  ");
    EXPECT_EQ(dialog.Record().IoFlags & 0x08, 0x08);
    EXPECT_EQ(dialog.Record().SerialFormat, 0x2008);

    // PresetForCalibration works on a dialog that was never shown and leaves it hidden. For
    // channel setting 5 it yields DaModes 0x3F00 and PWM on the first D/A combo.
    TFormCplEditConfHardw calibration;
    calibration.SetRecord(hw);
    ASSERT_TRUE(calibration.PresetForCalibration(5));
    EXPECT_FALSE(calibration.isVisible());
    EXPECT_EQ(calibration.Record().DaModes, 0x3F00);
    EXPECT_EQ(calibration.findChild<QComboBox*>("cboESDA1")->currentText(), "PWM");
}

// The precompiler grid holds one warning row carrying a TCompileMessageRef and one info row with
// no reference. AddPreCompileMessages copies each row's icon and data into the window's grid, and
// writes the text to the attached log with an "(AVISO)" prefix for the warning.
TEST_F(CompileWindow, MessageRowsKeepTheirReferencesAndReachTheLog) {
    TFormCompileInterface window(&comm);
    TFormAeeCplMessages log;
    window.SetLogWindow(&log);
    TSpecialGrid precompiler;
    TSpGridItem* row = precompiler.AddItem(QStringLiteral("Rótulo sem destino"), false);
    row->SetImageIndex(kMsgIconWarning);
    row->Data = QVariant::fromValue(TCompileMessageRef{QStringLiteral("a.zkg"), 42, 51003});
    precompiler.AddItem(QStringLiteral("Sem referência"), false)->SetImageIndex(kMsgIconInfo);
    window.AddPreCompileMessages(precompiler);
    ASSERT_EQ(window.MessageGrid->Count(), 2);
    EXPECT_EQ(window.MessageGrid->Items(0)->ImageIndex(), kMsgIconWarning);
    EXPECT_EQ(window.MessageGrid->Items(0)->Data.value<TCompileMessageRef>().Key, 42u);
    const QString logText = log.findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(logText.contains("(AVISO) Rótulo sem destino")) << logText.toStdString();

    QString clicked;
    window.OnMessageClick = [&](const QString& text, const QVariant& ref) {
        clicked = text + QLatin1Char(' ') + QString::number(ref.value<TCompileMessageRef>().Code);
    };
    window.show();
    // The row is selected and DblClick is emitted directly, without synthesising mouse input. The
    // handler receives the row text and the reference's Code.
    window.MessageGrid->GridSelectCell(0);
    emit window.MessageGrid->DblClick();
    EXPECT_EQ(clicked, "Rótulo sem destino 51003");
    clicked.clear();
    window.MessageGrid->GridSelectCell(1);
    emit window.MessageGrid->DblClick();
    EXPECT_TRUE(clicked.isEmpty()) << "a row without a source goes nowhere";
}
