#pragma once

// The commands a controller takes, and a builder for each request the program sends it: every
// sender builds its requests here, so each frame has one definition (only the protocol console
// sends the frames its user types). A builder returns a zeroed record with the command, its
// parameters and, where the reply must go somewhere particular, its tag and sub-tag. A new
// command also needs its reply length (ExpectedReplyLength, link/net_request.cpp);
// docs/architecture.md walks through adding one.

#include "link/net_request.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <span>

// Command bytes (TZkNetRequest::Command).
enum TZkCommand : std::uint8_t {
    kCmdReadData = 1,          // read data words into a read-data area
    kCmdForce = 2,             // force inputs and outputs
    kCmdReadBlock = 3,         // read a block of words into the block area
    kCmdWriteValue = 4,        // write a value
    kCmdReadRam = 6,           // read RAM words
    kCmdSetClock = 7,          // set the clock
    kCmdMemoryCard = 8,        // memory card; parameter 1 is a TZkCardCommand
    kCmdControl = 16,          // control; parameter 1 is a TZkControlCommand
    kCmdStatus = 17,           // the 37-byte controller status block
    kCmdEraseFlashSector = 19, // erase flash sector
    kCmdWriteFlash = 20,       // write flash
    kCmdReadFlash = 21,        // read flash
    kCmdConfigBlock = 27,      // configuration block
    kCmdConfigTable = 28,      // configuration table words
    kCmdSetAccessPassword = 29,
    kCmdWriteParameters = 30, // write parameter words
    kCmdFirmware = 31,        // firmware header, then its data frames
};

// Sub-commands of kCmdControl.
enum TZkControlCommand : std::uint8_t {
    kCtlRun = 1,
    kCtlStop = 2,
    kCtlSoftReset = 3,
    kCtlNormalMode = 4,
    kCtlProgrammingMode = 5, // carries the access password
    kCtlHardReset = 6,
};

// Sub-commands of kCmdMemoryCard.
enum TZkCardCommand : std::uint8_t {
    kCardNextBlock = 1,
    kCardStart = 3,
    kCardStatus = 7,
};

// Tags that the compile window's and the calibration's monitoring cycles give their requests.
// The link does not read them (it passes every tag it has no use for through); the compile
// window reads tagCycleStatus in its OnReply. The tags with a fixed meaning, those the link
// reads among them, are in link/net_request.h; no two tags share a value.
enum : std::uint8_t {
    tagDataBlock = 10,   // command 3: a data block read of a monitoring list
    tagCycleStatus = 16, // command 17: the status read of a monitoring cycle
};

// The controller status block.
TZkNetRequest StatusRequest(std::uint8_t tag = 0);
// Data words at a word address into read-data area `area` (1..8). `p1` holds the word count
// less one in its low four bits, plus 0x40 for the forced marks in place of the values.
TZkNetRequest ReadDataRequest(std::uint8_t p1, std::uint16_t address, std::uint8_t area);
// `words` words from a word index into the block area (SubTag: subTagBlockFirst/Last marks).
TZkNetRequest ReadBlockRequest(std::uint8_t words, std::uint16_t wordIndex, std::uint8_t tag, std::uint8_t subTag);
// `words` RAM words from a byte address.
TZkNetRequest ReadRamRequest(std::uint8_t words, std::uint16_t address, std::uint8_t tag = 0, std::uint8_t subTag = 0);
// The monitoring list's record of the display image walk; the cycle sets its count and address
// at each step.
TZkNetRequest DisplayWalkRequest();
// Forces the bit at a bit address (0x41) or releases it (0x40).
TZkNetRequest ForceRequest(std::uint8_t mode, std::uint16_t address);
// Writes controller words, given as their bytes (low byte first), at a word address.
TZkNetRequest WriteValueRequest(std::uint16_t wordAddress, QByteArrayView bytes);
// Sets the controller's clock to a date and time.
TZkNetRequest SetClockRequest(const QDateTime& time);

// Memory card: the start of a read at a block, the next 32-byte block, the card status.
TZkNetRequest CardStartRequest(std::uint32_t block);
TZkNetRequest CardNextBlockRequest();
TZkNetRequest CardStatusRequest();

// A control sub-command (seven filler bytes 0xAA follow it).
TZkNetRequest ControlRequest(TZkControlCommand subCommand);
// Programming mode, with the access password.
TZkNetRequest ProgrammingModeRequest(const QString& password);

// Flash: erase a sector; write words at a byte address; write words given as their bytes, as a
// flash image file holds them; write one 8-word chunk of a program image (sent in 35 parameters,
// the last 16 zero); read up to 32 bytes from a byte address.
TZkNetRequest EraseFlashSectorRequest(std::uint8_t sector);
TZkNetRequest WriteFlashRequest(std::uint16_t address, std::span<const std::uint16_t> words);
TZkNetRequest WriteFlashBytesRequest(std::uint16_t address, QByteArrayView bytes);
TZkNetRequest ProgramChunkRequest(std::uint16_t address, std::span<const std::uint16_t, 8> words);
TZkNetRequest ReadFlashRequest(std::uint16_t address, std::uint8_t byteCount);

// The configuration block: network address, access password and the first eight scan-list words.
TZkNetRequest ConfigBlockRequest(std::uint16_t netAddress, const QString& password, std::span<const std::uint16_t, 8> words);
// Up to eight configuration table words at a byte offset; missing words are sent as 0xFFFF.
TZkNetRequest ConfigTableRequest(std::uint16_t byteOffset, std::span<const std::uint16_t> words);
// Sets the controller's access password (7 characters).
TZkNetRequest SetAccessPasswordRequest(const QString& password);
// Up to eight parameter words at a byte address; missing words are sent as 0.
TZkNetRequest WriteParametersRequest(std::uint16_t address, std::span<const std::uint16_t> words);

// Firmware: the 34-byte header, then the image in 64-byte data frames.
TZkNetRequest FirmwareHeaderRequest(QByteArrayView header);
TZkNetRequest FirmwareDataRequest(QByteArrayView data);
