#pragma once

// A scroll box that flows its children in rows, left to right; a divider (TFlowScBoxDivider)
// always starts a row of its own, as wide as the box.

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class TFlowScBoxDivider : public QWidget {
    Q_OBJECT
public:
    explicit TFlowScBoxDivider(QWidget* parent = nullptr, const QString& caption = QString());
    QString Caption;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TFlowScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TFlowScrollBox(QWidget* parent = nullptr);

    // Total height of the flowed rows.
    int FlowHeight = 0;
    // The largest right edge of a non-divider child seen so far; it only grows.
    int FlowWidth = 0;

    // Appends a child (it becomes a child of the box's content) and rearranges.
    void AddControl(QWidget* child);
    void RemoveControl(QWidget* child);
    const QList<QWidget*>& Controls() const { return m_children; }
    void ArrangeControls();
    int ClientWidth() const { return viewport()->width(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_content;
    QList<QWidget*> m_children;
};
