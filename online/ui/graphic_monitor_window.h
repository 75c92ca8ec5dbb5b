#pragma once

// The graphic monitor: up to 20 values plotted against time as scrolling curves, live from the
// compile window's monitored variables (optionally recorded to a text file), replayed from such
// a file, or stopped once the live lists were rebuilt. Live entries refer to their variables by
// element id and read them through a TCplMonitorSource, so a rebuild of the lists can never
// leave the window reading freed variables.

#include "online/bidirectional_text_file.h"
#include "online/recording_file.h"
#include "online/ui/element_list_view.h"
#include "online/ui/graphic_monitor_source.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMdiArea;
class QSplitter;

// One plotted value: a variable of the source, a column of a file, or the PC's date or time.
class TCplMonVar : public TCplVar {
public:
    // Offset of the last drawn point below the plot band's top; 0 = none (a new segment starts).
    std::int32_t PreviousPoint = 0;
    // Column of the file in replay (from 0); 0 for live entries; -1 = listed, not plotted.
    std::int32_t Column = 0;
    // Element id of the source's variable; 0 for file columns and the PC's date and time.
    std::uint64_t SourceId = 0;

    std::unique_ptr<TCplMonVar> Clone() const;
    // An entry for a variable of the source.
    static std::unique_ptr<TCplMonVar> FromVariable(const TCplVar& variable);
};

class TMonVarPlotView;
class TMonVarRuler;

class TFormMonitorVarGr : public QWidget {
    Q_OBJECT
public:
    enum : std::uint8_t { gmReplay = 0, gmLive = 1, gmRecord = 2, gmStopped = 3 };
    static constexpr int kMaxEntries = 20;
    static constexpr int kStep = 5;

    // A new window in mode 0, paused; it posts itself WM_MONVAR_PROPERTIES (new window), whose
    // dialog gives it its mode (Cancel closes it). `source` may be null (no compile window).
    explicit TFormMonitorVarGr(TCplMonitorSource* source, QWidget* parent = nullptr);
    ~TFormMonitorVarGr() override;

    // Operations of the main window's actions.
    // Modes 0 and 2 need a file name (EZkError "Modo de aquisição de dados exige arquivo.").
    void SetMode(std::uint8_t mode, const QString& fileName);
    void SetPaused(bool paused);
    void SetRecording(bool on);
    void SetCursorMode(bool on);
    void ReadFromLine(int line);
    void ReplayLineUp();
    void ReplayLineDown();
    void ReplayPageUp();
    void ReplayPageDown();
    // "Propriedades...": the dialog on this window.
    void EditProperties() { PostProperties(false); }

    std::uint8_t Mode() const { return m_mode; }
    const QString& FileName() const { return m_fileName; }
    bool HasDataFile() const { return m_file != nullptr; }
    bool Paused() const { return m_paused; }
    bool Recording() const { return m_recording; }
    bool CursorMode() const { return m_cursorMode; }
    std::int64_t SampleNumber() const { return m_sampleNumber; }
    int FirstLineShown() const { return m_firstLine; }
    int LinesShown() const { return m_linesShown; }
    int CurrentX() const { return m_x; }
    int TickCounter() const { return m_tick; }
    const TMonVarScale& Scale() const { return m_scale; }
    const QImage& PlotImage() const { return m_plot; }
    int HistoryCount() const { return int(m_history.size()); }
    TCplMonitorSource* Source() const { return m_source; }
    TCplZlkElementList* Legend() const { return m_legend; }
    int EntryCount() const { return m_legend->Count(); }
    TCplMonVar* Entry(int index) const;
    // The ruler images' width.
    int RulerWidth() const { return m_rulerWidth; }
    // Sample number of the time labels still waiting to fit (top ruler).
    int PendingLabels() const;

    // Settings the properties dialog stores.
    int IntervalIndex = 0;
    double YMin = -10;
    double YMax = 1000;
    bool HorizontalGrid = true;
    bool VerticalGrid = true;
    int ColorCounter = 0;

    // The dialog's "Ok": the entries become the legend (copies); the plot starts again.
    void ReplaceLegend(const std::vector<const TCplMonVar*>& entries);
    // Rebuilds the plot: ruler widths, cleared plot, scale, rulers.
    void RebuildPlot();

    // Widgets (names of the form).
    TMonVarPlotView* ImgPlot = nullptr;
    TMonVarRuler* ImgRullerLeft = nullptr;
    TMonVarRuler* ImgRullerRight = nullptr;
    QSplitter* SpliVars = nullptr;
    QWidget* pnLegendas = nullptr;
    QLabel* ImgDisquete = nullptr;

signals:
    // Mode, pause, recording or cursor mode changed (the main window refreshes its actions).
    void StateChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TMonVarPlotView;
    friend class TMonVarRuler;

    struct Record {
        std::int64_t Sample = 0;
        std::vector<TCplVarValue> Values;
    };
    struct PendingLabel {
        QString Text;
        QRect Rect;
        int Flags = 0;
    };

    void PostProperties(bool isNew);
    void OnProperties(bool isNew);
    void OnSample();
    void OnStop();
    // One live sample (values from the source).
    void TakeLiveSample(bool draw, bool record, bool history);
    // One replayed line.
    void TakeReplaySample(const QString& line);
    // Draws the entries' current values at the next step.
    void DrawSample(const std::vector<bool>& skip);
    void PlotStep();
    void DrawTimeLabels();
    void DrawLabel(const PendingLabel& label);
    void ClearPlot();
    void ClearStrip(int x, int width);
    void ComputeScale();
    void RedrawFromHistory();
    void ShowRecordInLegend(int record);
    void ShowNewestInLegend();
    void PlotResized();
    void UpdateCaption();
    void UpdateDiskImage();
    void ResetTick(std::int64_t sampleAboutToDraw);
    void RecordingFailed(const QString& text);
    bool IsLive() const { return m_mode == gmLive || m_mode == gmRecord; }
    QColor ButtonFace() const;
    int BandBottom() const { return m_plot.height() - TMonVarScale::kBand; }
    void CursorMoved(int x, int y);

    QPointer<TCplMonitorSource> m_source;
    TCplZlkElementList* m_legend = nullptr;
    std::deque<Record> m_history;
    std::uint8_t m_mode = gmReplay;
    QString m_fileName;
    std::unique_ptr<TTextBiDirFile> m_file;
    bool m_recording = false;
    std::int64_t m_sampleNumber = 0;
    int m_firstLine = 0;
    int m_lastLineRead = 0;
    int m_linesShown = 0;
    std::uint32_t m_lastSampleTick = 0;
    TMonVarScale m_scale;
    QImage m_plot;
    int m_x = 0;
    int m_tick = 0;
    int m_rulerWidth = 40;
    std::optional<PendingLabel> m_pendingTop;
    std::optional<PendingLabel> m_pendingBottom;
    std::optional<double> m_lastDate;
    std::optional<double> m_lastTime;
    bool m_paused = true;
    bool m_cursorMode = false;
    bool m_closing = false;
    bool m_shown = false;
    std::optional<QPoint> m_cursor;
};

// The plot image, with the cursor's cross-hair.
class TMonVarPlotView : public QWidget {
    Q_OBJECT
public:
    explicit TMonVarPlotView(TFormMonitorVarGr* owner);
    std::optional<QPoint> CrossHair() const { return m_owner->m_cursor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TFormMonitorVarGr* m_owner;
};

// One of the two value rulers beside the plot.
class TMonVarRuler : public QWidget {
    Q_OBJECT
public:
    TMonVarRuler(TFormMonitorVarGr* owner, bool right);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TFormMonitorVarGr* m_owner;
    bool m_right;
};

// "Nova janela de monitoração...": a new graphic monitor in `area` (a floating window when
// null), shown; its properties dialog opens at once.
TFormMonitorVarGr* NewGraphicMonitor(QMdiArea* area, TCplMonitorSource* source);
// The font of the rulers: "Arial" 10 pixels high.
QFont MonVarRulerFont();
