/*
 * Draws a scrolling strip chart of monitored values. Each sample adds one kStep-wide column to the
 * offscreen image m_plot, which shifts left once full; the plot view and both rulers paint from
 * that image and from m_scale. Live samples arrive as WM_MONVAR_SAMPLE posts from a monitor
 * source. They are throttled by the chosen interval, can be written to the record file and are
 * kept in a history one strip long, which pausing, resizing and the cross-hair cursor redraw or
 * show in the legend. In replay, ReadFromLine fills the strip with file lines from a chosen line
 * onward. The properties dialog runs from a posted message, and the window joins the source only
 * after that dialog is accepted.
 */
#include "online/ui/graphic_monitor_window.h"

#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "online/logging.h"
#include "online/ui/graphic_monitor_dialogs.h"
#include "platform/clock.h"
#include "platform/file_saver.h"
#include "platform/win_message.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kPlotGround(0, 64, 0);
const QColor kGrid(32, 96, 32);
const QString kCaption = QStringLiteral("Monitoração Gráfica de Variáveis");

// Dates, times and other types never get a curve; their values only reach the legend, the record
// line and the time labels.
bool DrawsCurve(TZkDataType t) { return t == dtWord || t == dtInteger || t == dtReal || t == dtLongInt; }

// dtInteger reads the Word bits as signed 16-bit, so a Word of 0xFFFF plots as -1. Every type not
// listed reads Real.
double AsReal(const TCplVarValue& v) {
    switch (v.DataType) {
    case dtWord: return v.Word;
    case dtInteger: return std::int16_t(v.Word);
    case dtLongInt: return v.Long;
    default: return v.Real;
    }
}

// Red sits in the low byte, green in the next and blue in the third, so 0x0000FF gives pure red.
QColor MarkQColor(std::uint32_t c) { return QColor::fromRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The two images of the recording indicator: a diskette, grey when idle and red when recording.
QPixmap DiskImage(bool recording) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(recording ? QColor(200, 0, 0) : QColor(120, 120, 130));
    p.drawRect(1, 1, 13, 13);
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(4, 1, 7, 5);
    p.setBrush(recording ? QColor(255, 220, 220) : QColor(250, 250, 250));
    p.drawRect(3, 8, 9, 6);
    return pm;
}

} // namespace

// One font serves the rulers, the time labels and their measurement, so the rectangles sized in
// DrawTimeLabels fit the text that DrawLabel paints.
QFont MonVarRulerFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    return f;
}

// ---- entries ----

std::unique_ptr<TCplMonVar> TCplMonVar::Clone() const {
    // Copies the fields one by one, SourceId included, so the copy reads the same variable.
    // ReplaceLegend then zeroes PreviousPoint on the copy.
    auto c = std::make_unique<TCplMonVar>();
    c->Forced = Forced;
    c->LampState = LampState;
    c->Caption = Caption;
    c->SmallFont = SmallFont;
    c->Tag = Tag;
    c->Address = Address;
    c->Alignment = Alignment;
    c->ShortLabel = ShortLabel;
    c->Value = Value;
    c->Format = Format;
    c->WordLength = WordLength;
    c->Size = Size;
    c->SetMarkColor(MarkColor);
    c->PreviousPoint = PreviousPoint;
    c->Column = Column;
    c->SourceId = SourceId;
    return c;
}

std::unique_ptr<TCplMonVar> TCplMonVar::FromVariable(const TCplVar& v) {
    auto c = std::make_unique<TCplMonVar>();
    c->ShortLabel = v.ShortLabel;
    c->Caption = v.Caption;
    c->Value = v.Value;
    c->Format = v.Format;
    c->WordLength = v.WordLength;
    c->Size = v.Size;
    c->Address = v.Address;
    c->SetMarkColor(v.MarkColor);
    // The element id is what TakeLiveSample hands to the source. An id of 0 marks an entry that is
    // never read from the source.
    c->SourceId = v.Id();
    return c;
}

// ---- window ----

TFormMonitorVarGr::TFormMonitorVarGr(TCplMonitorSource* source, QWidget* parent) : QWidget(parent), m_source(source) {
    setObjectName(QStringLiteral("FormMonitorVarGr"));
    // Closing destroys the window. Both closeEvent and the destructor unregister it from the
    // source.
    setAttribute(Qt::WA_DeleteOnClose);
    // Strong focus lets the arrow keys and Escape reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    resize(640, 480);

    auto* top = new QWidget;
    auto* plotRow = new QHBoxLayout(top);
    plotRow->setContentsMargins(0, 0, 0, 0);
    plotRow->setSpacing(0);
    // The rulers and the plot view keep this window as owner and read m_plot and m_scale directly
    // when they paint.
    ImgRullerLeft = new TMonVarRuler(this, false);
    ImgPlot = new TMonVarPlotView(this);
    ImgRullerRight = new TMonVarRuler(this, true);
    plotRow->addWidget(ImgRullerLeft);
    plotRow->addWidget(ImgPlot, 1);
    plotRow->addWidget(ImgRullerRight);

    pnLegendas = new QWidget;
    auto* legendBox = new QVBoxLayout(pnLegendas);
    legendBox->setContentsMargins(2, 2, 2, 2);
    legendBox->setSpacing(2);
    auto* header = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Variáveis"));
    label->setObjectName(QStringLiteral("Label24"));
    ImgDisquete = new QLabel;
    ImgDisquete->setObjectName(QStringLiteral("ImgDisquete"));
    ImgDisquete->setFixedSize(16, 16);
    ImgDisquete->hide();
    header->addWidget(label);
    header->addStretch(1);
    header->addWidget(ImgDisquete);
    legendBox->addLayout(header);
    // The legend owns the window's own copies of the entries. Entry casts its elements back to
    // TCplMonVar, and histories are indexed by legend position.
    m_legend = new TCplZlkElementList;
    m_legend->ColumnWidth = 150;
    m_legend->ReserveColumn = true;
    m_legend->setFocusPolicy(Qt::NoFocus);
    legendBox->addWidget(m_legend, 1);

    SpliVars = new QSplitter(Qt::Vertical);
    SpliVars->setObjectName(QStringLiteral("SpliVars"));
    SpliVars->addWidget(top);
    SpliVars->addWidget(pnLegendas);
    SpliVars->setStretchFactor(0, 3);
    SpliVars->setStretchFactor(1, 1);
    SpliVars->setChildrenCollapsible(false);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(SpliVars);

    // The view has no real size before layout, so the image starts at least 1x1. The first
    // resizeEvent rebuilds it at the view's size.
    m_plot = QImage(QSize(std::max(ImgPlot->width(), 1), std::max(ImgPlot->height(), 1)), QImage::Format_RGB32);
    ComputeScale();
    ClearPlot();
    UpdateCaption();
    // Posting defers the dialog to the event loop, so it opens after the caller has shown the
    // window rather than inside the constructor.
    PostProperties(true);
}

TFormMonitorVarGr::~TFormMonitorVarGr() {
    m_closing = true;
    if (m_source) m_source->RemoveGraphicWindow(this);
}

// Returns null for an element that is not a TCplMonVar.
TCplMonVar* TFormMonitorVarGr::Entry(int index) const { return dynamic_cast<TCplMonVar*>(m_legend->GetElement(index)); }

int TFormMonitorVarGr::PendingLabels() const { return (m_pendingTop ? 1 : 0) + (m_pendingBottom ? 1 : 0); }

QColor TFormMonitorVarGr::ButtonFace() const { return palette().color(QPalette::Button); }

bool TFormMonitorVarGr::event(QEvent* e) {
    if (e->type() == WinMessage::eventType()) {
        auto* m = static_cast<WinMessage*>(e);
        // Posts still queued when the window closes are swallowed without acting on them.
        if (m_closing) return true;
        switch (m->msg) {
        case WM_MONVAR_SAMPLE: OnSample(); break;
        // A wParam of 1 marks the dialog of a new window, as PostProperties sets it.
        case WM_MONVAR_PROPERTIES: OnProperties(m->wParam == 1); break;
        case WM_MONVAR_STOP: OnStop(); break;
        default: return QWidget::event(e);
        }
        // A result of 1 tells the poster that the message was handled.
        m->result = 1;
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // The arrows and Escape belong to the window: one press is one step, never also an action's.
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape: e->accept(); return true;
        default: break;
        }
    }
    return QWidget::event(e);
}

void TFormMonitorVarGr::keyPressEvent(QKeyEvent* e) {
    // Right and Down step replay one line forward, Left and Up one line back, and Escape leaves
    // cursor mode. Other keys go to the base class.
    switch (e->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down: ReplayLineDown(); break;
    case Qt::Key_Left:
    case Qt::Key_Up: ReplayLineUp(); break;
    case Qt::Key_Escape: SetCursorMode(false); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void TFormMonitorVarGr::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The first showing starts empty; a window restored later keeps its plot and history.
    if (m_shown) return;
    m_shown = true;
    m_history.clear();
    ClearPlot();
}

void TFormMonitorVarGr::closeEvent(QCloseEvent* e) {
    // Unregistering at close stops new posts. m_closing makes event ignore any already queued.
    m_closing = true;
    if (m_source) m_source->RemoveGraphicWindow(this);
    QWidget::closeEvent(e);
}

void TFormMonitorVarGr::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Losing activation leaves cursor mode, which puts the newest values back in the legend.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && m_cursorMode) SetCursorMode(false);
}

void TFormMonitorVarGr::PostProperties(bool isNew) { PostWinMessage(this, WM_MONVAR_PROPERTIES, isNew ? 1 : 0); }

void TFormMonitorVarGr::OnProperties(bool isNew) {
    // A new window resumes unpaused afterwards; an existing one returns to the pause state it had
    // before.
    const bool wasPaused = isNew ? false : m_paused;
    // While the modal dialog runs, arriving samples are only counted and recorded, never drawn or
    // kept in the history.
    SetPaused(true);
    // The dialog's event loop can delete the window. The guard detects this before any member is
    // touched.
    QPointer<TFormMonitorVarGr> self(this);
    const bool ok = EditGraphicWindow(this, isNew);
    if (!self || m_closing) return;
    if (ok) {
        // Ok may have changed the entries, axes or mode, so the history is dropped and the plot is
        // rebuilt at the new scale.
        m_history.clear();
        RebuildPlot();
    } else if (isNew) {
        // Cancelling a new window closes its MDI frame when it has one, so no empty frame is left
        // behind.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    // A new window joins the source only after its first dialog is accepted in live mode, so a
    // cancelled window never receives samples.
    if (isNew && IsLive() && m_source) m_source->AddGraphicWindow(this);
    SetPaused(wasPaused);
}

void TFormMonitorVarGr::OnStop() {
    if (!IsLive()) return;
    // Keeps the file name. SetMode with gmStopped releases the file and pauses the window.
    SetMode(gmStopped, m_fileName);
}

void TFormMonitorVarGr::OnSample() {
    // A stopped window's entries refer to variables that are gone: it reads nothing.
    if (!IsLive()) return;
    // The interval index is clamped to the table's 8 slots. An interval of 0 takes every posted
    // sample.
    const std::uint32_t interval = kMonVarIntervalMs[std::size_t(std::clamp(IntervalIndex, 0, 7))];
    if (interval > 0) {
        const std::uint32_t now = SystemClockInUse().tickCount();
        // Unsigned subtraction keeps the test right across a wrap of the tick counter. With a 500
        // ms interval and a last tick of 1000, a post at 1300 is dropped and one at 1500 is taken.
        if (now - m_lastSampleTick < interval) return;
        m_lastSampleTick = now;
    }
    // Paused: values are read, counted and recorded, but nothing is drawn and the history is left
    // unchanged.
    if (m_paused)
        TakeLiveSample(false, true, false);
    else
        TakeLiveSample(true, true, true);
}

void TFormMonitorVarGr::RecordingFailed(const QString& text) {
    // Said once: recording stops instead of a box on every sample.
    SetRecording(false);
    ShowError(text);
}

void TFormMonitorVarGr::TakeLiveSample(bool draw, bool record, bool history) {
    const int n = m_legend->Count();
    // Values first: a variable that is gone (the lists are being rebuilt) drops the whole sample.
    std::vector<std::optional<TCplVarValue>> values(static_cast<std::size_t>(n));
    const double now = MonVarDateTimeValue(SystemClockInUse().now());
    for (int i = 0; i < n; ++i) {
        TCplMonVar* e = Entry(i);
        // Entries with a negative Column are neither read, recorded nor drawn.
        if (!e || e->Column < 0) continue;
        if (e->SourceId != 0) {
            values[std::size_t(i)] = m_source ? m_source->ValueOf(e->SourceId) : std::nullopt;
            if (!values[std::size_t(i)]) {
                qCDebug(lcOnline) << "graphic monitor: a variable is gone, sample dropped";
                return;
            }
        } else if (e->Value.DataType == dtDate || e->Value.DataType == dtTime) {
            TCplVarValue v = e->Value;
            v.Real = now;
            values[std::size_t(i)] = v;
        }
    }
    // Writes only in record mode, when the caller asks to record and while recording is switched
    // on.
    const bool recording = m_mode == gmRecord && record && m_recording;
    // The number advances for paused samples too, so after a pause the ruler labels still count
    // every sample taken.
    if (record) ++m_sampleNumber;
    if (history) {
        // Once the next step would shift the plot, the oldest record is dropped. The history then
        // keeps one record per column shown, which CursorMoved relies on.
        if (m_x + kStep >= m_plot.width() && !m_history.empty()) m_history.pop_front();
        m_history.push_back({m_sampleNumber, {}});
    }
    QStringList line;
    for (int i = 0; i < n; ++i) {
        TCplMonVar* e = Entry(i);
        if (!e || e->Column < 0) continue;
        if (values[std::size_t(i)]) e->Value = *values[std::size_t(i)];
        if (recording) line << CplVarEditText(e->Value);
        if (e->Value.DataType == dtDate) m_lastDate = e->Value.Real;
        if (e->Value.DataType == dtTime) m_lastTime = e->Value.Real;
    }
    if (history)
        for (int i = 0; i < n; ++i) m_history.back().Values.push_back(Entry(i) ? Entry(i)->Value : TCplVarValue{});
    if (recording) {
        // SetMode leaves m_file null when the file failed to open. The first sample that would be
        // recorded reports this and switches recording off.
        if (!m_file) {
            RecordingFailed(QStringLiteral("Falha interna.\r\nO arquivo para gravação dos registros não está disponível."));
        } else if (!m_file->WriteLine(MonVarRecordLine(line))) {
            qCWarning(lcOnline) << "graphic monitor: cannot write to" << m_fileName << m_file->ErrorString();
            RecordingFailed(WithReason(QStringLiteral("Não foi possível gravar no arquivo de aquisição indicado.\r\n\"") +
                                           m_fileName + QLatin1Char('"'),
                                       m_file->ErrorString()));
        }
    }
    if (draw) {
        // No entry is skipped here, because a vanished variable already dropped the whole sample
        // above.
        DrawSample(std::vector<bool>(std::size_t(n), false));
        if (!m_cursorMode) m_legend->Refresh();
    }
}

void TFormMonitorVarGr::TakeReplaySample(const QString& text) {
    // A missing column or an unparsable cell breaks that entry's curve and leaves it out of this
    // column. A Skipped cell is not flagged, so DrawSample still draws the entry from its current
    // value and the line continues.
    const QStringList cells = MonVarSplitLine(text);
    ++m_sampleNumber;
    const int n = m_legend->Count();
    std::vector<bool> skip(std::size_t(n), false);
    for (int i = 0; i < n; ++i) {
        TCplMonVar* e = Entry(i);
        if (!e || e->Column < 0) continue;
        if (e->Column >= cells.size()) {
            e->PreviousPoint = 0;
            skip[std::size_t(i)] = true;
            continue;
        }
        switch (MonVarParseCell(cells[e->Column], e->Value)) {
        case TMonVarCell::Failed:
            e->PreviousPoint = 0;
            skip[std::size_t(i)] = true;
            continue;
        case TMonVarCell::Skipped: continue;
        case TMonVarCell::Value: break;
        }
        if (e->Value.DataType == dtDate) m_lastDate = e->Value.Real;
        if (e->Value.DataType == dtTime) m_lastTime = e->Value.Real;
    }
    DrawSample(skip);
    m_legend->Refresh();
}

void TFormMonitorVarGr::DrawSample(const std::vector<bool>& skip) {
    // PlotStep moves m_x first, or shifts the image, so each segment runs from the previous
    // column, m_x - kStep, to m_x.
    PlotStep();
    QPainter p(&m_plot);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int top = TMonVarScale::kBand;
    for (int i = 0; i < m_legend->Count(); ++i) {
        TCplMonVar* e = Entry(i);
        if (!e || e->Column < 0 || !DrawsCurve(e->Value.DataType)) continue;
        if (i < int(skip.size()) && skip[std::size_t(i)]) continue;
        const std::optional<int> point = m_scale.PointOf(AsReal(e->Value));
        // A value the scale cannot place breaks the curve, so the next placeable value starts a
        // new line instead of joining across the gap.
        if (!point) {
            e->PreviousPoint = 0;
            continue;
        }
        // A PreviousPoint of 0 means there is no previous point. The first sample after a clear or
        // a break only stores its point.
        if (e->PreviousPoint != 0) {
            p.setPen(QPen(MarkQColor(e->MarkColor), 2));
            p.drawLine(m_x - kStep, top + e->PreviousPoint, m_x, top + *point);
        }
        e->PreviousPoint = *point;
    }
    p.end();
    ImgPlot->update();
}

// Sets the tick phase so the long tick falls on sample numbers that are multiples of 10. Sample 20
// gives 9, and PlotStep then raises it to 10 and draws the long tick. Sample 0 gives 9 as well,
// because the double modulo keeps the result non-negative.
void TFormMonitorVarGr::ResetTick(std::int64_t sample) { m_tick = int(((sample - 1) % 10 + 10) % 10); }

void TFormMonitorVarGr::PlotStep() {
    const int w = m_plot.width();
    // The window is full, so the image shifts left by kStep and m_x stays at the right edge.
    // QImage::copy leaves the uncovered strip undefined, hence the ClearStrip. Pending labels
    // shift by the same amount.
    if (m_x + kStep >= w) {
        m_plot = m_plot.copy(kStep, 0, w, m_plot.height());
        ClearStrip(w - kStep, kStep);
        for (auto* label : {&m_pendingTop, &m_pendingBottom})
            if (*label) (*label)->Rect.translate(-kStep, 0);
    } else {
        m_x += kStep;
    }
    ++m_tick;
    // Ticks are 7 px long, 10 px on the fifth step and 14 px on the tenth. The vertical grid line
    // is drawn only on those two longer ticks.
    int length = 7;
    if (m_tick == 5) length = 10;
    if (m_tick >= 10) {
        length = 14;
        m_tick = 0;
    }
    QPainter p(&m_plot);
    const int top = TMonVarScale::kBand, bottom = BandBottom();
    if (VerticalGrid && length > 7) {
        p.setPen(kGrid);
        p.drawLine(m_x, top, m_x, bottom);
    }
    if (HorizontalGrid) {
        p.setPen(kGrid);
        for (int i = 0; i <= m_scale.Lines; ++i) {
            // Grid lines start 45 px above the image bottom and repeat every Spacing upward.
            // TMonVarRuler uses the same formula, so labels line up with the lines.
            const int y = m_plot.height() - 45 - i * m_scale.Spacing;
            if (y > top && y < bottom) p.drawLine(m_x - kStep, y, m_x, y);
        }
    }
    p.setPen(palette().color(QPalette::ButtonText));
    // Ticks point outward from the band edges, up into the top strip and down into the bottom one.
    p.drawLine(m_x, top - 1, m_x, top - length);
    p.drawLine(m_x, bottom, m_x, bottom + length - 1);
    p.end();
    // Labels that did not fit are drawn again, moved with the plot, until they do.
    for (auto* label : {&m_pendingTop, &m_pendingBottom}) {
        if (!*label) continue;
        DrawLabel(**label);
        if ((*label)->Rect.right() < w) label->reset();
    }
    // The sample-number and date or time labels come only with the long tick, that is every tenth
    // sample.
    if (length == 14) DrawTimeLabels();
}

void TFormMonitorVarGr::DrawTimeLabels() {
    const QFontMetrics fm(MonVarRulerFont());
    const bool evenTens = (m_sampleNumber / 10) % 2 == 0;
    auto make = [&](const QString& text, int stripTop, int stripHeight) {
        PendingLabel label;
        label.Text = text;
        const QStringList lines = text.split(QLatin1Char('\n'));
        int width = 0;
        for (const QString& l : lines) width = std::max(width, fm.horizontalAdvance(l));
        const int height = fm.height() * int(lines.size());
        label.Flags = Qt::AlignHCenter | Qt::AlignTop;
        int y = stripTop + (stripHeight - height) / 2;
        // A label wider than 8 steps could reach its neighbour 10 steps away, so such labels
        // alternate between the top and the bottom of their strip by tens. Sample 20 sits at the
        // top, sample 30 at the bottom.
        if (width > 8 * kStep) y = evenTens ? stripTop : stripTop + stripHeight - height;
        label.Rect = QRect(m_x - width / 2, y, width, height);
        DrawLabel(label);
        // A label cut by the right edge is kept pending. PlotStep redraws it after each shift
        // until all of it shows.
        if (label.Rect.right() >= m_plot.width()) return std::optional<PendingLabel>(label);
        return std::optional<PendingLabel>();
    };
    m_pendingTop = make(MonVarThousands(m_sampleNumber), 0, 25);
    QString bottom;
    TCplVarValue v;
    // With both a date and a time seen, the bottom label stacks them on two lines. With neither,
    // it repeats the sample number.
    if (m_lastDate) {
        v.DataType = dtDate;
        v.Real = *m_lastDate;
        bottom = CplVarEditText(v);
    }
    if (m_lastTime) {
        v.DataType = dtTime;
        v.Real = *m_lastTime;
        bottom += (bottom.isEmpty() ? QString() : QStringLiteral("\n")) + CplVarEditText(v);
    }
    if (bottom.isEmpty()) bottom = MonVarThousands(m_sampleNumber);
    m_pendingBottom = make(bottom, m_plot.height() - 24, 24);
}

void TFormMonitorVarGr::DrawLabel(const PendingLabel& label) {
    QPainter p(&m_plot);
    p.setFont(MonVarRulerFont());
    p.setPen(palette().color(QPalette::ButtonText));
    // Filling the rectangle first means a pending label redrawn over the shifted copy covers its
    // old pixels instead of doubling them.
    p.fillRect(label.Rect, ButtonFace());
    p.drawText(label.Rect, label.Flags, label.Text);
}

void TFormMonitorVarGr::ClearStrip(int x, int width) {
    QPainter p(&m_plot);
    const int top = TMonVarScale::kBand, bottom = BandBottom();
    // Three bands are filled: the top strip in button colour, the plot band in dark green, and the
    // bottom strip in button colour.
    p.fillRect(QRect(x, 0, width, top), ButtonFace());
    p.fillRect(QRect(x, top, width, bottom - top), kPlotGround);
    p.fillRect(QRect(x, bottom, width, m_plot.height() - bottom), ButtonFace());
}

void TFormMonitorVarGr::ClearPlot() {
    m_x = 0;
    m_pendingTop.reset();
    m_pendingBottom.reset();
    // Clearing each entry's PreviousPoint keeps the first sample after a clear from joining a
    // point that is no longer shown.
    for (int i = 0; i < m_legend->Count(); ++i)
        if (TCplMonVar* e = Entry(i)) e->PreviousPoint = 0;
    ClearStrip(0, m_plot.width());
    ImgPlot->update();
}

// The scale depends on the image height, so it is recomputed whenever RebuildPlot resizes the
// image.
void TFormMonitorVarGr::ComputeScale() { m_scale = TMonVarScale::Compute(YMin, YMax, m_plot.height()); }

void TFormMonitorVarGr::RebuildPlot() {
    const QFontMetrics fm(MonVarRulerFont());
    // Ruler width fits the wider of the YMax and YMin labels in one-decimal form, plus 12 px for
    // the tick mark and its gap.
    m_rulerWidth = std::max(fm.horizontalAdvance(MonVarFixed1(YMax)), fm.horizontalAdvance(MonVarFixed1(YMin))) + 12;
    ImgRullerLeft->setFixedWidth(m_rulerWidth);
    ImgRullerRight->setFixedWidth(m_rulerWidth);
    const QSize size(std::max(ImgPlot->width(), 1), std::max(ImgPlot->height(), 1));
    // The image is recreated only when the view's size changed. It is cleared either way.
    if (m_plot.size() != size) m_plot = QImage(size, QImage::Format_RGB32);
    ClearPlot();
    ComputeScale();
    ImgRullerLeft->update();
    ImgRullerRight->update();
}

void TFormMonitorVarGr::PlotResized() {
    // Called on every resize of the plot view. Columns no longer match history positions, so
    // cursor mode ends. A paused live window redraws its history, replay reads again from its
    // first line to fill the new width, and a running live window starts empty.
    if (m_cursorMode) SetCursorMode(false);
    RebuildPlot();
    if (IsLive() && m_paused)
        RedrawFromHistory();
    else if (m_mode == gmReplay && m_firstLine > 0)
        ReadFromLine(m_firstLine);
}

void TFormMonitorVarGr::RedrawFromHistory() {
    ClearPlot();
    if (m_history.empty()) return;
    const std::int64_t current = m_sampleNumber;
    // Records are drawn with their own sample numbers and tick phase, so ticks and labels match
    // the first drawing. The current number and entry values are restored afterwards.
    ResetTick(m_history.front().Sample);
    std::vector<TCplVarValue> saved;
    for (int i = 0; i < m_legend->Count(); ++i) saved.push_back(Entry(i)->Value);
    for (const Record& r : m_history) {
        m_sampleNumber = r.Sample;
        for (int i = 0; i < m_legend->Count() && i < int(r.Values.size()); ++i) {
            Entry(i)->Value = r.Values[std::size_t(i)];
            // The last date and time are left as the newest record's, which the time labels then
            // show.
            if (r.Values[std::size_t(i)].DataType == dtDate) m_lastDate = r.Values[std::size_t(i)].Real;
            if (r.Values[std::size_t(i)].DataType == dtTime) m_lastTime = r.Values[std::size_t(i)].Real;
        }
        DrawSample(std::vector<bool>(std::size_t(m_legend->Count()), false));
    }
    m_sampleNumber = current;
    for (int i = 0; i < m_legend->Count(); ++i) Entry(i)->Value = saved[std::size_t(i)];
    m_legend->Refresh();
}

void TFormMonitorVarGr::ShowRecordInLegend(int record) {
    // Out-of-range indexes are ignored. The record's values stay in the entries until the next
    // sample or record overwrites them.
    if (record < 0 || record >= int(m_history.size())) return;
    const Record& r = m_history[std::size_t(record)];
    for (int i = 0; i < m_legend->Count() && i < int(r.Values.size()); ++i) Entry(i)->Value = r.Values[std::size_t(i)];
    m_legend->Refresh();
}

void TFormMonitorVarGr::ShowNewestInLegend() {
    if (!m_history.empty()) ShowRecordInLegend(int(m_history.size()) - 1);
}

void TFormMonitorVarGr::UpdateCaption() {
    QString caption = kCaption;
    // Stopped windows are always paused, so they show " - INTERROMPIDO". Other paused windows show
    // " - EM PAUSA".
    if (m_paused) caption += m_mode == gmStopped ? QStringLiteral(" - INTERROMPIDO") : QStringLiteral(" - EM PAUSA");
    setWindowTitle(caption);
}

void TFormMonitorVarGr::UpdateDiskImage() {
    // The indicator shows only in record mode, red while recording is on. The ImageIndex property
    // mirrors it as 0 or 1.
    ImgDisquete->setVisible(m_mode == gmRecord);
    ImgDisquete->setPixmap(DiskImage(m_recording));
    ImgDisquete->setProperty("ImageIndex", m_recording ? 1 : 0);
}

void TFormMonitorVarGr::SetMode(std::uint8_t mode, const QString& fileName) {
    // Throws before any state changes when a file mode has no file name.
    if ((mode == gmReplay || mode == gmRecord) && fileName.isEmpty())
        throw EZkError(QStringLiteral("Modo de aquisição de dados exige arquivo."));
    // The previous file is released before another one is opened.
    m_file.reset();
    m_mode = mode;
    m_fileName = fileName;
    if (mode == gmReplay || mode == gmRecord) {
        try {
            m_file = std::make_unique<TTextBiDirFile>(
                fileName, false, mode == gmReplay ? TTextBiDirFile::modeRead : TTextBiDirFile::modeWrite);
        } catch (const EZkError& e) {
            qCWarning(lcOnline) << "graphic monitor: cannot open" << fileName << e.message();
            ShowError(QStringLiteral("Não foi possível abrir o arquivo de aquisição indicado.\r\n\"") + fileName +
                      QLatin1Char('"'));
        }
    }
    m_firstLine = 0;
    m_lastLineRead = 0;
    m_linesShown = 0;
    // Record mode starts with recording switched on.
    m_recording = mode == gmRecord;
    UpdateDiskImage();
    // A running mode restarts the sample count and the interval timer. Stopping pauses instead,
    // and SetPaused refuses to resume a stopped window.
    if (mode != gmStopped) {
        m_sampleNumber = 0;
        m_lastSampleTick = SystemClockInUse().tickCount();
    } else {
        SetPaused(true);
    }
    UpdateCaption();
    emit StateChanged();
}

void TFormMonitorVarGr::SetPaused(bool paused) {
    if (m_mode == gmStopped && !paused) return;
    // Resuming ends cursor mode and puts the newest values back in the legend.
    if (!paused && m_cursorMode) {
        m_cursorMode = false;
        m_cursor.reset();
        ShowNewestInLegend();
    }
    const bool changed = paused != m_paused;
    m_paused = paused;
    UpdateCaption();
    if (!changed) return;
    emit StateChanged();
    // Pausing a live window redraws the strip from the history, so record k's column ends at x =
    // (k+1)·kStep, the position CursorMoved maps back to k. Resuming replay reads again from the
    // first line shown.
    if (paused && IsLive())
        RedrawFromHistory();
    else if (!paused && m_mode == gmReplay)
        ReadFromLine(m_firstLine);
}

void TFormMonitorVarGr::SetRecording(bool on) {
    // Only in record mode. It switches writing on or off while the file stays open.
    if (m_mode != gmRecord) return;
    m_recording = on;
    UpdateDiskImage();
    emit StateChanged();
}

void TFormMonitorVarGr::SetCursorMode(bool on) {
    if (on == m_cursorMode) return;
    if (on) {
        SetPaused(true);
        m_cursorMode = true;
        // Tracking delivers moves without a pressed button, so the cross-hair follows the mouse.
        ImgPlot->setMouseTracking(true);
        ImgPlot->setCursor(Qt::CrossCursor);
        emit StateChanged();
        return;
    }
    m_cursorMode = false;
    m_cursor.reset();
    ImgPlot->unsetCursor();
    // The repaint erases the cross-hair, and the legend returns to the newest record.
    ShowNewestInLegend();
    ImgPlot->update();
    emit StateChanged();
}

void TFormMonitorVarGr::CursorMoved(int x, int y) {
    if (!m_cursorMode) return;
    const int top = TMonVarScale::kBand, bottom = BandBottom();
    // The cross-hair is kept inside the image width and the plot band, even when the band has no
    // height.
    m_cursor = QPoint(std::clamp(x, 0, m_plot.width() - 1), std::clamp(y, top, std::max(top, bottom - 1)));
    // An x from (k+1)·kStep − 2 up to two pixels before the next column's end selects record k.
    // Anything left of kStep − 2 gives −1, which ShowRecordInLegend ignores.
    ShowRecordInLegend((m_cursor->x() + 2) / kStep - 1);
    ImgPlot->update();
}

void TFormMonitorVarGr::ReadFromLine(int line) {
    if (m_mode != gmReplay || m_paused || !m_file) return;
    try {
        // A negative line starts replay only while nothing has been read yet. Otherwise the call
        // changes nothing.
        if (line < 0 && m_file->CurrentLine() != 0) return;
        line = std::max(line, 1);
        QString text;
        // A line past the end gives no text, and the plot is left as it was.
        if (!m_file->ReadLine(line, text)) return;
        m_firstLine = line;
        // The first line plots as sample `line`, so the rulers count the file's lines.
        m_sampleNumber = line - 1;
        m_history.clear();
        ClearPlot();
        ResetTick(line);
        ImgRullerLeft->update();
        ImgRullerRight->update();
        TakeReplaySample(text);
        int shown = 1;
        // Reads until the next step would shift the image. The loop also stops when a read fails
        // or the line number does not advance, so it cannot loop forever.
        while (!m_file->AtEnd() && m_x + kStep < m_plot.width()) {
            const int before = m_file->CurrentLine();
            if (!m_file->ReadNext(false, text) || m_file->CurrentLine() == before) break;
            TakeReplaySample(text);
            ++shown;
        }
        // These two values drive paging. Page up goes back by the lines shown, and page down
        // starts at the last line read.
        m_linesShown = shown;
        m_lastLineRead = m_file->CurrentLine();
    } catch (const EZkError& e) {
        qCWarning(lcOnline) << "graphic monitor: replay of" << m_fileName << "failed:" << e.message();
        ShowError(QStringLiteral("Erro ao tentar ler linha de dados do arquivo: \r\n\"") + m_fileName +
                  QStringLiteral("\"\r\nLinha: ") + QString::number(std::max(line, 1)));
        // After a read error the window pauses, which blocks stepping until it is resumed.
        SetPaused(true);
    }
}

void TFormMonitorVarGr::ReplayLineUp() {
    if (m_mode != gmReplay || m_paused || m_firstLine <= 1) return;
    ReadFromLine(m_firstLine - 1);
}

void TFormMonitorVarGr::ReplayLineDown() {
    if (m_mode != gmReplay || m_paused) return;
    ReadFromLine(m_firstLine + 1); // past the end the file gives no line and nothing changes
}

void TFormMonitorVarGr::ReplayPageUp() {
    if (m_mode != gmReplay || m_paused) return;
    ReadFromLine(std::max(m_firstLine - m_linesShown, 0));
}

void TFormMonitorVarGr::ReplayPageDown() {
    if (m_mode != gmReplay || m_paused) return;
    // The last line read becomes the first line of the next page, so one line stays in view.
    ReadFromLine(m_lastLineRead);
}

void TFormMonitorVarGr::ReplaceLegend(const std::vector<const TCplMonVar*>& entries) {
    // Cursor mode shows history records by legend position, so it ends before the entries change.
    // The history and the last date and time are then dropped as they belong to the old entries.
    if (m_cursorMode) SetCursorMode(false);
    m_legend->ClearElements();
    for (const TCplMonVar* e : entries) {
        auto copy = e->Clone();
        // A copy starts with no previous point, so its first sample draws no segment.
        copy->PreviousPoint = 0;
        m_legend->AddElement(std::move(copy));
    }
    m_history.clear();
    m_lastDate.reset();
    m_lastTime.reset();
}

// ---- plot view and rulers ----

TMonVarPlotView::TMonVarPlotView(TFormMonitorVarGr* owner) : m_owner(owner) {
    setObjectName(QStringLiteral("ImgPlot"));
    // The image is drawn at the view's size over the whole view, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(100, 120);
}

void TMonVarPlotView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_owner->m_plot);
    if (const auto c = CrossHair()) {
        // An inverted cross-hair: 2 pixels wide over the plot's height and across the band.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(c->x() - 1, 0, 2, height()), Qt::white);
        p.fillRect(QRect(0, c->y() - 1, width(), 2), Qt::white);
    }
}

void TMonVarPlotView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Every size change rebuilds the image and scale through the owner.
    m_owner->PlotResized();
}

void TMonVarPlotView::mouseMoveEvent(QMouseEvent* e) {
    // The image is drawn at 0,0, so view coordinates are image coordinates.
    m_owner->CursorMoved(int(e->position().x()), int(e->position().y()));
    QWidget::mouseMoveEvent(e);
}

TMonVarRuler::TMonVarRuler(TFormMonitorVarGr* owner, bool right) : m_owner(owner), m_right(right) {
    setObjectName(right ? QStringLiteral("ImgRullerRight") : QStringLiteral("ImgRullerLeft"));
    // A starting width that RebuildPlot replaces with one measured from the axis labels.
    setFixedWidth(40);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TMonVarRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_owner->ButtonFace());
    const TMonVarScale& s = m_owner->m_scale;
    const int h = m_owner->m_plot.height();
    p.setFont(MonVarRulerFont());
    p.setPen(palette().color(QPalette::ButtonText));
    const QFontMetrics fm(p.font());
    const int w = width();
    for (int i = 0; i <= s.Lines; ++i) {
        // Uses the image height and the same 45-px base as the grid in PlotStep, so each label
        // faces its grid line.
        const int y = h - 45 - i * s.Spacing;
        const QString text = s.LabelText(i);
        const QRect box(0, y - fm.height() / 2, w, fm.height());
        if (m_right) {
            p.drawLine(w - 2, y, w - 8, y);
            p.drawText(box.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        } else {
            p.drawLine(2, y, 8, y);
            p.drawText(box.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
}

TFormMonitorVarGr* NewGraphicMonitor(QMdiArea* area, TCplMonitorSource* source) {
    auto* w = new TFormMonitorVarGr(source);
    if (area) {
        QMdiSubWindow* sub = area->addSubWindow(w);
        // The MDI frame is deleted on close together with the window inside it.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    } else {
        // Without an area, the window opens top-level. Either way it joins the source only after
        // its properties dialog is accepted.
        w->show();
    }
    return w;
}
