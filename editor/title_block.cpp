/*
 * Draws a page's title block, measuring up and left from the page's bottom-right corner. It fills
 * the box and splits it with fixed rules into version, date, description, author and comment
 * fields. Each field gets a small caption, with its header value word-wrapped below, and a
 * two-line mark goes in the top-left cell. Every offset passes through one scale function, so the
 * layout grows and shrinks as a whole. The canvas is left with the Arial font name and a solid
 * brush, but with the last font height and style set here.
 */
#include "editor/title_block.h"

#include "editor/grid.h"
#include "model/diagram/canvas.h"
#include "model/diagram/element_colors.h"
#include "model/files/page_source.h"

#include <QDate>
#include <QLocale>

#include <cmath>

QString TitleBlockDate(double creationTime) {
    // Times of 1.0 or less, NaN, and times above 3,000,000 days give an empty text, so
    // DrawTitleBlock leaves the date field blank.
    if (!(creationTime > 1.0) || creationTime > 3.0e6) return {};
    // Only the whole days count: 45000.75 adds 45000 days and drops the time of day.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(creationTime)));
    return QLocale().toString(date, QLocale::ShortFormat); // the program's language
}

void DrawTitleBlock(TZkCanvas& canvas, TPoint corner, double scale, const TZkPageHeader& header) {
    // Every offset below is in title-block units, converted to pixels with ScaledUnits at this
    // scale.
    auto u = [scale](int n) { return ScaledUnits(n, scale); };

    const int left = corner.X - u(317);
    const int top = corner.Y - u(147);
    // The solid brush fills the box. It is switched to Clear before the captions so text draws
    // without a background, and set back to Solid at the end.
    canvas.Brush = {ElementColor(ekSheet, true), TBrushStyle::Solid};
    canvas.Rectangle(TRect{left, top, corner.X, corner.Y});

    canvas.Line(left + u(113), top, left + u(113), top + u(31));
    canvas.Line(left + u(249), top, left + u(249), top + u(31));
    // The rules at 31, 75 and 103 units separate the top row from the description, author and
    // comment rows. The two vertical rules at 113 and 249 split only the top row.
    for (int y : {31, 75, 103}) canvas.Line(left, top + u(y), corner.X, top + u(y));

    canvas.Brush.Style = TBrushStyle::Clear;
    canvas.Font = TZkFont{QStringLiteral("Arial"), u(9), 0, ElementColor(ekSheet, false)};
    canvas.TextOut(left + u(116), top + u(4), QStringLiteral("Versão"));
    canvas.TextOut(left + u(252), top + u(4), QStringLiteral("Data"));
    canvas.TextOut(left + u(3), top + u(33), QStringLiteral("Descrição"));
    canvas.TextOut(left + u(3), top + u(76), QStringLiteral("Autor"));
    canvas.TextOut(left + u(3), top + u(104), QStringLiteral("Comentário"));

    canvas.Font.Height = u(11);
    auto value = [&](const QString& text, int l, int t, int r, int b) {
        // An empty value draws nothing, so only the caption shows in that field.
        if (text.isEmpty()) return;
        TRect box{left + u(l), top + u(t), left + u(r), top + u(b)};
        canvas.DrawText(text, box, dtWordBreak | dtNoPrefix);
    };
    value(header.VersionText, 116, 16, 239, 28);
    value(TitleBlockDate(header.CreationTime), 252, 16, 311, 28);
    value(header.Description, 3, 45, 312, 73);
    value(header.Author, 3, 88, 312, 103);
    value(header.Comments, 3, 116, 312, 145);

    canvas.Font.Name = QStringLiteral("Arial Black");
    canvas.Font.Height = u(18);
    canvas.Font.Style = fsBold;
    TRect maker{left + u(2), top + u(2), left + u(110), top + u(18)};
    canvas.DrawText(QStringLiteral("QUORIN"), maker, dtCenter | dtVCenter | dtSingleLine | dtNoPrefix);
    canvas.Font.Height = u(12);
    canvas.Font.Style = 0;
    TRect brand{left + u(2), top + u(18), left + u(110), top + u(30)};
    canvas.DrawText(QStringLiteral("Zlk"), brand, dtCenter | dtVCenter | dtSingleLine | dtNoPrefix);

    canvas.Font.Name = QStringLiteral("Arial");
    canvas.Brush.Style = TBrushStyle::Solid;
}
