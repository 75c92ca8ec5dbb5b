#pragma once

// Raw controller memory read by the service windows: the RS-232 receive buffer and the
// program's RAM tables (command 6), the requests they send and the texts they show.
#include "link/net_request.h"
#include "model/base/data_types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

// RS-232 receive buffer: 8 blocks of 32 bytes on model 2, 2 on the others.
std::uint16_t RS232BufferBase(int model);
int RS232BufferBlocks(int model);
constexpr int kRS232BufferSize = 256;
TZkNetRequest RS232BufferRequest(int model, int block);
// The dump: the heading, then blocks x 16 lines of two columns.
QStringList RS232BufferDump(std::span<const std::uint8_t> buffer, int model);

// One RAM table of the program.
struct TRamTabItem {
    QString Name;
    TZkDataType ItemType = dtByte;
    int Rows = 0;
    std::uint16_t Address = 0;
};
int RamTableItemSize(TZkDataType type);
int RamTableItemsPerRequest(TZkDataType type);
// The request for n items at a RAM address.
TZkNetRequest RamTableRequest(TZkDataType type, int n, std::uint16_t address);
// The text of one item from its bytes (item size bytes).
QString RamTableItemText(TZkDataType type, std::span<const std::uint8_t> bytes);
