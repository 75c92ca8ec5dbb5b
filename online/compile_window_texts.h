#pragma once

// The texts of the compile and interface window's read-only pages, computed from the controller
// status block, the compile statistics and the program's hardware record, so they can be
// checked without widgets. Colours are RGB.

#include "compiler/program_compiler.h"
#include "compiler/zlq_file.h"
#include "link/net_request.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Program states of the window.
using TCplProgramState = std::uint8_t;
enum : TCplProgramState {
    psNoProgram = 0,
    psCompileErrors = 1,
    psCompiled = 2,
    psSent = 3,
    psOtherModel = 4,
};
// Whether the program state holds a valid compiled program.
inline bool CplProgramValid(TCplProgramState s) { return s == psCompiled || s == psSent; }

// Comparison of the controller's program CRC with the local one.
using TCplCrcState = std::uint8_t;
enum : TCplCrcState { crcNone = 0, crcRemoteOnly = 1, crcLocalOnly = 2, crcDifferent = 3, crcEqual = 4 };

struct TCplLamp {
    QString text;
    QColor color;
};

// The "Programa" indicator; `haveCompiler` false shows the empty grey lamp.
TCplLamp CplProgramStateLamp(TCplProgramState state, bool haveCompiler);
TCplCrcState CplCrcState(const QString& remoteCrc, const QString& localCrc);
// Colour of the two CRC link marks (invalid when they are hidden).
QColor CplCrcMarkColor(TCplCrcState state);
bool CplNetAddressMismatch(TCplProgramState state, const QString& statusAddress, const QString& programAddress);
// Window caption for a program file (empty: none open).
QString CplCaption(const QString& programFileName, bool maximised);
// A program CRC as both CRC panels show it.
QString CplCrcText(std::uint16_t crc);

// One needle of the CPU page.
struct TCplNeedle {
    int position = 0; // round(value x 10)
    QString text;
    QColor color;       // grey when cleared
    bool shown = false; // false: at 0 in grey
};

// Status and CPU pages.
struct TCplStatusTexts {
    QString netAddress, network, mode, date, time, cycleTime, refreshInterval;
    QString cpuType, firmware;
    TCplNeedle battery, supply, temperature;
    QString programName, author, remoteCrc;
    bool remoteCrcError = false;
    QColor remoteCrcBack; // red with "ERRO", dark green otherwise, invalid when empty
    // The rack: expansion fronts and whether the HMI front sits at position 0.
    int expansionCount = 2;
    bool hmi = false;
    // CPU front lamps.
    bool power = false, error = false, running = false, cardPresent = false;
    int cardKind = 0;
};

// `haveStatus`: an open link holding a controller status. `hmiPresent` comes from the link's
// display flag (the link strips the display bits out of the stored status byte 34).
TCplStatusTexts CplStatusTexts(bool haveStatus, const TZkControllerStatus& status, TZkModel deviceModel, bool hmiPresent,
                               std::uint32_t cycleInterval);

// One occupation gauge of the Programa page.
struct TCplGauge {
    int maximum = 100;
    int position = 0;
    QString text;
};

struct TCplProgramTexts {
    QString localCrc;
    TCplGauge flash, ram, blocks, nodes, variables;
};
// Empty texts unless `valid`.
TCplProgramTexts CplProgramTexts(bool valid, std::uint16_t crc, const TZkCompileStats& stats);

// One line of the two-column hardware lists ("S1" | "V").
struct TCplListLine {
    QString left, right;
};

struct TCplHardwareTexts {
    QString netAddress;
    QStringList scan; // 128 lines when filled
    QString e9Edge, e10Edge, dimmerActive, dimmerInput, daResolution;
    std::vector<TCplListLine> daChannels, adChannels;
    QString serialSpeed, serialMode;
    QStringList serialOptions;
};
TCplHardwareTexts CplHardwareTexts(bool valid, const TZkHardwareConfig& hw);

// Scan-list entry as the summary and the hardware dialog show it.
QString CplScanEntryText(std::uint16_t value);
// Items of the serial speed lists.
const QStringList& CplSerialSpeeds();
