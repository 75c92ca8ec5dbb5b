#pragma once

// Calibration of the analog inputs and outputs of the 200 and 201 controllers, without widgets:
// the cells and their validity, the 128-byte record computed from them with its limit check,
// and the .cal text file that keeps both.

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Phases of the procedure and the temperature cell's phase.
constexpr int kCalibPhaseCount = 8;
constexpr int kCalibTemperaturePhase = 9;
constexpr int kCalibCellCount = 73;
constexpr int kCalibTemperatureCell = 72;

// Cell states.
enum : int { csNotMeasured = 0, csValid = 1, csInvalid = 2 };

struct TCalibCell {
    int Phase = 0;
    int Item = 0;  // input or output index from 0
    int Point = 0; // 0 upper point (and every input), 1 lower point
    QString DefaultText;
    int Element = -1; // monitored element: the item for inputs, -1 otherwise
    double Value = 0;
    int WordNumber = 0; // calibration word (1..48) or offset byte (1..24); 61 for the temperature
    int State = csNotMeasured;
};

using TCalibCells = std::array<TCalibCell, kCalibCellCount>;

// The 73 cells in list order, all not measured.
TCalibCells CalibCellLayout();
// Index of the first cell of a phase (0..7, 9) and how many it has.
int CalibFirstCell(int phase);
int CalibPhaseCellCount(int phase);
// The state a value gives a cell of this phase and point.
int CalibValidity(int phase, int point, double value);
// Sets the value and the state it gives.
void CalibSetValue(TCalibCell& cell, double value);
// The cell's text: "%2.3f" for outputs, "%0.0f" for the others ("." as separator).
QString CalibCellText(const TCalibCell& cell);
// An output cell's typed text as it stands after losing the focus: trimmed, "," "." ";" as
// the decimal separator, "-" and digits kept, the rest dropped. Empty when nothing converts.
std::optional<double> CalibParseTyped(const QString& text);

QString CalibPhaseName(int phase);
bool CalibIsOutputPhase(int phase);

// The 128-byte record: 64 words numbered 1..64; the 24 offset bytes of the 201 are record
// bytes 96..119, the temperature is word 61 and the serial number words 62..63.
struct TCalibRecord {
    std::array<std::uint16_t, 64> Words{};
    std::uint16_t& Word(int number) { return Words.at(std::size_t(number - 1)); }
    std::uint16_t Word(int number) const { return Words.at(std::size_t(number - 1)); }
    std::uint8_t OffsetByte(int number) const; // 1..24
    void SetOffsetByte(int number, std::uint8_t value);
    std::uint16_t Temperature() const { return Word(61); }
    void SetTemperature(std::uint16_t value) { Word(61) = value; }
    void SetSerial(std::uint32_t serial);
    // All zero but the output gains (words 25-30 and 37-42), which are 0xFFFF.
    void Clear();
};

struct TCalibGeneration {
    bool Ok = false;
    bool OutsideLimits = false;
    bool TemperatureOutside = false; // the temperature word alone is outside its limits
};

// Computes words 1..48 (and the offset bytes of the 201) from the cells; the temperature word is
// kept as it is. Fails on a division by zero, a non-finite result or an offset byte outside
// 0..255; the record is then left unchanged.
TCalibGeneration CalibGenerate(const TCalibCells& cells, int model, TCalibRecord& record);
// The limit check alone (the first violation decides).
bool CalibOutsideLimits(const TCalibRecord& record, int model, bool* temperatureOutside = nullptr);

// Model 1 (200) is "D2", model 2 (201) "D3".
QString CalibFileCode(int model);
// "<serial>_<code><serial in 5 digits>_cal.cal".
QString CalibFileName(std::uint32_t serial, int model);

struct TCalibFileHeader {
    QString SerialText; // the serial field as typed
    QString Password;   // the secondary password line's text
    QString FileName;   // without folder
    QDateTime Now;
    QString DecimalPoint; // empty: the system's
};

// The file's text (CR LF line ends, Windows-1252). Every cell of a phase that has any state
// writes one field, empty while not measured, so the file reads back to the same cells.
QByteArray CalibFileText(const TCalibFileHeader& header, int model, const TCalibRecord& record, const TCalibCells& cells);

struct TCalibFileContents {
    int Model = 0;
    std::uint32_t Serial = 0;
    TCalibRecord Record;
    TCalibCells Cells = CalibCellLayout();
    bool HadPhaseValues = false;
};

// Model and serial from a file name "<n>_D2|D3...": false when it cannot be decomposed.
bool CalibParseFileName(const QString& fileName, int& model, std::uint32_t& serial);

// Parses the text of a file; on failure returns false with the 1-based line that failed in
// `errorLine` (0 when the text ended too early: the count of lines read).
bool CalibParseFileText(const QByteArray& text, int model, TCalibFileContents& out, int& errorLine);
