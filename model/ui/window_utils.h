#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>

class QToolBar;
class QWidget;

// A tool bar's tag (row in bits 8-15, position in bits 0-7) is kept in its "tag" property.
int ToolBarTag(const QToolBar* bar);
void SetToolBarTag(QToolBar* bar, int tag);

// Sets the bar's width to the sum of its buttons' widths + 2 (plus the bar's own frame and spacing).
void FitToolBarWidth(QToolBar* bar);
// Lays the host's tool bars out in rows and positions taken from their tags, one pixel apart.
void ArrangeToolBars(QWidget* host);

// The first child window whose content is a T (or derives from it), nullptr when none.
template <typename T>
T* FindMDIChild(QMdiArea* frame) {
    if (!frame) return nullptr;
    for (QMdiSubWindow* sub : frame->subWindowList())
        if (T* w = qobject_cast<T*>(sub->widget())) return w;
    return nullptr;
}

class QRect;

// The window a box or dialog opens over: the active window unless a modal window blocks it,
// else the modal window on top; without either, the program's visible main window (nullptr
// when there is none). A box made with it as parent stays above it and takes the input even
// while a modal window is up.
QWidget* DialogOwner();

// The frame `frame` moved (and shrunk where it is larger) so that it lies inside `available`.
QRect FitInside(const QRect& frame, const QRect& available);

// Places a tool window (before it shows, or where it stands): a window never placed comes up
// centred over the window it belongs to, one placed keeps its place; either way its whole
// frame ends inside `available`, by default the available area of the screen it is on (of its
// owner's screen while it has no place yet).
void PlaceToolWindow(QWidget* window);
void PlaceToolWindow(QWidget* window, const QRect& available);

// Keeps a restored window's whole frame inside `available`, by default the available area of the
// screen its frame lies on (of the window's own screen when it lies on none): moved, and shrunk
// where it is larger; a window that fits keeps its bounds. A maximized or full-screen window is
// left as it is. Before the window system framed the window, its client area is what fits.
void FitWindowOnScreen(QWidget* window);
void FitWindowOnScreen(QWidget* window, const QRect& available);
// The same at once and again when the window is first exposed: by then the window system has
// framed it, so the whole frame, title bar included, is what fits. For a window being shown.
void FitWindowOnScreenWhenFramed(QWidget* window);
