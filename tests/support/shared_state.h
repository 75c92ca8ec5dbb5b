#pragma once

// Guards for the state a widget test shares with the tests after it in the same process: each
// takes the state as it finds it and puts it back when it goes.

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

// The global mouse pointer (QCursor::setPos, and QTest::mouseMove with no button held).
class ScopedPointerPos {
public:
    ScopedPointerPos() : m_pos(QCursor::pos()) {}
    ~ScopedPointerPos() { QCursor::setPos(m_pos); }
    ScopedPointerPos(const ScopedPointerPos&) = delete;
    ScopedPointerPos& operator=(const ScopedPointerPos&) = delete;

private:
    QPoint m_pos;
};

// The system clipboard, every format it held.
class ScopedClipboard {
public:
    ScopedClipboard() {
        if (const QMimeData* now = QGuiApplication::clipboard()->mimeData()) {
            m_saved = std::make_unique<QMimeData>();
            for (const QString& format : now->formats()) m_saved->setData(format, now->data(format));
        }
    }
    ~ScopedClipboard() {
        if (m_saved && !m_saved->formats().isEmpty())
            QGuiApplication::clipboard()->setMimeData(m_saved.release());
        else
            QGuiApplication::clipboard()->clear();
    }
    ScopedClipboard(const ScopedClipboard&) = delete;
    ScopedClipboard& operator=(const ScopedClipboard&) = delete;

private:
    std::unique_ptr<QMimeData> m_saved;
};

// The active window and the widget with the keyboard focus.
class ScopedFocus {
public:
    ScopedFocus() : m_window(QApplication::activeWindow()), m_focus(QApplication::focusWidget()) {}
    ~ScopedFocus() {
        QApplication::setActiveWindow(m_window);
        if (m_focus) m_focus->setFocus(Qt::OtherFocusReason);
    }
    ScopedFocus(const ScopedFocus&) = delete;
    ScopedFocus& operator=(const ScopedFocus&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

// A file's bytes, or its absence, put back when the guard goes.
class ScopedFileBytes {
public:
    explicit ScopedFileBytes(QString path) : m_path(std::move(path)) {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly)) m_saved = file.readAll();
    }
    ~ScopedFileBytes() {
        if (!m_saved) {
            QFile::remove(m_path);
            return;
        }
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(*m_saved);
    }
    ScopedFileBytes(const ScopedFileBytes&) = delete;
    ScopedFileBytes& operator=(const ScopedFileBytes&) = delete;

private:
    QString m_path;
    std::optional<QByteArray> m_saved;
};

// The toolkit's own settings file (QtProject.conf in the user's configuration folder), where a
// file dialog keeps the folder and the view it was left on for the next one.
class ScopedToolkitSettings : public ScopedFileBytes {
public:
    ScopedToolkitSettings()
        : ScopedFileBytes(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QStringLiteral("/QtProject.conf")) {}
};
