/*
 * Tests of the calibration window TFormZkCalibra driven through its buttons, with ScopedPrompter
 * supplying the paths a load asks for and collecting the messages it would show. A load is checked
 * through the procedure's state, cells and record, the model box, serial edit, log and cell texts,
 * and whether Start is enabled. The Config button and the phase prompt's switcher button are
 * checked only for calling their hooks.
 */
#include "calibration/ui/calibration_window.h"
#include "model/base/data_types.h"
#include "service/ui/link_state_display.h"
#include "tests/support/scripted_prompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray Lines(const char* line, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) out += QByteArray(line) + "\r\n";
    return out;
}

// The ASSERT in this void helper returns only from the helper, not from the calling test.
void Write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// A 201's file with readings: the window takes model, serial, cells and words from it.
TEST(CalibWindow, LoadsAFileIntoTheCells) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12_D300012_cal.cal"));
    // 48 words, then 24 offset bytes 0x15 = 21, above the limit of 20; phase 0 has an empty first
    // field, 4000, and 3700, which is invalid.
    Write(path, "# header\r\n" + Lines("0614", 48) + Lines("15", 24) + "T 0A8C\r\n" +
                    "Fase: 00 : ; 4000,000; 3700.000\r\nFase: 06 : 10,500; -0,050\r\nFase: 09 : 2700,000\r\n#\r\n");
    ScopedPrompter prompter;
    TFormZkCalibra w(nullptr, dir.path());
    // The queued path is what the load action receives instead of a file chosen by a user.
    prompter->paths.push_back(path);
    QTest::mouseClick(w.LoadButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    // An empty list means the load showed no message.
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join('|').toStdString();
    EXPECT_EQ(w.Procedure().State(), TCalibProcedure::stLoaded);
    EXPECT_EQ(w.ModelBox()->currentText(), QStringLiteral("201"));
    EXPECT_EQ(w.SerialEdit()->text(), QStringLiteral("12"));
    EXPECT_TRUE(w.LogView()->toPlainText().contains(QStringLiteral("Arquivo carregado")));
    // A not-measured cell shows "-".
    EXPECT_EQ(w.Cell(0)->text(), QStringLiteral("-")); // not measured
    EXPECT_EQ(w.Cell(1)->text(), QStringLiteral("4000"));
    EXPECT_EQ(w.Procedure().Cells()[2].State, csInvalid);
    EXPECT_EQ(w.Cell(48)->text(), QStringLiteral("10.500"));
    EXPECT_EQ(w.Cell(kCalibTemperatureCell)->text(), QStringLiteral("2700"));
    EXPECT_EQ(w.Procedure().Record().Word(1), 0x0614);
    EXPECT_EQ(w.Procedure().Record().OffsetByte(24), 0x15); // above 20: still loaded
    EXPECT_TRUE(w.StartButton()->isEnabled());
    // The default file name follows, in the window's folder.
    EXPECT_EQ(w.Procedure().FileName(), QDir(dir.path()).filePath(QStringLiteral("12_D300012_cal.cal")));
}

TEST(CalibWindow, LoadErrors) {
    QTemporaryDir dir;
    const QString badName = dir.filePath(QStringLiteral("calib.cal"));
    Write(badName, "0000\r\n");
    const QString badHex = dir.filePath(QStringLiteral("5_D200005_cal.cal"));
    Write(badHex, "# x\r\n0614\r\nZZZZ\r\n");
    const QString rawOnly = dir.filePath(QStringLiteral("7_D200007_cal.cal"));
    Write(rawOnly, Lines("0614", 48) + "T 0A8C\r\n");
    const QString missing = dir.filePath(QStringLiteral("9_D200009_cal.cal"));

    ScopedPrompter prompter;
    TFormZkCalibra w(nullptr, dir.path());
    for (const QString& p : {missing, badName, badHex}) {
        prompter->paths.push_back(p);
        QTest::mouseClick(w.LoadButton(), Qt::LeftButton);
    }
    EXPECT_EQ(
        prompter->texts(),
        QStringList(
            {QStringLiteral("Arquivo não encontrado.\r\n") + missing,
             QStringLiteral("Nome de arquivo de calibração incorreto.\r\nNão pode ser decomposto.\r\n") + badName,
             QStringLiteral("Erro ao abrir ou ler arquivo de calibração.\r\n") + badHex + QStringLiteral("\r\nLinha: 3")}));
    // Raw values only: loaded, but "Iniciar" stays off.
    prompter->paths.push_back(rawOnly);
    // Without phase values the file still loads, but the calibration cannot be started from it.
    QTest::mouseClick(w.LoadButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Procedure().State(), TCalibProcedure::stLoaded);
    EXPECT_TRUE(w.Procedure().FileWithoutPhaseValues());
    EXPECT_FALSE(w.StartButton()->isEnabled());
}

// "Config." hands over to the program's link settings dialog; the phase prompt's switcher button
// asks for the signal toggle.
TEST(CalibWindow, ConfigAndThePromptsSignalButton) {
    QTemporaryDir dir;
    TFormZkCalibra w(nullptr, dir.path());
    auto* states = w.findChild<TLinkStateDisplay*>();
    ASSERT_NE(states, nullptr);
    // With no link the controller's shape is grey.
    EXPECT_EQ(states->ControllerColor(), QColor(Qt::gray)) << "no link: the controller's shape is grey";
    int edits = 0;
    w.OnEditLinkSettings = [&] { ++edits; };
    auto* config = w.findChild<QPushButton*>(QStringLiteral("btConfig"));
    ASSERT_NE(config, nullptr);
    ASSERT_TRUE(config->isEnabled());
    config->click();
    EXPECT_EQ(edits, 1);

    // A phase prompt for phase 1, parented to the window.
    TFormZkCalibFase prompt(1, &w);
    int toggles = 0;
    prompt.OnToggleSignal = [&] { ++toggles; };
    auto* signal = prompt.findChild<QPushButton*>(QStringLiteral("btComutadorSinal"));
    ASSERT_NE(signal, nullptr);
    signal->click();
    EXPECT_EQ(toggles, 1);
}
