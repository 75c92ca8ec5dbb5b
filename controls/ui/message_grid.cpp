/*
 * Backs TSpecialGrid with a one-column QTableWidget that keeps no item data. GridDelegate paints
 * every cell by calling DrawItem, and the owner keeps the TSpGridItem objects in m_items, where
 * the row index is the item index. Each change to the items or to a display setting calls Refresh,
 * which resets the row count and, through UpdateRowHeights, the row heights measured from the
 * text. SelectingTable sends each change of row by mouse or key through GridSelectCell, whose
 * OnSelectItem callback can refuse it. An event filter tracks the inner grid's focus, so the
 * selection colours show only while it has the focus.
 */
#include "controls/ui/message_grid.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>

namespace {

// The inner grid: it asks its owner before moving to another row.
class SelectingTable final : public QTableWidget {
public:
    explicit SelectingTable(TSpecialGrid& owner) : QTableWidget(&owner), m_owner(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int row = rowAt(event->position().toPoint().y());
        // A press on another row asks the owner first. If it refuses, the event is swallowed, so
        // no selection change and no cellClicked. A press on the current row or below the last row
        // goes straight through.
        if (row >= 0 && row != currentRow() && !m_owner.GridSelectCell(row)) return;
        QTableWidget::mousePressEvent(event);
    }
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex target = QTableWidget::moveCursor(action, modifiers);
        // Returning the current index keeps the cursor where it is when the owner refuses.
        if (target.isValid() && target.row() != currentRow() && !m_owner.GridSelectCell(target.row())) return currentIndex();
        return target;
    }

private:
    TSpecialGrid& m_owner;
};

class GridDelegate final : public QStyledItemDelegate {
public:
    explicit GridDelegate(TSpecialGrid& owner) : QStyledItemDelegate(&owner), m_owner(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        // DrawItem does all the drawing. save and restore keep the fonts and clips it sets from
        // reaching the next cell.
        m_owner.DrawItem(*painter, index.row(), option.rect, option.state.testFlag(QStyle::State_Selected));
        painter->restore();
    }

private:
    TSpecialGrid& m_owner;
};

int ScrollBarWidth(const QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

} // namespace

void TSpGridItem::SetImageIndex(int index) {
    if (index == m_imageIndex) return;
    m_imageIndex = index;
    if (m_grid) m_grid->Refresh();
}

QString TSpGridItem::Text() const { return m_lines.join(QStringLiteral("\r\n")); }

void TSpGridItem::SetText(const QString& text) {
    QString plain = text;
    // Example: "a\r\nb" becomes "a\rb" and then ["a","b"]; "a\r" splits to ["a",""] and the
    // trailing empty line is dropped; "" stays as one empty line.
    plain.remove(u'\n');
    m_lines = plain.split(u'\r');
    if (m_lines.size() > 1 && m_lines.last().isEmpty()) m_lines.removeLast();
    // This only repaints; row heights are recomputed only when Refresh or UpdateRowHeights runs.
    if (m_grid && m_grid->m_grid) m_grid->m_grid->viewport()->update();
}

TSpecialGrid::TSpecialGrid(QWidget* parent) : QWidget(parent) {
    resize(80, 80);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_selColorBack = palette().color(QPalette::Highlight);
    m_selColorFont = palette().color(QPalette::HighlightedText);

    m_grid = new SelectingTable(*this);
    m_grid->setColumnCount(1);
    // The table keeps at least one row, so an empty grid shows one blank cell painted in the
    // background colour.
    m_grid->setRowCount(1);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setShowGrid(true);
    m_grid->setItemDelegate(new GridDelegate(*this));
    m_grid->setGeometry(rect());
    // Focus goes to the inner grid, whose FocusIn and FocusOut the event filter turns into
    // m_focused.
    setFocusProxy(m_grid);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellClicked, this, [this] { emit Click(); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { emit DblClick(); });
    UpdateRowHeights();
    Refresh();
}

TSpecialGrid::~TSpecialGrid() = default;

TSpGridItem* TSpecialGrid::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[std::size_t(index)].get();
}

// A negative or out-of-range index, Count included, appends. The text is set before the item joins
// the list.
TSpGridItem* TSpecialGrid::InsertItem(const QString& text, int index) {
    auto item = std::make_unique<TSpGridItem>(this);
    item->SetText(text);
    TSpGridItem* raw = item.get();
    if (index < 0 || index >= Count())
        m_items.push_back(std::move(item));
    else
        m_items.insert(m_items.begin() + index, std::move(item));
    Refresh();
    return raw;
}

TSpGridItem* TSpecialGrid::AddItem(const QString& text, bool atTop) { return InsertItem(text, atTop ? 0 : -1); }

void TSpecialGrid::Clear() {
    // The selection is cleared before the items are destroyed, so it never points at a freed item.
    m_selected = nullptr;
    m_items.clear();
    Refresh();
}

void TSpecialGrid::Refresh() {
    // When the grid has items but no selection, it adopts the current row, or row 0. Example: the
    // first AddItem on an empty grid has current row -1, so item 0 becomes selected and
    // OnSelectItem fires. Here the callback's refusal is ignored.
    TSpGridItem* before = m_selected;
    if (m_items.empty()) {
        m_selected = nullptr;
    } else if (!m_selected) {
        const int row = m_grid->currentRow() < 0 ? 0 : m_grid->currentRow();
        if (row < Count()) m_selected = Items(row);
    }
    if (m_selected != before && OnSelectItem) {
        bool canSelect = true;
        OnSelectItem(*this, m_selected, canSelect);
    }
    m_grid->setRowCount(std::max(1, Count()));
    UpdateRowHeights();
    m_grid->viewport()->update();
}

int TSpecialGrid::MeasureItem(const TSpGridItem& item) const {
    QString text = item.Text();
    if (text.endsWith(u'\n')) text.chop(1);
    if (text.endsWith(u'\r')) text.chop(1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (m_wordWrap && !item.Lines().isEmpty()) flags |= Qt::TextWordWrap;
    // The text is measured in a box of the text width and the cell height; the result can be
    // taller than that box. The width is at least 1.
    const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, m_textWidth), m_cellHeight), flags, text);
    return bounds.height();
}

void TSpecialGrid::UpdateRowHeights() {
    // The scroll bar width is taken off whether or not the bar shows. Example: a grid 200 wide
    // with a 16 px bar gives 183, 179 with a frame, and with 16 px images and a 4 px space the
    // text width is 159.
    int columnWidth = m_grid->width() - ScrollBarWidth(m_grid) - 1;
    if (BorderSingle()) columnWidth -= 4;
    m_grid->verticalHeader()->setDefaultSectionSize(m_cellHeight);
    m_textWidth = columnWidth;
    if (m_images) m_textWidth -= m_images->Width + m_imageSpace;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        int height = m_cellHeight;
        // Only word wrap makes rows grow, and never below the cell height. The placeholder row of
        // an empty grid keeps the cell height.
        if (m_wordWrap && row < Count()) height = std::max(m_cellHeight, MeasureItem(*Items(row)));
        m_grid->setRowHeight(row, height);
    }
}

void TSpecialGrid::DrawItem(QPainter& painter, int row, const QRect& rect, bool selected) {
    QFont plain = font();
    painter.setFont(plain);
    QColor textColor = palette().color(QPalette::WindowText);
    // The selection colours show only while the inner grid has the focus and there are items;
    // otherwise the selected row looks like the others.
    if (selected && m_focused && !m_items.empty()) {
        painter.fillRect(rect, m_selColorBack);
        textColor = m_selColorFont;
    } else {
        painter.fillRect(rect, Color());
    }
    TSpGridItem* item = Items(row);
    if (!item) return;
    painter.setPen(textColor);

    QRect textRect = rect;
    // The text starts after the image column, the image width plus the image space, or 2 px in
    // when there are no images.
    textRect.setLeft(rect.left() + (m_images ? m_images->Width + m_imageSpace : 2));
    if (m_images) {
        int y = 0;
        switch (m_iconAlign) {
        case iconTop: y = 2; break;
        // Example: a row 30 high with 16 px images gives y 7, so the image is drawn 8 px below the
        // row's top.
        case iconCenter: y = (rect.height() - m_images->Height) / 2; break;
        case iconBottom: y = rect.height() - m_images->Height - 2; break;
        }
        // An image taller than the row gives a negative offset, clamped so the image starts at the
        // top.
        y = std::max(y, 0);
        const int index = item->ImageIndex();
        // The default index -1, or any index past the list, draws no image.
        if (index >= 0 && index < m_images->Images.size())
            painter.drawPixmap(rect.left() + 2, rect.top() + 1 + y, m_images->Images[index]);
    }
    // With word wrap all lines are drawn as one block, and BoldLine is not applied.
    if (m_wordWrap && !item->Lines().isEmpty()) {
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item->Lines().join(u'\n'));
        return;
    }
    QFont bold = plain;
    bold.setBold(true);
    QRect lineRect = textRect;
    for (int i = 0; i < item->Lines().size(); ++i) {
        // With BoldLine at -1 every line keeps the plain font. Each line's height comes from its
        // own font, so the bold line can be taller.
        if (m_boldLine != -1) painter.setFont(i == m_boldLine ? bold : plain);
        const int height = QFontMetrics(painter.font()).height();
        lineRect.setHeight(height);
        painter.save();
        // Each line is clipped to the cell, so lines past the row's bottom do not spill into the
        // next row.
        painter.setClipRect(lineRect.intersected(rect));
        painter.drawText(lineRect, Qt::AlignLeft | Qt::AlignTop, item->Lines()[i]);
        painter.restore();
        lineRect.translate(0, height);
    }
}

bool TSpecialGrid::GridSelectCell(int row) {
    bool canSelect = true;
    m_selected = Items(row);
    // A row with no item, such as the placeholder row, raises no callback and is allowed.
    if (OnSelectItem && m_selected) OnSelectItem(*this, m_selected, canSelect);
    return canSelect;
}

int TSpecialGrid::RowCount() const { return m_grid->rowCount(); }
int TSpecialGrid::RowHeight(int row) const { return m_grid->rowHeight(row); }
int TSpecialGrid::CurrentRow() const { return m_grid->currentRow(); }

void TSpecialGrid::SetCellHeight(int value) {
    value = std::max(value, 1);
    if (value == m_cellHeight) return;
    m_cellHeight = value;
    UpdateRowHeights();
}

void TSpecialGrid::SetBoldLine(int value) {
    if (value == m_boldLine) return;
    m_boldLine = value;
    Refresh();
}

void TSpecialGrid::SetImages(const TImageList* images) {
    m_images = images;
    Refresh();
}

void TSpecialGrid::SetImageSpace(int value) {
    // The space is kept between 0 and the width less the scroll bar and 2 px.
    m_imageSpace = std::clamp(value, 0, std::max(0, width() - ScrollBarWidth(m_grid) - 2));
    Refresh();
}

void TSpecialGrid::SetWordWrap(bool value) {
    m_wordWrap = value;
    Refresh();
}

void TSpecialGrid::SetIconAlign(TIconAlignment value) {
    m_iconAlign = value;
    Refresh();
}

void TSpecialGrid::SetSelColorBack(const QColor& color) {
    if (color == m_selColorBack) return;
    m_selColorBack = color;
    Refresh();
}

void TSpecialGrid::SetSelColorFont(const QColor& color) {
    if (color == m_selColorFont) return;
    m_selColorFont = color;
    Refresh();
}

bool TSpecialGrid::BorderSingle() const { return !m_grid || m_grid->frameShape() != QFrame::NoFrame; }

void TSpecialGrid::SetBorderSingle(bool single) {
    // UpdateRowHeights takes 4 px more off the column width when there is a frame, so it is re-run
    // here.
    m_grid->setFrameShape(single ? QFrame::StyledPanel : QFrame::NoFrame);
    UpdateRowHeights();
}

QColor TSpecialGrid::Color() const { return palette().color(QPalette::Base); }

void TSpecialGrid::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TSpecialGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_grid->setGeometry(rect());
    UpdateRowHeights();
}

void TSpecialGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The control's colour goes to the inner grid.
    if (event->type() == QEvent::PaletteChange && m_grid) m_grid->setPalette(palette());
    // A new font changes the measured heights of wrapped rows.
    if (event->type() == QEvent::FontChange && m_grid) UpdateRowHeights();
}

bool TSpecialGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid) {
        if (event->type() == QEvent::FocusIn) {
            m_focused = true;
            m_grid->viewport()->update();
        } else if (event->type() == QEvent::FocusOut) {
            m_focused = false;
            m_grid->viewport()->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}
