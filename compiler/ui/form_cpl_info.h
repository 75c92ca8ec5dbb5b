#pragma once

// The busy window shown while a long pre-compile or compile step runs: the step's text and a
// turning clock. At most one exists; it is made on first use and freed by whoever ends the step.

#include "compiler/precompiler.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QMovie;

class TFormCplInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFormCplInfo(QWidget* parent = nullptr);
    ~TFormCplInfo() override;

    // Repaints at most every 200 ms, at once (no message processing in between).
    void RefreshThrottled();

    QLabel* Label1;
    QLabel* Label2;
    QWidget* pnIcon;
    QLabel* Image1;
    QLabel* Animate1;
    QMovie* Movie() const { return m_movie; }
    int RepaintCount() const { return m_repaints; }

private:
    void FormCreate();
    QMovie* m_movie = nullptr;
    std::uint32_t m_lastRepaint = 0;
    int m_repaints = 0;
};

// Whether the preference that shows the compilation window is on; the main window installs it
// from its configuration. Without one the window is not shown.
void SetCompileInfoEnabled(std::function<bool()> enabled);
// The window that busy windows belong to (the main window); nullptr for none.
void SetCompileInfoOwner(QWidget* owner);

// Shows the busy window with Text when the preference allows; makes it when there is none.
void ShowCompileInfo(const QString& text);
// The busy window, nullptr when none exists.
TFormCplInfo* CompileInfoWindow();
// Ends the long step: frees the busy window.
void FreeCompileInfo();

// The pre-compiler's progress through the busy window.
class TCompileInfoProgress final : public IPreCompileProgress {
public:
    void Show(const QString& text) override { ShowCompileInfo(text); }
    void Refresh() override;
    void Close() override { FreeCompileInfo(); }
};
