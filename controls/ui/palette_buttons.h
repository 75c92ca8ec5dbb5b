#pragma once

// The palette's button box: a scroll box of 40 x 40 flat buttons, one per library block
// (TButtonSBox), or of macro buttons as wide as the box (TButtonMacroBox) under group headers
// (TButtonGroupBox). A box holds either block buttons or macro buttons, never both.

#include "model/base/color.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

class TBtnSBox;
class TZkBlock;

// One flat button standing for one library block (Entry, not owned).
class TButtonSBox : public QWidget {
    Q_OBJECT
public:
    // Drawing states.
    enum : int { StateUp = 0, StateDisabled = 1, StatePressed = 2, StateDown = 3 };

    TButtonSBox(TBtnSBox* box, TZkBlock* entry);

    TZkBlock* Entry = nullptr;
    bool AllowAllUp = false;
    bool Transparent = true;
    bool Flat = false;

    bool Down() const { return m_down; }
    // A held-down button comes up only while AllowAllUp is true.
    void SetDown(bool value);
    int Margin() const { return m_margin; }
    // -1 centres the image; values below -1 are ignored.
    void SetMargin(int value);
    int State() const { return m_state; }
    bool MouseIn() const { return m_mouseIn; }
    bool Dragging() const { return m_dragging; }

    // "short|long": the short part is the tool tip, the long part the status tip.
    QString Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    QString ShortHint() const { return m_hint.section(QLatin1Char('|'), 0, 0); }

    virtual bool IsMacro() const { return false; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The edge and face shared with macro buttons; returns the rectangle left inside.
    QRect PaintFrame(class QPainter& painter);
    void SyncEnabledState();

    QPointer<TBtnSBox> m_box;

private:
    bool m_down = false;
    int m_margin = -1;
    int m_state = StateUp;
    bool m_mouseIn = false;
    bool m_dragging = false;
    QString m_hint;
    QImage m_face;
};

// One macro: a coloured "M" square and the macro's name beside it.
class TButtonMacroBox : public TButtonSBox {
    Q_OBJECT
public:
    explicit TButtonMacroBox(TBtnSBox* box);

    QString FileName;
    TColor MacroColor = clSilver;
    QString Description;
    QString Group;

    bool IsMacro() const override { return true; }
    // The colour of the "M": ekText on a light square, ekTextOnDark on a dark one.
    TColor LetterColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A group header row, 16 pixels high, above the macros of one group.
class TButtonGroupBox : public QWidget {
    Q_OBJECT
public:
    TButtonGroupBox(QWidget* parent, const QString& caption);
    QString Caption;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TBtnSBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TBtnSBox(QWidget* parent = nullptr);

    int ButtonHeight = 40;
    int ButtonWidth = 40;

    // Fired on a left press of a button that is not held down (Entry is null for macros).
    std::function<void(TButtonSBox*, TZkBlock*)> OnButtonDown;
    // Fired when a button comes under attention (the mouse enters it or presses it).
    std::function<void(TButtonSBox*, TZkBlock*)> OnShowDescription;

    // Adds a button without rearranging.
    TButtonSBox* AddButton(TZkBlock* entry, bool isMacro);
    // Takes the button out of the box; the caller frees it.
    void RemoveButton(TButtonSBox* button);
    void ArrangeButtons();
    // Case-insensitive in the user's locale; null when none.
    TButtonSBox* FindComponentButton(const QString& name) const;
    TButtonMacroBox* FindMacroButton(const QString& fileName) const;

    // The buttons and headers in child order.
    const QList<QWidget*>& Items() const { return m_items; }
    QList<TButtonSBox*> Buttons() const;
    int ClientWidth() const;
    QWidget* Content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TButtonSBox;
    QWidget* m_content;
    QList<QWidget*> m_items;
};

// The face of Block drawn to fit Size (for blocks without an icon).
QImage BlockFaceImage(TZkBlock* block, QSize size);

// Case-insensitive comparison in the user's locale.
int LocaleCompareText(const QString& a, const QString& b);
