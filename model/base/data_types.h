#pragma once

#include <QString>

#include <cstdint>
#include <span>

// Controller data type: the low 7 bits are the type code, the top bit is a flag the names and
// letters ignore.
using TZkDataType = std::uint8_t;

enum : TZkDataType {
    dtUndefined = 0,
    dtLogic = 1,
    dtByte = 2,
    dtWord = 3,
    dtInteger = 4,
    dtReal = 5,
    dtString = 6,
    dtLongInt = 7,
    dtDate = 8,
    dtTime = 9,
    dtWeekDay = 10,
};

// "Any value" in a date, time or weekday field (shown as XX or "Qualquer").
constexpr std::uint16_t ZkAny = 0xFFFF;

struct TZkDate {
    std::uint16_t Day = 0;
    std::uint16_t Month = 0;
    std::uint16_t Year = 0; // the full year (2000..2099) or ZkAny
    bool operator==(const TZkDate&) const = default;
};

struct TZkTime {
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    bool operator==(const TZkTime&) const = default;
};

using TZkDirection = std::uint8_t;
enum : TZkDirection { drEntrada = 0, drSaida = 1 };

// Controller model code.
using TZkModel = std::uint16_t;
enum : TZkModel { mdl200 = 1, mdl201 = 2, mdl300 = 3 };

QString ZkDataTypeName(TZkDataType type);
QChar ZkDataTypeLetter(TZkDataType type);
QString ZkDirectionName(TZkDirection direction);

QString ZkDateToStr(const TZkDate& date);
QString ZkTimeToStr(const TZkTime& time);
QString ZkWeekDayToStr(std::uint16_t weekDay);

// Parse or raise EZkConvertError (empty message).
void ZkStrToDate(const QString& text, TZkDate& date);
void ZkStrToTime(const QString& text, TZkTime& time);
// ZkAny for "QUALQUER", 1..7 for a weekday name, otherwise 0.
std::uint16_t ZkStrToWeekDay(const QString& text);

bool ZkCheckLiteral(const QString& text, TZkDataType type, bool allowReference);
bool ZkIsReference(const QString& text, TZkDataType type, bool tildeIsLiteral);

// The controller's 32-bit float: exponent + 128 in bits 24-31, sign in bit 23, the 23-bit
// fraction of the mantissa (1 <= m < 2, truncated) in bits 0-22; zero is all zero bits.
// The exponent byte holds -128..127; ZkRealFitsFloat tells whether a value can be held
// (finite, and zero or with a magnitude in [2^-127, 2^128)).
bool ZkRealFitsFloat(double value);
// Raises EZkError for a value the float cannot hold, rather than encoding a wrong one.
std::uint32_t ZkRealToFloat(double value);
double ZkFloatToReal(std::uint32_t value);

// Number of 16-bit controller words of a variable kind; raises EZkError for other kinds.
int GetZlkWordLenForKind(TZkDataType type);

// Converts a constant into controller words (little-endian, high word first for 32-bit
// values). Copies at most 129 bytes into `words`. Never raises: every failure gives false.
bool ZkConstToWords(const QString& text, TZkDataType type, std::span<std::uint8_t> words, bool allowReference,
                    int& wordCount);

QString ZkModelName(TZkModel model, bool shortName);
// Model of a controller's hardware id byte (200, 201, 202), or 0xFFFF.
TZkModel ZkModelFromId(int idByte);

// Natural order: digit runs compare by value, letters ignore case. nullptr is an absent text.
int NaturalCompare(const char* a, const char* b);
int NaturalCompare(const QString& a, const QString& b);

// True for a Pascal-style identifier: a letter or underscore, then letters, digits, underscores.
bool IsValidIdent(const QString& text);
