#pragma once

#include <QCursor>

// The program's own cursors, kept in a table by number like the screen's cursor table.
enum : int { crConduit = 1, crDragBlock = 2, crMoveSingle = 3, crMoveMany = 4, crSizing = 5 };

// Draws the five cursors "CUR_CONDUIT", "CUR_DRAGBLOCK", "CUR_MOVESINGLE", "CUR_MOVEMANY" and
// "CUR_SIZING" and puts them into the table as 1 to 5.
void LoadProgramCursors();
// The cursor of a number; the arrow when the table has none.
QCursor ScreenCursor(int id);
bool HasScreenCursor(int id);
