#pragma once

// What the hardware configuration dialog shows, as plain values: the record is loaded into this
// state and stored back from it with the dialog's checks, so the packing and the checks run
// without widgets. The dialog (online/ui) copies the state to and from its controls.

#include "compiler/zlq_file.h"

#include <QString>
#include <QStringList>

#include <array>

struct TCplHwFormState {
    // Choice lists; -1 = nothing selected.
    QString ProgramName, Author, Password, NetAddress;
    QStringList ScanRows;              // 128 values
    int E9Falling = 0, E10Falling = 0; // 0 rising edge, 1 falling edge
    int DaResolution = -1;             // 0 "14 bits", 1 "12 bits", 2 "10 bits"
    bool DimmerActive = false;
    bool DimmerClearE10 = false;
    std::array<int, 6> DaModes{}; // "V", "mA", "PWM", "FREQ"
    std::array<int, 8> AdModes{}; // "2.5 V", "10 V", "20 mA"
    int SerSpeed = -1;            // index into CplSerialSpeeds()
    int Parity = 0;               // 0 None, 1 Even, 2 Odd
    int StopBits = 0;             // 0 one bit, 1 two bits
    bool FullDuplex = false;
    bool RtsByTime = false;
    bool WaitCts = false;
    int RtsIdle = 0; // 0 "Espaço (+V)", 1 "Marca (-V)"
    int RtsTime = 0; // "1 ms", "5 ms", "10 ms", "50 ms"
    bool Rs232_2 = false, Rs232_3 = false, Motor = false;
    int Speed2 = -1, Speed3 = -1; // "110".."9600"
    int HighResInputs = -1;       // "1".."8"
    int Oversampling = 0;         // "256", "128", "64", "32"
};

// The fields a failed check puts the focus on.
enum class THwField { None, Author, Password, NetAddress, ScanList };

struct THwStoreResult {
    bool ok = true;
    QString message; // empty when no box is to be shown
    THwField focus = THwField::None;
};

// Item lists of the dialog.
const QStringList& CplHwDaItems();
const QStringList& CplHwAdItems();
const QStringList& CplHwExtraSpeedItems();

TCplHwFormState CplHwLoad(const TZkHardwareConfig& hw);
// Writes the state into `hw` field by field; the first failed check ends it, leaving the fields
// before it written. `reports` false keeps every message but the one on invalid password
// characters.
THwStoreResult CplHwStore(const TCplHwFormState& state, TZkHardwareConfig& hw, bool reports);
// The calibration configuration of a kind: the record loaded, 14-bit D/A, author 0, name
// "CALIBRA_" and the channel modes of the kind, stored without reports.
bool CplHwPresetForCalibration(int kind, TZkHardwareConfig& hw);
