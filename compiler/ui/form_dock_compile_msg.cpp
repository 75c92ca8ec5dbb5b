/*
 * Shows compiler messages as rows of a word-wrapped grid in a dockable window, each with one of
 * four icons drawn in code and the message's reference stored in the row's data. A double click
 * reads that reference back, asks the host through OnFindObject for the live control, and hands
 * the row text and that control to OnMessageSelect. The icon list is built once and shared by the
 * grid and the window icon. Closing the window only hides it.
 */
#include "compiler/ui/form_dock_compile_msg.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Draws one 16 x 16 icon on a transparent pixmap. Info, file and warning have their own shapes.
// Any other value, the error kind included, falls to the default red disc with a white cross.
QPixmap Icon(int kind) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    switch (kind) {
    case kMsgIconInfo:
        p.setPen(QColor(0, 60, 150));
        p.setBrush(QColor(70, 130, 220));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("i"));
        break;
    case kMsgIconFile: {
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::white);
        QPainterPath page;
        page.moveTo(3.5, 1.5);
        page.lineTo(9.5, 1.5);
        page.lineTo(12.5, 4.5);
        page.lineTo(12.5, 14.5);
        page.lineTo(3.5, 14.5);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(5.5, 7.5), QPointF(10.5, 7.5));
        p.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 10.5));
        break;
    }
    case kMsgIconWarning: {
        p.setPen(QColor(150, 110, 0));
        p.setBrush(QColor(250, 200, 40));
        const QPointF triangle[3] = {{8, 1.5}, {14.5, 14.5}, {1.5, 14.5}};
        p.drawPolygon(triangle, 3);
        p.setPen(Qt::black);
        // The text box starts 3 pixels down and is 13 high, so the mark sits in the wider lower
        // part of the triangle.
        p.drawText(QRect(0, 3, 16, 13), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    default:
        p.setPen(QColor(130, 0, 0));
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    }
    return pixmap;
}

} // namespace

const TImageList& ImgLstMsgIcons() {
    // Built on the first call only. The loop appends kinds 0 to 3 in order, so an image's index in
    // the list is the kind passed to Icon.
    static const TImageList list = [] {
        TImageList images;
        images.Width = 16;
        images.Height = 16;
        for (int kind = 0; kind < 4; ++kind) images.Images.append(Icon(kind));
        return images;
    }();
    return list;
}

TFormDockCompileMsg::TFormDockCompileMsg(QWidget* parent) : TVexaDockableForm(parent) {
    setObjectName(QStringLiteral("FormDockCompileMsg"));
    setWindowTitle(QStringLiteral("Mensagens de Compilação"));
    setWindowIcon(QIcon(ImgLstMsgIcons().Images[kMsgIconWarning]));
    m_grid = new TSpecialGrid;
    m_grid->setObjectName(QStringLiteral("grdMessages"));
    m_grid->SetCellHeight(18);
    // The grid keeps a pointer to the function's static list, which lasts until the program ends.
    m_grid->SetImages(&ImgLstMsgIcons());
    m_grid->SetIconAlign(iconTop);
    m_grid->SetWordWrap(true);
    setWidget(m_grid);
    connect(m_grid, &TSpecialGrid::DblClick, this, &TFormDockCompileMsg::GridDblClick);
    Clear();
}

void TFormDockCompileMsg::Clear() { m_grid->Clear(); }

void TFormDockCompileMsg::AddMessage(int imageIndex, const QString& text, const TCompileMessageRef& object) {
    TSpGridItem* item = m_grid->AddItem(text, false);
    item->SetImageIndex(imageIndex);
    item->Data = QVariant::fromValue(object);
}

void TFormDockCompileMsg::GridDblClick() {
    TSpGridItem* item = m_grid->Selected();
    // With no selected row, or either callback unset, a double click does nothing.
    if (!item || !OnMessageSelect || !OnFindObject) return;
    const TCompileMessageRef ref = item->Data.value<TCompileMessageRef>();
    // A reference without an object stops here, before the host is asked.
    if (!ref.HasObject()) return;
    // A block deleted since the run is not found: nothing happens.
    TZkControl* control = OnFindObject(ref);
    if (!control) return;
    OnMessageSelect(*this, item->Text(), control);
}

void TFormDockCompileMsg::closeEvent(QCloseEvent* event) {
    // Closing hides the window; it lives with the main window.
    event->ignore();
    hide();
}
