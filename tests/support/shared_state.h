#pragma once

// Guards for the state a widget test shares with the tests after it in the same process: each
// takes the state as it finds it and puts it back when it goes.

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QPoint>

#include <memory>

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
