#pragma once

// "Página Zlk - Propriedades": the title-block texts, the page format and the statistics of a
// page. Works on a copy of the header; with a page, a format that leaves objects outside the
// new page is only kept after the user agrees, and otherwise put back exactly.

#include "model/files/page_source.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TFrameFormatoPagina;

struct TPageCounts {
    int Blocks = 0;
    int Primitives = 0;
    int Conduits = 0;
    int Hooks = 0;
    int Labels = 0;
};

class TFormEditSourceProps final : public QDialog {
    Q_OBJECT
public:
    // Page may be nullptr (a page not made yet).
    TFormEditSourceProps(const TZkPageHeader& header, TZkPageSource* page, const TPageCounts& counts,
                         bool showStatistics = true, QWidget* parent = nullptr);

    const TZkPageHeader& Header() const { return m_header; }
    // OK: true when the dialog closed with OK.
    bool btOkClick();

    QTabWidget* PageControl;
    QPlainTextEdit* edPageName;
    QLineEdit* edVersion;
    QDateEdit* edDate;
    QLineEdit* edAuthor;
    QPlainTextEdit* edComment;
    TFrameFormatoPagina* FrameFormato;
    QLabel* pnQntControls;
    QLabel* pnQntPrimitive;
    QLabel* pnQntConduit;
    QLabel* pnQntLabel;

private:
    TZkPageHeader m_header;
    TZkPageSource* m_page;
};

// Memo lines joined by single blanks.
QString JoinMemoLines(const QString& text);
