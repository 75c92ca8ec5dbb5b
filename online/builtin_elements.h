#pragma once

// The controller's own items that head the compile window's lists and every layout: the two fast
// inputs and the serial port's lines as nodes, and the 17 system words as variables.

#include <QString>

struct TCplBuiltInNode {
    const char* name;
    int bit;
};
inline constexpr TCplBuiltInNode kCplBuiltInNodes[] = {{"E9", 6},   {"E10", 7},  {"RTS", 12}, {"CTS", 13},
                                                       {"DTR", 11}, {"DSR", 10}, {"DCD", 9},  {"RI", 8}};

// System word i (0..16) sits at byte 2 x i; the last one is the 32-bit pair E9+E10.
inline constexpr int kCplBuiltInVariableCount = 17;

inline QString CplBuiltInVariableName(int i) {
    if (i < 8) return QStringLiteral("E%1").arg(i + 1);
    if (i < 14) return QStringLiteral("S%1").arg(i - 7);
    if (i == 14) return QStringLiteral("E9");
    if (i == 15) return QStringLiteral("E10");
    return QStringLiteral("E9+E10");
}
