#pragma once

// The title block (seal) at the bottom-right corner of a page: a 317 x 147-unit box with the
// page's version, date, description, author and comments, and the maker's mark. One unit is
// `scale` pixels (Zoom / 10 on screen; printing and export pass their own).

#include "model/base/geometry.h"

#include <QString>

class TZkCanvas;
struct TZkPageHeader;

// Corner: the bottom-right point of the page on Canvas.
void DrawTitleBlock(TZkCanvas& canvas, TPoint corner, double scale, const TZkPageHeader& header);

// The text of a creation time (days since 30 December 1899) in the system's short date
// format; empty when the time is not above 1.0 (no date).
QString TitleBlockDate(double creationTime);
