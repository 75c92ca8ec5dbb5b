#pragma once

// An owner-drawn list of multi-line text items, one item per row of a single-column grid,
// each with an optional image from an image list. The compiler message windows show their
// messages with it.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTableWidget;
class TSpecialGrid;

// Images of equal size, addressed by index.
struct TImageList {
    int Width = 16;
    int Height = 16;
    QList<QPixmap> Images;
};

enum TIconAlignment { iconTop, iconCenter, iconBottom };

class TSpGridItem {
public:
    explicit TSpGridItem(TSpecialGrid* grid) : m_grid(grid) {}

    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    // The lines joined with CR LF (no trailing break).
    QString Text() const;
    // LF characters are dropped and the text is split at each CR; a trailing CR adds no empty
    // line and an empty text is one empty line.
    void SetText(const QString& text);
    const QStringList& Lines() const { return m_lines; }

    // A value for the caller. It is a value, never a pointer to follow: callers keep there
    // what lets them find their object again (an identity, a key).
    QVariant Data;

private:
    TSpecialGrid* m_grid;
    int m_imageIndex = -1;
    QStringList m_lines{QString()};
};

class TSpecialGrid : public QWidget {
    Q_OBJECT
public:
    // Asked before the grid moves to an item's row: the grid, the item, and a flag to clear to refuse.
    using SelectItemEvent = std::function<void(TSpecialGrid&, TSpGridItem*, bool&)>;

    explicit TSpecialGrid(QWidget* parent = nullptr);
    ~TSpecialGrid() override;

    virtual void DrawItem(QPainter& painter, int row, const QRect& rect, bool selected);
    virtual TSpGridItem* AddItem(const QString& text, bool atTop);
    virtual TSpGridItem* InsertItem(const QString& text, int index);
    void Clear();
    int Count() const { return int(m_items.size()); }
    // nullptr when Index is out of range.
    TSpGridItem* Items(int index) const;
    TSpGridItem* Selected() const { return m_selected; }

    int CellHeight() const { return m_cellHeight; }
    void SetCellHeight(int value);
    int BoldLine() const { return m_boldLine; }
    void SetBoldLine(int value);
    const TImageList* Images() const { return m_images; }
    void SetImages(const TImageList* images);
    int ImageSpace() const { return m_imageSpace; }
    void SetImageSpace(int value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    TIconAlignment IconAlign() const { return m_iconAlign; }
    void SetIconAlign(TIconAlignment value);
    QColor SelColorBack() const { return m_selColorBack; }
    void SetSelColorBack(const QColor& color);
    QColor SelColorFont() const { return m_selColorFont; }
    void SetSelColorFont(const QColor& color);
    // Single border (true) or none.
    bool BorderSingle() const;
    void SetBorderSingle(bool single);
    QColor Color() const;
    void SetColor(const QColor& color);

    SelectItemEvent OnSelectItem;

    // The row heights as laid out (for callers and tests).
    int RowCount() const;
    int RowHeight(int row) const;
    int CurrentRow() const;
    // The inner grid asks to select Row: true lets it move there.
    bool GridSelectCell(int row);
    QTableWidget* InnerGrid() const { return m_grid; }

    void Refresh();
    void UpdateRowHeights();
    int TextWidth() const { return m_textWidth; }

signals:
    void Click();
    void DblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TSpGridItem;
    int MeasureItem(const TSpGridItem& item) const;

    TSpGridItem* m_selected = nullptr;
    int m_cellHeight = 30;
    int m_boldLine = -1;
    const TImageList* m_images = nullptr;
    int m_imageSpace = 4;
    bool m_wordWrap = false;
    TIconAlignment m_iconAlign = iconCenter;
    int m_textWidth = 0;
    QTableWidget* m_grid = nullptr;
    std::vector<std::unique_ptr<TSpGridItem>> m_items;
    QColor m_selColorBack;
    QColor m_selColorFont;
    bool m_focused = false;
};
