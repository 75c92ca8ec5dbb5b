#pragma once

// The device descriptions of "i2c_desc.txt" in the program folder: per device a name line
// (at most 16 characters) and a steps line whose words' first letters give step codes.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

constexpr int kI2cMaxDevices = 32;
constexpr int kI2cMaxNameLength = 16;
constexpr int kI2cMaxCodes = 239;

struct TAeeI2cDevice {
    QString Name;
    // The stored step count: the number of codes - 1 (the codes are always an even number).
    int StepCount = -1;
    std::vector<std::uint16_t> Codes;
};

struct TAeeI2cReadResult {
    bool Ok = false;
    // The compile error of a failed reading (empty when Ok).
    QString Error;
    std::vector<TAeeI2cDevice> Devices;
};

// The codes one step word adds, by its first character (nothing for an unknown one).
std::vector<std::uint16_t> AeeI2cStepCodes(QChar first);

// Reads the file. A missing file, a name longer than 16 characters and more than 239 codes
// give their error; further devices than 32 overwrite the last entry.
TAeeI2cReadResult AeeReadDeviceFile(const QString& fileName);
// The same from lines already read.
TAeeI2cReadResult AeeParseDeviceLines(const QStringList& lines);
