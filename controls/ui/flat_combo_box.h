#pragma once

// A flat combo box: a thin border that shows while the mouse is over it or it has the focus,
// a flat arrow strip on the right, a drop-down list that may be wider than the box and scroll
// sideways, and a tool tip with the whole text when the text does not fit.

#include <QComboBox>

#include <functional>

class TCustomEnhComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCustomEnhComboBox(QWidget* parent = nullptr);

    bool Flat() const { return m_flat; }
    void SetFlat(bool value);
    bool AlwaysShowBorder() const { return m_alwaysShowBorder; }
    void SetAlwaysShowBorder(bool value);
    bool ShowBorderWhenInactive = false;
    // With it, entering the box sets the tool tip to the item text when the text is elided.
    bool Tooltip = false;

    // The list's minimum width; reading it back gives at least the box's width.
    int DropDownWidth() const;
    void SetDropDownWidth(int width);
    // The scrollable width of the list.
    int HorizontalExtent() const { return m_horizontalExtent; }
    void SetHorizontalExtent(int extent);
    // Kept for the settings; the desktop has no extended keyboard interface to switch.
    bool ExtendedInterface() const { return m_extendedInterface; }
    void SetExtendedInterface(bool value) { m_extendedInterface = value; }

    // Width of the arrow strip: the scroll bar width + 1.
    int ButtonWidth() const { return m_buttonWidth; }
    bool ArrowPressed() const { return m_buttonFlags & 1; }
    bool MouseIn() const { return m_mouseIn; }
    bool BorderActive() const;

    std::function<void(TCustomEnhComboBox*)> OnCloseUp;

    void hidePopup() override;

signals:
    void closedUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyExtent();

    QPalette m_savedPalette;
    bool m_savedValid = false;
    int m_buttonWidth;
    int m_buttonFlags = 0;
    bool m_alwaysShowBorder = false;
    int m_dropDownWidth = 0;
    bool m_extendedInterface = false;
    int m_horizontalExtent = 0;
    bool m_flat = true;
    bool m_mouseIn = false;
};

class TEnhComboBox : public TCustomEnhComboBox {
    Q_OBJECT
public:
    using TCustomEnhComboBox::TCustomEnhComboBox;
};
