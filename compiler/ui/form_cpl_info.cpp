/*
 * Runs the single busy window of a long compile step. Function-local statics hold the preference
 * check, the owner widget and a QPointer to the window, and that pointer becomes null when the
 * window is deleted. ShowCompileInfo makes the window on demand and sets its text.
 * RefreshThrottled paints it from inside the step, and FreeCompileInfo deletes it.
 * TCompileInfoProgress forwards the pre-compiler's progress calls to these functions.
 */
#include "compiler/ui/form_cpl_info.h"

#include "compiler/logging.h"
#include "platform/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Function-local statics are built on first use rather than during static initialisation.
std::function<bool()>& EnabledProvider() {
    static std::function<bool()> provider;
    return provider;
}

QPointer<QWidget>& Owner() {
    static QPointer<QWidget> owner;
    return owner;
}

QPointer<TFormCplInfo>& Instance() {
    static QPointer<TFormCplInfo> instance;
    return instance;
}

constexpr std::uint32_t kRepaintIntervalMs = 200;

} // namespace

TFormCplInfo::TFormCplInfo(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FormCplInfo"));
    setWindowTitle(QStringLiteral("Compilação"));
    setWindowModality(Qt::NonModal);
    pnIcon = new QWidget;
    pnIcon->setObjectName(QStringLiteral("pnIcon"));
    Image1 = new QLabel(pnIcon);
    Image1->setObjectName(QStringLiteral("Image1"));
    Animate1 = new QLabel(pnIcon);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setFixedSize(32, 32);
    auto* iconRow = new QHBoxLayout(pnIcon);
    iconRow->addWidget(Image1);
    iconRow->addWidget(Animate1);

    Label1 = new QLabel(QStringLiteral("Pré-compilando"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Aguarde..."));
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(pnIcon);
    layout->addLayout(texts, 1);
    setMinimumWidth(260);
    FormCreate();
}

TFormCplInfo::~TFormCplInfo() = default;

void TFormCplInfo::FormCreate() {
    // The movie is parented to the window, so it is freed along with it.
    m_movie = new QMovie(QStringLiteral(":/animations/CLOCKAVI.gif"), QByteArray(), this);
    if (m_movie->isValid()) {
        Animate1->setMovie(m_movie);
        m_movie->start();
    } else {
        // The window works without its animation.
        qCWarning(lcCompiler) << "busy animation could not be opened:" << m_movie->lastErrorString();
    }
    // Starting the throttle clock here means the first RefreshThrottled call paints only after 200
    // ms have passed since creation.
    m_lastRepaint = SystemClockInUse().tickCount();
}

void TFormCplInfo::RefreshThrottled() {
    const std::uint32_t now = SystemClockInUse().tickCount();
    // Unsigned subtraction keeps the interval correct when the tick count wraps. A call exactly
    // 200 ms after the last paint is still skipped.
    if (now - m_lastRepaint <= kRepaintIntervalMs) return;
    // The movie advances on its own timer, which cannot run while the step holds the thread:
    // step it by hand, then paint at once.
    if (m_movie && m_movie->isValid()) m_movie->jumpToNextFrame();
    repaint();
    ++m_repaints;
    m_lastRepaint = now;
}

void SetCompileInfoEnabled(std::function<bool()> enabled) { EnabledProvider() = std::move(enabled); }

void SetCompileInfoOwner(QWidget* owner) { Owner() = owner; }

void ShowCompileInfo(const QString& text) {
    // With no provider installed, or with a provider that answers false, nothing is shown and no
    // window is made.
    if (!EnabledProvider() || !EnabledProvider()()) return;
    TFormCplInfo* window = Instance();
    if (!window) {
        // The owner is read only at creation; a later SetCompileInfoOwner does not move an
        // existing window.
        window = new TFormCplInfo(Owner());
        Instance() = window;
    }
    window->show();
    // Painting before and after the text change shows the window and its new text without waiting
    // for the event loop.
    window->repaint();
    window->Label1->setText(text);
    window->repaint();
}

TFormCplInfo* CompileInfoWindow() { return Instance(); }

// Deleting a null pointer does nothing when there is no window. The QPointer clears itself, so the
// next ShowCompileInfo makes a new window.
void FreeCompileInfo() { delete Instance().data(); }

void TCompileInfoProgress::Refresh() {
    // Does nothing when no busy window exists.
    if (TFormCplInfo* window = CompileInfoWindow()) window->RefreshThrottled();
}
