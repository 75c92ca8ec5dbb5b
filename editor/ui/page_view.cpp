/*
 * Shows a single page read from a file in a top-level window, driven by command-line switches. The
 * window holds only a page editor that fills it without margins. After loading, it is sized to the
 * page within the screen.
 */
#include "editor/ui/page_view.h"

#include "editor/ui/edit_page.h"
#include "model/base/command_line.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TPageViewWindow::TPageViewWindow(QWidget* owner) : QWidget(owner), m_editor(new TEditPage(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    resize(1000, 700);
}

bool TPageViewWindow::Open(const QString& fileName, int zoom, bool dots) {
    // Zoom and dots are set before loading so the page is laid out with them from the start.
    m_editor->Controller().SetZoom(zoom);
    m_editor->SetShowDots(dots);
    if (!m_editor->Controller().LoadFromFile(fileName)) return false;
    setWindowTitle(QFileInfo(fileName).fileName());
    // As large as the page, within the screen.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // For example, a range of 800 by 600 with a 16-pixel scroll bar gives 818 by 618. That is then
    // cut to the screen's free area less 40 by 60 and raised to at least 480 by 360.
    QSize size(m_editor->HorzRange() + bar + 2, m_editor->VertRange() + bar + 2);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size.expandedTo(QSize(480, 360)));
    return true;
}

int RunPageView() {
    QString fileName;
    GetSwitchValue(QStringLiteral("-vpage"), fileName);
    QString zoomText;
    GetSwitchValue(QStringLiteral("-zoom"), zoomText);
    bool ok = false;
    int zoom = zoomText.toInt(&ok);
    // A value outside 2 to 25 is also replaced by 10.
    if (!ok || zoom < 2 || zoom > 25) zoom = 10;
    TPageViewWindow window;
    if (!window.Open(fileName, zoom, HasSwitch(QStringLiteral("-dots")))) return 1;
    window.show();
    return QApplication::exec();
}
