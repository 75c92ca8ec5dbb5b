/*
 * Edits a copy of a page header in three tabs: the title-block texts, the paper format through
 * TFrameFormatoPagina, and object counts that appear only when asked. The constructor fills the
 * widgets from the copy. btOkClick writes them back within the field limits and lets the format
 * frame validate its edits. With a live page it then tries the new format on the page itself and
 * puts the old one back if a control falls outside and the user declines. Header() gives the
 * caller the edited copy after OK.
 */
#include "editor/ui/form_edit_source_props.h"

#include "controls/ui/dialog_buttons.h"
#include "editor/ui/page_format_frame.h"
#include "model/base/message_boxes.h"
#include "model/diagram/control.h"
#include "platform/clock.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// 1 January 1990 in days since 30 December 1899.
constexpr double kEarliestDate = 32874.0;

// Converts a day count since 30 December 1899 into a date and drops the fraction (the time of
// day): 32874.75 gives 1 January 1990.
QDate DateOfDayCount(double days) { return QDate(1899, 12, 30).addDays(qint64(std::floor(days))); }

// Every object of the page inside (0, 0, width div 10, height div 10).
bool PageHoldsAll(const TZkPageSource& page) {
    // The area is the page size divided by 10: a PageWidth of 2970 gives an area 297 wide.
    const TRect area{0, 0, page.Header.PageFormat.PageWidth / 10, page.Header.PageFormat.PageHeight / 10};
    // Only children that are TZkControl are checked and any other child is ignored, so a page with
    // no controls always fits.
    for (int i = 0; i < page.Count(); ++i)
        if (const auto* control = dynamic_cast<const TZkControl*>(page.GetChild(i)))
            if (!area.Encloses(control->Bounds)) return false;
    return true;
}

} // namespace

// Splits on LF, drops a trailing CR from each piece so CRLF text works too, and joins with single
// spaces: "a\r\nb\n" becomes "a b ", where the empty last piece leaves a trailing blank.
QString JoinMemoLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return lines.join(u' ');
}

TFormEditSourceProps::TFormEditSourceProps(const TZkPageHeader& header, TZkPageSource* page, const TPageCounts& counts,
                                           bool showStatistics, QWidget* parent)
    : QDialog(parent), m_header(header), m_page(page) {
    setObjectName(QStringLiteral("FormEditSourceProps"));
    setWindowTitle(QStringLiteral("Página Zlk - Propriedades"));

    PageControl = new QTabWidget;
    auto* seal = new QWidget;
    edPageName = new QPlainTextEdit;
    edPageName->setObjectName(QStringLiteral("edPageName"));
    edVersion = new QLineEdit;
    edVersion->setObjectName(QStringLiteral("edVersion"));
    edVersion->setMaxLength(20);
    edDate = new QDateEdit;
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setCalendarPopup(true);
    edAuthor = new QLineEdit;
    edAuthor->setObjectName(QStringLiteral("edAuthor"));
    edAuthor->setMaxLength(50);
    edComment = new QPlainTextEdit;
    edComment->setObjectName(QStringLiteral("edComment"));
    auto* sealForm = new QFormLayout(seal);
    sealForm->addRow(QStringLiteral("&Descrição:"), edPageName);
    sealForm->addRow(QStringLiteral("&Versão:"), edVersion);
    sealForm->addRow(QStringLiteral("D&ata:"), edDate);
    sealForm->addRow(QStringLiteral("A&utor:"), edAuthor);
    sealForm->addRow(QStringLiteral("&Comentário:"), edComment);
    PageControl->addTab(seal, QStringLiteral("&Selo"));

    FrameFormato = new TFrameFormatoPagina;
    PageControl->addTab(FrameFormato, QStringLiteral("&Formato"));

    auto* stats = new QWidget;
    auto panel = [](const QString& name) {
        auto* label = new QLabel;
        label->setObjectName(name);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        return label;
    };
    pnQntControls = panel(QStringLiteral("pnQntControls"));
    pnQntPrimitive = panel(QStringLiteral("pnQntPrimitive"));
    pnQntConduit = panel(QStringLiteral("pnQntConduit"));
    pnQntLabel = panel(QStringLiteral("pnQntLabel"));
    auto* statsForm = new QFormLayout(stats);
    statsForm->addRow(QStringLiteral("Blocos:"), pnQntControls);
    statsForm->addRow(QStringLiteral("Primitivas:"), pnQntPrimitive);
    statsForm->addRow(QStringLiteral("Condutores (condutores/junções):"), pnQntConduit);
    statsForm->addRow(QStringLiteral("Rótulos:"), pnQntLabel);
    // The statistics widget was never given a parent, so when its tab is not shown it is scheduled
    // for deletion.
    if (showStatistics)
        PageControl->addTab(stats, QStringLiteral("&Estatísticas"));
    else
        stats->deleteLater();

    QDialogButtonBox* buttons = OkCancelButtons(this, [this] { btOkClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addWidget(buttons);

    // What FormShow fills.
    PageControl->setCurrentIndex(0);
    edPageName->setPlainText(m_header.Description);
    edVersion->setText(m_header.VersionText);
    // A creation time before 1 January 1990, 0 included, shows today's date from the clock in use
    // instead.
    edDate->setDate(m_header.CreationTime < kEarliestDate ? SystemClockInUse().now().date()
                                                          : DateOfDayCount(m_header.CreationTime));
    edAuthor->setText(m_header.Author);
    edComment->setPlainText(m_header.Comments);
    FrameFormato->Format = m_header.PageFormat;
    FrameFormato->ShowFormat();
    pnQntControls->setText(QString::number(counts.Blocks));
    pnQntPrimitive->setText(QString::number(counts.Primitives));
    // Conduits and hooks show as their sum followed by the split: 12 conduits and 3 hooks display
    // "15  (12/3)".
    pnQntConduit->setText(QString::number(counts.Conduits + counts.Hooks) + QStringLiteral("  (") +
                          QString::number(counts.Conduits) + u'/' + QString::number(counts.Hooks) + u')');
    pnQntLabel->setText(QString::number(counts.Labels));
    edPageName->setFocus();
}

bool TFormEditSourceProps::btOkClick() {
    // Multi-line description and comment text becomes one line and is cut to 100 characters.
    // Version and author are cut to the same 20 and 50 as the edits' limits, and the date is
    // stored at midnight.
    m_header.Description = JoinMemoLines(edPageName->toPlainText()).left(100);
    m_header.VersionText = edVersion->text().left(20);
    m_header.CreationTime = DateTimeToDayCount(QDateTime(edDate->date(), QTime(0, 0)));
    m_header.Author = edAuthor->text().left(50);
    m_header.Comments = JoinMemoLines(edComment->toPlainText()).left(100);
    // The texts are already in m_header when the format is rejected; the dialog stays open and the
    // next OK overwrites them again.
    if (!FrameFormato->CommitFormat()) return false;
    const TZkPageFormat format = FrameFormato->Format;
    if (m_page) {
        // The page is switched to the new format before the check because PageHoldsAll reads the
        // size from the page's own header. Saving the old format first lets a refusal restore it
        // exactly.
        const TZkPageFormat previous = m_page->Header.PageFormat;
        m_page->Header.PageFormat = format;
        if (!PageHoldsAll(*m_page) &&
            !Ask(QStringLiteral("O formato de página indicado não acomoda todos os elementos inseridos.\r\nSe a página "
                                "for mantida dessa forma, aqueles elementos ficarão inacessíveis, porém ativos para "
                                "efeito de compilação.\r\nAntes de mudar o formato, mova os elementos na página para "
                                "que ocupem menos espaço.\r\n\r\nDeseja manter a alteração de formato?"))) {
            m_page->Header.PageFormat = previous;
            return false;
        }
    }
    // Reached with no page, or when the page's controls fit or the user kept the format; the page,
    // if any, keeps the new format too.
    m_header.PageFormat = format;
    accept();
    return true;
}
