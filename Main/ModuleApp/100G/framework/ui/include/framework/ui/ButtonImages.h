#pragma once
// The bitmap pieces the owner-drawn buttons are built from. Every button
// state is three pieces, a left end, a stretched middle and a right end,
// looked up by its resource name (for example "IDB_SELECTBTN_EU_R"):
// - "IDB_PANELBTN_" (normal and toggle buttons) or "IDB_SELECTBTN_" (select
//   buttons), then "E"/"D" (enabled/disabled), "U"/"D" (up/down), "_" and
//   "L", "M" or "R": 24 pieces;
// - "IDB_FLATBTN_E", then "U"/"D", "_" and "L", "M" or "R": 6 pieces.
// The pieces are drawn here, once per name, in 24-bit colour.

#include <QImage>
#include <QString>
#include <QStringList>

namespace framework::ui
{

// The resource name of one piece: set is "IDB_PANELBTN_", "IDB_SELECTBTN_"
// or "IDB_FLATBTN_"; piece is 'L', 'M' or 'R'.
QString ButtonPieceName(const char *set, bool enabled, bool down, char piece);

// All 30 piece names, in a fixed order.
QStringList ButtonPieceNames();

// The piece of that name; a null image for a name that is none of the 30.
QImage ButtonPiece(const QString &name);

} // namespace framework::ui
