#pragma once

// The hardware configuration of a program (.zlq beside the intermediate text): program name,
// author, access password, network address and scan list, input edges, analog channel modes
// and serial formats of the controller. The same 312 bytes live in the file, in the compiler
// and in the program image.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

constexpr int kHwConfigSize = 312;
constexpr std::uint32_t kZlqMagic = 0xDF34E512;
constexpr std::uint16_t kZlqVersion = 0x0100;
constexpr int kZlqFileSize = 6 + kHwConfigSize;
// Offsets of the record fields the image and the tests refer to.
constexpr int kHwPasswordOffset = 286;
constexpr int kHwRandomOffset = 294;

struct TZkHardwareConfig {
    std::uint16_t IoFlags = 1;                 // 0: flow control, RTS, input edges, dimmer, extra ports, motor
    std::uint16_t DaResolution = 0x1000;       // 2: 0x1000 12 bits, 0x0400 10 bits, else 14 bits
    std::uint16_t DaModes = 0;                 // 4: outputs S1..S6
    std::uint16_t AdModes = 255;               // 6: inputs E1..E8
    std::uint16_t SerialFormat = 0x3008;       // 8: speed index, 0x1000 set before sending, 0x2000 two stop bits, parity
    std::array<std::uint8_t, 9> ProgramName{}; // 10: length byte and up to 8 characters
    std::uint8_t Reserved19 = 0;
    std::int32_t ModuleSlots = 2;              // 20: 2, 4, 8, 16 or 32
    std::int32_t AuthorCode = 0;               // 24: 0..65535
    std::uint16_t NetworkAddress = 1;          // 28
    std::array<std::uint16_t, 128> ScanList{}; // 30: 0xFFFF = empty entry
    std::array<std::uint8_t, 8> Password{};    // 286: NUL-padded, clear in memory
    std::array<std::uint8_t, 12> RandomFill{}; // 294: renewed at every save
    // 306: the speeds of the second and third serial ports (one byte each), as the hardware
    // dialog edits them and the default shows (0x0202).
    std::uint16_t ExtraPortSpeeds = 0x0202;
    std::uint16_t AnalogOptions = 7; // 308
    std::array<std::uint8_t, 2> Reserved310{};

    // The 312 bytes, little-endian, field by field.
    QByteArray Pack() const;
    // Reads 312 bytes (false when fewer are given).
    bool Unpack(const QByteArray& bytes);

    // The program name as text (up to the length byte, at most 8 characters).
    QString ProgramNameText() const;
    // Stores Name cut to 8 bytes of 8-bit text, with its length byte.
    void SetProgramName(const QString& name);
    // The 8 bytes after the length byte (what the image header carries).
    std::array<std::uint8_t, 8> ProgramNameBytes() const;
    QString PasswordText() const;
    void SetPassword(const QString& password);

    bool operator==(const TZkHardwareConfig&) const = default;
};

// Stored form of one password byte: (b - 15) xor 0xAA; and back: (s xor 0xAA) + 15.
std::uint8_t ZlqScramble(std::uint8_t b);
std::uint8_t ZlqUnscramble(std::uint8_t s);

// The controller's default access password: the setting "DefaultAccessPassword" when it holds
// seven printable characters, else the built-in one.
QString ZlqDefaultPassword();

class TZLQFile {
public:
    TZLQFile();

    // The given name with its extension changed to ".zlq".
    void SetFileName(const QString& name);
    const QString& FileName() const { return m_fileName; }
    // Zeroes the record and applies the defaults; the program name comes from the file name.
    void SetDefaults();
    // Loads the file. A missing file: with ReportMissing an error box and false; without it the
    // defaults, Missing set and true. A file that exists but cannot be read is not missing: an
    // error box and false, so the user's file is never replaced by defaults.
    bool LoadFromFile(bool reportMissing, bool& missing);
    // Writes magic, version and the record with the password scrambled and a new random fill.
    // The record in memory keeps its clear password.
    bool SaveToFile();

    TZkHardwareConfig& Config() { return m_config; }
    const TZkHardwareConfig& Config() const { return m_config; }
    std::uint32_t Magic() const { return m_magic; }
    std::uint16_t Version() const { return m_version; }

private:
    QString m_fileName;
    std::uint32_t m_magic = kZlqMagic;
    std::uint16_t m_version = kZlqVersion;
    TZkHardwareConfig m_config;
};
