#pragma once

// A list of drawn elements on a dark green ground, in 190-pixel columns that fill top to bottom
// and then flow to the right, like a multi-column list box. Each row is painted by its element.

#include "online/drawn_elements.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class QMenu;
class TCplZlkElementList;

class TCplElementModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Reset(int count);

private:
    friend class TCplZlkElementList;
};

class TCplElementDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TCplZlkElementList : public QListView {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 14;

    explicit TCplZlkElementList(QWidget* parent = nullptr);
    ~TCplZlkElementList() override;

    int ColumnWidth = 190;
    bool ReserveColumn = false;
    // The context menu (not owned); its property "Tag" is 2 when an item was clicked, else 0.
    QPointer<QMenu> PopupMenu;

    int AddElement(std::unique_ptr<TCustomCplZlkInside> element);
    // Takes the element out without destroying it; the caller owns it then.
    std::unique_ptr<TCustomCplZlkInside> RemoveElement(TCustomCplZlkInside* element);
    void ClearElements();
    int Count() const { return int(m_elements.size()); }
    TCustomCplZlkInside* GetElement(int index) const;
    TCustomCplZlkInside* FindElement(std::uint64_t id) const;
    int IndexOf(const TCustomCplZlkInside* element) const;
    TCustomCplZlkInside* FirstSelected() const;
    void SelectIndex(int index);
    // Values changed in place: repaint.
    void Refresh();
    // The element at `index` changed in place: repaint its row alone (nothing when out of view).
    void RefreshElement(int index);
    // Columns shown: 0 = one plain vertical list.
    int Columns() const { return m_columns; }
    void UpdateColumns();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::vector<std::unique_ptr<TCustomCplZlkInside>> m_elements;
    TCplElementModel* m_model;
    int m_columns = 0;
};
