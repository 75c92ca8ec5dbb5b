#pragma once

// One page shown on its own in a plain window: the page editor on the page read from a file.

#include <QString>
#include <QWidget>

class TEditPage;

class TPageViewWindow : public QWidget {
    Q_OBJECT

public:
    explicit TPageViewWindow(QWidget* owner = nullptr);

    // Loads the page (the reader shows its own message on failure).
    bool Open(const QString& fileName, int zoom, bool dots);
    TEditPage* Editor() const { return m_editor; }

private:
    TEditPage* m_editor;
};

// "-vpage <file>" with "-zoom <n>" (10 when absent or not a number) and "-dots": shows the page
// and runs the event loop; 1 when the page cannot be read.
int RunPageView();
