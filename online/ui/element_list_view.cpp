/*
 * Backs a QListView with a vector of owned drawn elements. The model only reports the row count
 * and carries no data. The delegate hands each row's rectangle and selection state to its element,
 * which draws the row. The list keeps the vector and the model in step by wrapping every change in
 * the model's insert, remove or reset notices. The column layout is recomputed from the viewport
 * width after each resize and each change of the elements. The model and the delegate find the
 * list through their Qt parent, so both are created with the list as parent.
 */
#include "online/ui/element_list_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

// ---- model ----

int TCplElementModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so only the root has rows. The count comes from the list that is this
    // model's QObject parent; without such a parent the model reports no rows.
    if (parent.isValid()) return 0;
    const auto* list = qobject_cast<const TCplZlkElementList*>(QObject::parent());
    return list ? list->Count() : 0;
}

// Rows hold no data for any role; the elements do all the drawing through the delegate.
QVariant TCplElementModel::data(const QModelIndex&, int) const { return {}; }

// The count argument is ignored; a reset only makes the view ask rowCount again.
void TCplElementModel::Reset(int) {
    beginResetModel();
    endResetModel();
}

// ---- delegate ----

void TCplElementDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* list = qobject_cast<const TCplZlkElementList*>(parent());
    TCustomCplZlkInside* e = list ? list->GetElement(index.row()) : nullptr;
    // A row with no element, or a delegate outside a list, paints nothing.
    if (!e) return;
    // The element gets the row's current rectangle at every paint, because UpdateColumns can move
    // rows between columns.
    e->SetRect(option.rect);
    e->SetState(*painter, (option.state & QStyle::State_Selected) ? odSelected : 0);
}

QSize TCplElementDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const auto* list = qobject_cast<const TCplZlkElementList*>(parent());
    // In the single-list layout each row spans the whole viewport; with columns it is ColumnWidth
    // wide, and 190 serves when the delegate has no list as parent.
    const int width = list && list->Columns() == 0 ? list->viewport()->width() : (list ? list->ColumnWidth : 190);
    return {width, TCplZlkElementList::kItemHeight};
}

// ---- list ----

TCplZlkElementList::TCplZlkElementList(QWidget* parent) : QListView(parent), m_model(new TCplElementModel(this)) {
    setModel(m_model);
    setItemDelegate(new TCplElementDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Base and Window are both set, so the area outside the rows shows the same dark green.
    pal.setColor(QPalette::Base, QColor(0, 64, 0));
    pal.setColor(QPalette::Window, QColor(0, 64, 0));
    setPalette(pal);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    UpdateColumns();
}

TCplZlkElementList::~TCplZlkElementList() {
    // The view is going: drop the elements without telling the model.
    m_elements.clear();
}

void TCplZlkElementList::UpdateColumns() {
    // For example, a 600-pixel viewport with ColumnWidth 190 gives 3 columns, or 2 with
    // ReserveColumn; a 380-pixel one gives 2, or 1 with ReserveColumn, which then drops to 0. The
    // max guards against a zero width.
    int n = viewport()->width() / std::max(ColumnWidth, 1);
    if (ReserveColumn) --n;
    // One column is treated as none, which gives the plain vertical list.
    if (n <= 1) n = 0;
    // The view is set up again when the count changes or when its wrapping does not match the
    // chosen layout.
    if (n != m_columns || !isWrapping() != (n == 0)) {
        m_columns = n;
        if (n == 0) {
            setFlow(QListView::TopToBottom);
            setWrapping(false);
            setGridSize(QSize());
        } else {
            setFlow(QListView::TopToBottom);
            setWrapping(true);
            setResizeMode(QListView::Adjust);
            setGridSize(QSize(ColumnWidth, kItemHeight));
        }
    }
    // The layout is always redone, because in the single-list layout the row width follows the
    // viewport through the delegate's sizeHint.
    doItemsLayout();
}

void TCplZlkElementList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    UpdateColumns();
    viewport()->update();
}

int TCplZlkElementList::AddElement(std::unique_ptr<TCustomCplZlkInside> element) {
    const int row = Count();
    // The model is notified around the push, so the view learns of the new last row; that row's
    // index is returned.
    m_model->beginInsertRows({}, row, row);
    m_elements.push_back(std::move(element));
    m_model->endInsertRows();
    UpdateColumns();
    return row;
}

std::unique_ptr<TCustomCplZlkInside> TCplZlkElementList::RemoveElement(TCustomCplZlkInside* element) {
    const int row = IndexOf(element);
    // An element that is not in the list gives null and leaves the list unchanged.
    if (row < 0) return nullptr;
    m_model->beginRemoveRows({}, row, row);
    // Ownership moves to the caller before the slot is erased.
    std::unique_ptr<TCustomCplZlkInside> out = std::move(m_elements[std::size_t(row)]);
    m_elements.erase(m_elements.begin() + row);
    m_model->endRemoveRows();
    UpdateColumns();
    return out;
}

void TCplZlkElementList::ClearElements() {
    m_model->beginResetModel();
    m_elements.clear();
    m_model->endResetModel();
    UpdateColumns();
}

TCustomCplZlkInside* TCplZlkElementList::GetElement(int index) const {
    // An out-of-range index, including -1, gives null.
    return index >= 0 && index < Count() ? m_elements[std::size_t(index)].get() : nullptr;
}

TCustomCplZlkInside* TCplZlkElementList::FindElement(std::uint64_t id) const {
    // The search is linear; when ids repeat, the first element with that id wins.
    for (const auto& e : m_elements)
        if (e->Id() == id) return e.get();
    return nullptr;
}

int TCplZlkElementList::IndexOf(const TCustomCplZlkInside* element) const {
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        if (m_elements[i].get() == element) return int(i);
    return -1;
}

TCustomCplZlkInside* TCplZlkElementList::FirstSelected() const {
    // With several selected rows the lowest row wins; with none, best stays -1 and GetElement
    // returns null.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList{};
    int best = -1;
    for (const QModelIndex& i : rows)
        if (best < 0 || i.row() < best) best = i.row();
    return GetElement(best);
}

void TCplZlkElementList::SelectIndex(int index) {
    // The selection is cleared first, so an out-of-range index leaves nothing selected.
    clearSelection();
    if (index < 0 || index >= Count()) return;
    const QModelIndex i = m_model->index(index);
    selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
    setCurrentIndex(i);
}

void TCplZlkElementList::Refresh() {
    // The rows hold no data of the model (the elements draw themselves), so no change of the
    // model is announced: that would lay every row out again before the next paint.
    viewport()->update();
}

void TCplZlkElementList::RefreshElement(int index) {
    if (index >= 0 && index < Count()) QAbstractItemView::update(m_model->index(index));
}

void TCplZlkElementList::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex at = indexAt(event->pos());
    // Without a menu the event is left unaccepted.
    if (!PopupMenu) return;
    // A click on empty space sets Tag to 0 and consumes the event without showing the menu.
    if (!at.isValid() || !GetElement(at.row())) {
        PopupMenu->setProperty("Tag", 0);
        event->accept();
        return;
    }
    PopupMenu->setProperty("Tag", 2);
    // The clicked row becomes the only selection before the menu opens; popup does not block.
    SelectIndex(at.row());
    PopupMenu->popup(event->globalPos());
    event->accept();
}
