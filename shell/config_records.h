#pragma once

#include "model/files/page_format.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The 24-byte option record, stored as "Params". Flags are 1 = on, 0 = off.
struct TConfigParams {
    std::uint8_t NoLanguageWarning = 0;       // 0
    std::uint8_t Unused1 = 0;                 // 1
    std::uint8_t AutoMonitor = 0;             // 2
    std::uint8_t AutoStatusAfterPassword = 0; // 3
    std::uint8_t AutoSendPassword = 0;        // 4
    std::uint8_t SuccessSendMessage = 0;      // 5
    std::array<std::uint8_t, 8> Password{};   // 6: remembered programming password, NUL-padded
    std::uint8_t NoAutoStopWarning = 0;       // 14
    std::uint8_t AutoOpenRS232 = 0;           // 15
    std::uint8_t WarnBeforeProgram = 0;       // 16
    std::uint8_t ShowInternalVars = 0;        // 17
    std::uint8_t CheckNewVersion = 0;         // 18
    std::uint8_t Unused19 = 0;                // 19
    std::uint16_t DefaultModel = 0;           // 20
    std::uint8_t WarnDeviceChange = 0;        // 22
    std::uint8_t ShowPreCompileProgress = 0;  // 23

    static constexpr int Size = 24;
    QByteArray toBytes() const;
    // Reads up to 24 bytes; a shorter value replaces only the fields it covers.
    void assignPrefix(const QByteArray& bytes);

    QString password() const;
    // Sets the password bytes: the text in Windows-1252, at most 8 bytes, NUL-padded.
    void setPassword(const QString& text);
    bool hasPassword() const { return Password[0] != 0; }
};

// The 408-byte editor defaults, stored as "EditorPrefs".
struct TEditorPrefs {
    TZkPageFormat PageFormat;           // 0
    QString Author;                     // 40: char[101], at most 100 characters
    std::uint8_t Unused141 = 0;         // 141
    std::uint16_t Zoom = 0;             // 142
    std::uint8_t GridVisible = 0;       // 144
    std::uint8_t TitleBlockVisible = 0; // 145
    QByteArray Unused146 = QByteArray(129, '\0');
    QString ProjectsFolder; // 275: char[129], at most 128 characters
    QByteArray Unused404 = QByteArray(4, '\0');

    static constexpr int Size = 408;
    QByteArray toBytes() const;
    // Reads up to 408 bytes over the current record; a shorter value replaces only its first bytes.
    void assignPrefix(const QByteArray& bytes);
};

// The editor defaults of the program (one record, kept by the main window).
TEditorPrefs& EditorPrefs();

// The 176-byte link settings ("Comunic") are kept here as the raw record; the link reads the
// same bytes into its own settings type.
constexpr int kLinkSettingsSize = 176;
// The record with its defaults: RS-232, 500 ms, COM1 at speed index 9, parity 2, stop bits 2,
// TCP/IP "192.168.0.128" port 9000, modem on COM2 with "ATE0V1"; everything else zero.
QByteArray DefaultLinkSettings();
// The transport byte (0 RS-232, 1 TCP/IP, 2 modem).
std::uint8_t LinkTransport(const QByteArray& settings);
void SetLinkTransport(QByteArray& settings, std::uint8_t transport);
