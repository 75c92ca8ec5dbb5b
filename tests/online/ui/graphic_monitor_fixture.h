#pragma once

// Opening a graphic monitor the way the user does: the window asks for its properties as soon
// as it exists, and the dialog is driven here once it is open.

#include "online/ui/graphic_monitor_dialogs.h"
#include "online/ui/graphic_monitor_window.h"
#include "tests/support/scripted_prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs `drive` on the first properties dialog that opens.
inline void OnPropertiesDialog(std::function<void(TFormEditNewGraphicWin&)> drive) {
    auto* timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFormEditNewGraphicWin*>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                drive(*d);
                return;
            }
    });
    timer->start();
}

struct MonitorSetup {
    int mode = TFormMonitorVarGr::gmLive;
    QString file;
    QStringList captions; // live: captions of the available entries to add, in order
    QList<int> columns;   // replay: rows of the column grid to add, in order
    int interval = 0;
    QString yMin = QStringLiteral("0");
    QString yMax = QStringLiteral("10");

    static MonitorSetup Live(const QString& file, const QStringList& captions, int interval = 0) {
        MonitorSetup s;
        s.mode = file.isEmpty() ? TFormMonitorVarGr::gmLive : TFormMonitorVarGr::gmRecord;
        s.file = file;
        s.captions = captions;
        s.interval = interval;
        return s;
    }
    static MonitorSetup Replay(const QString& file, const QList<int>& columns) {
        MonitorSetup s;
        s.mode = TFormMonitorVarGr::gmReplay;
        s.file = file;
        s.columns = columns;
        return s;
    }
};

// A new window of the given size, its dialog answered with `s` and Ok.
inline TFormMonitorVarGr* OpenMonitor(ScriptedPrompter& prompter, TCplMonitorSource* source, const MonitorSetup& s,
                                      QSize size = QSize(420, 460)) {
    if (!s.file.isEmpty()) prompter.paths.push_back(s.file);
    auto* w = new TFormMonitorVarGr(source);
    w->resize(size);
    w->show();
    bool done = false;
    OnPropertiesDialog([&](TFormEditNewGraphicWin& d) {
        d.ChooseMode(s.mode);
        for (const QString& caption : s.captions)
            for (int i = 0; i < d.lbAvailable->Count(); ++i)
                if (static_cast<TCplVar*>(d.lbAvailable->GetElement(i))->Caption == caption) {
                    d.lbAvailable->SelectIndex(i);
                    d.AddSelected();
                    break;
                }
        for (int row : s.columns) {
            d.grColumns->setCurrentCell(row, 0);
            d.AddSelected();
        }
        if (d.cboIntervalo->count() > 0) d.cboIntervalo->setCurrentIndex(s.interval);
        d.edMin->setText(s.yMin);
        d.edMax->setText(s.yMax);
        d.accept();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    QCoreApplication::processEvents();
    return w;
}

// The plot band of a window's image (between the time rulers), to compare curves.
inline QImage PlotBand(const TFormMonitorVarGr& w) {
    const QImage& img = w.PlotImage();
    return img.copy(0, TMonVarScale::kBand, img.width(), img.height() - 2 * TMonVarScale::kBand);
}

// Pixels of the colour (0x00BBGGRR, as the entries keep it) in an image.
inline int CountColor(const QImage& img, std::uint32_t color) {
    const QRgb rgb = qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == rgb;
    return n;
}
