/*
 * Implements the palette's scrolling box of buttons. TBtnSBox keeps a content widget inside the
 * scroll area; AddButton parents new buttons to it and records them in m_items, and
 * ArrangeButtons, which runs on every resize, deletes the old group headers, sorts the macro
 * buttons, inserts fresh headers and flows every item left to right in rows. Each button first
 * paints a frame through PaintFrame, then either the block's icon, a face rendered from the block,
 * or, for macros, a coloured "M" and the hint text. Presses and hovers are reported through the
 * box's callbacks, which are skipped once the box is gone because m_box is a QPointer.
 */
#include "controls/ui/palette_buttons.h"

#include "model/diagram/block.h"
#include "model/diagram/canvas.h"
#include "model/diagram/element_colors.h"

#include <QCollator>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <qdrawutil.h>

#include <algorithm>

// QCollator without a locale uses the system's default locale; the result is negative, zero or
// positive, as with strcmp.
int LocaleCompareText(const QString& a, const QString& b) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a, b);
}

// --- TButtonSBox ----------------------------------------------------------------------------

TButtonSBox::TButtonSBox(TBtnSBox* box, TZkBlock* entry) : QWidget(box ? box->Content() : nullptr), m_box(box) {
    Entry = entry;
    resize(40, 40);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

void TButtonSBox::SetDown(bool value) {
    // Setting the current value does nothing; lifting a held-down button is refused unless
    // AllowAllUp is set.
    if (value == m_down) return;
    if (!value && !AllowAllUp) return;
    m_down = value;
    m_state = value ? StateDown : StateUp;
    update();
}

void TButtonSBox::SetMargin(int value) {
    if (value < -1 || value == m_margin) return;
    m_margin = value;
    update();
}

void TButtonSBox::SetHint(const QString& hint) {
    m_hint = hint;
    setToolTip(ShortHint());
    // With "a|b|c", section(…, 1) keeps everything from the first field on, so the status tip is
    // "b|c"; without a "|" the whole hint serves as both tips.
    setStatusTip(hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint);
}

// Disabled always wins while the widget is disabled and cancels any drag; once re-enabled the
// state goes back to Down or Up according to m_down.
void TButtonSBox::SyncEnabledState() {
    if (!isEnabled()) {
        m_state = StateDisabled;
        m_dragging = false;
    } else if (m_state == StateDisabled) {
        m_state = m_down ? StateDown : StateUp;
    }
}

QRect TButtonSBox::PaintFrame(QPainter& painter) {
    // Synced here as well, so a paint that arrives before the EnabledChange event still draws the
    // right state.
    SyncEnabledState();
    QRect r = rect();
    const QPalette& pal = palette();
    const bool pressed = m_state == StatePressed || m_state == StateDown;
    // A flat button shows an edge only while pressed, held or hovered and costs one pixel on each
    // side; a raised button always draws the two-pixel button edge.
    if (Flat) {
        if (pressed || (m_mouseIn && m_state != StateDisabled)) {
            // Sunken outer edge when pressed or held, raised inner edge otherwise.
            qDrawShadePanel(&painter, r, pal, pressed, 1, Transparent ? nullptr : &pal.brush(QPalette::Button));
        } else if (!Transparent) {
            painter.fillRect(r, pal.button());
        }
        r.adjust(1, 1, -1, -1);
    } else {
        qDrawWinButton(&painter, r, pal, pressed, &pal.brush(QPalette::Button));
        r.adjust(2, 2, -2, -2);
    }
    // A held-down button gets a dotted Light pattern over its face, except a flat one under the
    // mouse, which already shows its edge.
    if (m_state == StateDown && (!Flat || !m_mouseIn))
        painter.fillRect(r, QBrush(pal.color(QPalette::Light), Qt::Dense4Pattern));
    return r;
}

// The zoom is the largest whole scale at which the block fits both ways, at least 1: a 10 x 8
// block in 34 x 34 gets min(3, 4) = 3 and is centred by (34 - 30) / 2 = 2 extra pixels. Sizes are
// at least 1 so the division never is by zero.
QImage BlockFaceImage(TZkBlock* block, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int w = std::max(block->Bounds.Width(), 1);
    const int h = std::max(block->Bounds.Height(), 1);
    TZkCanvas canvas;
    canvas.Zoom = std::max(1, std::min(size.width() / w, size.height() / h));
    const TPoint origin = block->Origin();
    canvas.OffsetX = -origin.X * canvas.Zoom + (size.width() - w * canvas.Zoom) / 2;
    canvas.OffsetY = -origin.Y * canvas.Zoom + (size.height() - h * canvas.Zoom) / 2;
    TZkCanvas* previous = block->GetCanvas();
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        TZkCanvasBinding binding(canvas, &painter);
        block->SetCanvas(&canvas);
        block->Paint();
    }
    block->SetCanvas(previous);
    return image;
}

void TButtonSBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFrame(painter);
    if (!Entry) return;
    // A block without an icon shows its face, drawn small.
    if (Entry->Icon().isNull() && m_face.isNull()) m_face = BlockFaceImage(Entry, size() - QSize(6, 6));
    const QImage& image = Entry->Icon().isNull() ? m_face : Entry->Icon();
    QPoint at =
        m_margin < 0 ? QPoint((width() - image.width()) / 2, (height() - image.height()) / 2) : QPoint(m_margin, m_margin);
    // While pressed the image moves one pixel down and right.
    if (m_state == StatePressed) at += QPoint(1, 1);
    painter.drawImage(at, image);
}

// Only a left press on an enabled button acts. A held-down button neither turns Pressed nor fires
// OnButtonDown, but every press fires OnShowDescription and starts the drag tracking that
// mouseMoveEvent and mouseReleaseEvent rely on.
void TButtonSBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (!m_down) {
        m_state = StatePressed;
        update();
        if (TBtnSBox* box = m_box; box && box->OnButtonDown) box->OnButtonDown(this, Entry);
    }
    if (TBtnSBox* box = m_box; box && box->OnShowDescription) box->OnShowDescription(this, Entry);
    m_dragging = true;
}

void TButtonSBox::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const bool inside = rect().contains(event->position().toPoint());
    // During the drag a held-down button stays Down; any other button is Pressed while the pointer
    // is inside and Up while it is outside.
    const int state = inside ? (m_down ? StateDown : StatePressed) : (m_down ? StateDown : StateUp);
    if (state != m_state) {
        m_state = state;
        update();
    }
}

void TButtonSBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Leave events are ignored while dragging, so m_mouseIn is set from the release point; clicked
    // fires only for a release inside the button.
    const bool inside = rect().contains(event->position().toPoint());
    m_dragging = false;
    m_state = m_down ? StateDown : StateUp;
    m_mouseIn = inside;
    update();
    if (inside) emit clicked();
}

// Qt delivers the second press of a double click as this event, so a button that is not held down
// treats it as an ordinary press.
void TButtonSBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_down)
        emit doubleClicked();
    else
        mousePressEvent(event);
}

void TButtonSBox::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Only flat, enabled buttons that are not being dragged take the hover look.
    if (Flat && isEnabled() && !m_dragging) {
        m_mouseIn = true;
        update();
    }
    if (TBtnSBox* box = m_box; box && box->OnShowDescription) box->OnShowDescription(this, Entry);
}

void TButtonSBox::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!m_dragging) {
        m_mouseIn = false;
        update();
    }
}

void TButtonSBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        SyncEnabledState();
        update();
    } else if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        update();
    }
}

// --- TButtonMacroBox ------------------------------------------------------------------------

TButtonMacroBox::TButtonMacroBox(TBtnSBox* box) : TButtonSBox(box, nullptr) {}

// The square's colour is judged by the mean of its channels: (100, 150, 200) averages 150, which
// counts as light and gives ekText.
TColor TButtonMacroBox::LetterColor() const {
    const QColor c = ColorToQColor(MacroColor);
    const int average = (c.red() + c.green() + c.blue()) / 3;
    return ElementColor(average >= 128 ? ekText : ekTextOnDark, false);
}

void TButtonMacroBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFrame(painter);
    const int m = Margin() < 0 ? 5 : Margin();
    const int d = State() == StatePressed ? 1 : 0;
    // With a height of 40, a margin of 5 and no press, the corners are (5, 5) and (30, 35), a
    // square 26 pixels wide and 31 high.
    QRect square(QPoint(m + d, m + d), QPoint(height() - m - 5 + d, height() - m + d));
    painter.setPen(Qt::black);
    painter.setBrush(ColorToQColor(MacroColor));
    painter.drawRoundedRect(square, 2.5, 2.5);
    QFont letterFont = font();
    letterFont.setPixelSize(12);
    painter.setFont(letterFont);
    painter.setPen(ColorToQColor(LetterColor()));
    painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("M"));
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    // The hint starts the margin plus 5 pixels to the right of the square and wraps within the
    // rest of the width.
    QRect text(QPoint(square.right() + m + 5, 0), QPoint(width() - m, height() - 1));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, Hint());
}

// --- TButtonGroupBox ------------------------------------------------------------------------

TButtonGroupBox::TButtonGroupBox(QWidget* parent, const QString& caption) : QWidget(parent), Caption(caption) {
    // Only the height is fixed; ArrangeButtons and resizeEvent set the width to the box's.
    resize(width(), 16);
}

void TButtonGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Light));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, Caption);
}

// --- TBtnSBox -------------------------------------------------------------------------------

TBtnSBox::TBtnSBox(QWidget* parent) : QScrollArea(parent), m_content(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    // The content widget is not sized by the scroll area: ArrangeButtons sizes it, and rows wrap
    // at the viewport's width, so no horizontal bar is needed.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(m_content);
}

int TBtnSBox::ClientWidth() const { return viewport()->width(); }

TButtonSBox* TBtnSBox::AddButton(TZkBlock* entry, bool isMacro) {
    TButtonSBox* button = isMacro ? new TButtonMacroBox(this) : new TButtonSBox(this, entry);
    button->Entry = isMacro ? nullptr : entry;
    // Macro buttons span the viewport, but are never narrower than ButtonWidth.
    button->resize(isMacro ? std::max(ClientWidth(), ButtonWidth) : ButtonWidth, ButtonHeight);
    button->Flat = true;
    button->show();
    m_items.append(button);
    return button;
}

void TBtnSBox::RemoveButton(TButtonSBox* button) {
    // A button that is not in the list is left alone; a removed one is hidden and unparented but
    // not deleted.
    if (!m_items.removeOne(button)) return;
    button->hide();
    button->setParent(nullptr);
}

QList<TButtonSBox*> TBtnSBox::Buttons() const {
    QList<TButtonSBox*> buttons;
    for (QWidget* item : m_items)
        if (auto* button = qobject_cast<TButtonSBox*>(item)) buttons.append(button);
    return buttons;
}

void TBtnSBox::ArrangeButtons() {
    // 1. Drop the old headers.
    bool grouped = false;
    QList<QWidget*> work;
    for (QWidget* item : std::as_const(m_items)) {
        // Headers are always rebuilt, so the old ones are deleted; finding one, or any macro
        // button, marks the box as grouped.
        if (qobject_cast<TButtonGroupBox*>(item)) {
            grouped = true;
            delete item;
            continue;
        }
        if (auto* button = qobject_cast<TButtonSBox*>(item); button && button->IsMacro()) grouped = true;
        work.append(item);
    }

    // 3. Macro buttons are sorted by group, then by name; only they are sorted (a stable sort
    //    over the macro entries alone, so other entries never move).
    if (grouped) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QList<int> places;
        QList<TButtonMacroBox*> macros;
        // Only the slots holding macros are refilled, in sorted order. With [A (group g2), B
        // (block), C (group g1)], slots 0 and 2 receive [C, A], giving [C, B, A].
        for (int i = 0; i < work.size(); ++i)
            if (auto* macro = qobject_cast<TButtonMacroBox*>(work[i])) {
                places.append(i);
                macros.append(macro);
            }
        std::stable_sort(macros.begin(), macros.end(), [&](TButtonMacroBox* a, TButtonMacroBox* b) {
            const int byGroup = collator.compare(a->Group, b->Group);
            if (byGroup != 0) return byGroup < 0;
            return collator.compare(a->Hint(), b->Hint()) < 0;
        });
        for (int i = 0; i < places.size(); ++i) work[places[i]] = macros[i];

        QString current;
        for (int i = 0; i < work.size(); ++i) {
            auto* macro = qobject_cast<TButtonMacroBox*>(work[i]);
            // A header goes before the first macro of each non-empty group; groups are compared
            // without case, so "Io" and "IO" share one. The ++i steps past the macro the insert
            // pushed forward.
            if (!macro || macro->Group.isEmpty() || collator.compare(macro->Group, current) == 0) continue;
            current = macro->Group;
            auto* header = new TButtonGroupBox(m_content, current);
            header->resize(ClientWidth(), 16);
            header->show();
            work.insert(i, header);
            ++i;
        }
    }
    m_items = work;

    // 4. Flow the entries in rows.
    const int client = ClientWidth();
    int x = 0;
    int y = 0;
    int bottom = 0;
    QWidget* previous = nullptr;
    for (QWidget* item : std::as_const(m_items)) {
        // An item that would pass the client width starts a new row, which sits below the previous
        // item by that item's height rather than the tallest in the row. With a 100-pixel client,
        // three 40-pixel buttons land at x = 0 and 40, then at (0, 40).
        if (x + item->width() > client) {
            x = 0;
            y += previous ? previous->height() : ButtonHeight;
        }
        item->move(x, y);
        x += item->width();
        bottom = std::max(bottom, y + item->height());
        previous = item;
    }
    // The content is at least 1 x 1 even when the box is empty.
    m_content->resize(std::max(client, 1), std::max(bottom, 1));
}

TButtonSBox* TBtnSBox::FindComponentButton(const QString& name) const {
    for (TButtonSBox* button : Buttons())
        if (button->Entry && LocaleCompareText(button->Entry->Name, name) == 0) return button;
    return nullptr;
}

TButtonMacroBox* TBtnSBox::FindMacroButton(const QString& fileName) const {
    for (TButtonSBox* button : Buttons())
        if (auto* macro = qobject_cast<TButtonMacroBox*>(button); macro && LocaleCompareText(macro->FileName, fileName) == 0)
            return macro;
    return nullptr;
}

void TBtnSBox::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const int width = std::max(ClientWidth(), ButtonWidth);
    for (QWidget* item : std::as_const(m_items)) {
        auto* button = qobject_cast<TButtonSBox*>(item);
        // Headers and macro buttons are stretched to the new width before the rows are reflowed,
        // so the wrapping uses their new sizes.
        if (qobject_cast<TButtonGroupBox*>(item) || (button && button->IsMacro())) item->resize(width, item->height());
    }
    ArrangeButtons();
}
