#pragma once

// Recordings of the graphic monitor: one line per sample, the values' edit texts joined with ";"
// as delimited text, CR LF line ends, no header. Replay reads them back: each column is typed
// from the file's first line and each cell parsed by its column's type. Numbers always use ".",
// never the process locale; "1.5E10" and "1.5e+10" both read.
//
// Also the plot's scale (pure arithmetic) and the tables the window draws from.

#include "model/base/color.h"
#include "online/value_text.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// Sampling intervals, by index of "cada ..." (0 = every update).
inline constexpr std::array<std::uint32_t, 8> kMonVarIntervalMs = {0, 1000, 5000, 10000, 60000, 600000, 1800000, 3600000};

// Mark colours given in turn to entries added without one.
inline constexpr std::array<TColor, 12> kMonVarAutoColors = {
    RGBColor(255, 255, 0),   RGBColor(255, 0, 0),     RGBColor(0, 255, 0),     RGBColor(0, 255, 255),
    RGBColor(255, 0, 255),   RGBColor(255, 255, 255), RGBColor(166, 202, 240), RGBColor(0, 128, 255),
    RGBColor(175, 175, 175), RGBColor(160, 16, 160),  RGBColor(160, 255, 160), RGBColor(255, 128, 128)};

// One cell as delimited text: quoted (inner quotes doubled) when it holds a blank or another
// control character, a double quote or ";".
QString MonVarQuoteCell(const QString& cell);
QString MonVarRecordLine(const QStringList& cells);
// Cells of a recorded line: split at every ";".
QStringList MonVarSplitLine(const QString& line);

// Date-time values as the variables hold them: days since 30/12/1899, the time as the fraction.
double MonVarDateTimeValue(const QDateTime& when);

// "dd/mm/yy" (year 00..30 = 2000..2030, a real date) and "hh:nn:ss" (0..23, 0..59, 0..59).
std::optional<double> MonVarParseDate(const QString& cell);
std::optional<double> MonVarParseTime(const QString& cell);
// A whole number: decimal, or "$" and up to eight hexadecimal digits (taken as 32 bits).
std::optional<std::int32_t> MonVarParseWhole(const QString& cell);
// A real: sign, digits, optional fraction after ".", optional exponent "E"/"e" with a sign.
std::optional<double> MonVarParseReal(const QString& cell);

// The type of a column, found from its first cell: Int. Longo, Real, Data, Hora, or
// dtUndefined when no rule fits.
TZkDataType MonVarCellType(const QString& cell);

// What replay makes of one cell for an entry of the given type.
enum class TMonVarCell {
    Value,   // `value` holds it
    Skipped, // empty, quoted, or not starting with "$", "+", "-" or a digit: nothing changes
    Failed,  // does not parse: the curve ends here
};
// Parses `cell` into `value` by `value.DataType`. An Int. Longo column that meets a fraction
// turns into a Real column (its first value happened to be whole).
TMonVarCell MonVarParseCell(const QString& cell, TCplVarValue& value);

// The plot's vertical scale for a plot image `imageHeight` high.
struct TMonVarScale {
    static constexpr int kBand = 40;        // time-ruler bands above and below the plot band
    static constexpr int kGridSpacing = 20; // pixels between grid lines
    double YMin = 0;
    double YMax = 0;
    int Height = 0; // H: the plot band less 10
    double PixelsPerUnit = 1;
    int Lines = 0; // grid lines above the lowest one
    int Spacing = kGridSpacing;
    bool WholeUnits = false;

    static TMonVarScale Compute(double yMin, double yMax, int imageHeight);
    // Value shown beside grid line i (0 = bottom) and its text.
    double LabelValue(int i) const { return YMin + i * Spacing / PixelsPerUnit; }
    QString LabelText(int i) const;
    // Pixel offset below the plot band's top for the value; none when outside the axis.
    std::optional<int> PointOf(double value) const;
};

// Format("%0.1f") with ".".
QString MonVarFixed1(double value);
// Whole number with "." between thousands ("1.234.567").
QString MonVarThousands(std::int64_t value);
