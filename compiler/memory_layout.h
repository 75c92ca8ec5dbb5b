#pragma once

// Memory layout and system variable names of each controller model (addresses in the
// controller's address space).

#include "model/base/data_types.h"

#include <QString>

#include <cstdint>
#include <optional>

struct TAeeMemoryLayout {
    std::uint16_t FlashBase = 0;
    std::uint16_t FlashWords = 0;
    // The end of FLASH; also the mark of an absent operand.
    std::uint16_t FlashEnd = 0;
    std::uint16_t RamStart = 0;
    std::uint16_t RamTop = 0;
    std::uint16_t RamTableSpace = 0; // bytes
};

// Model 2 (Zlk201), 3 (Zlk300); any other code is the Zlk200.
TAeeMemoryLayout AeeLayoutForModel(TZkModel model);

// The address of a system name ("_TEMP", any case) on the model, or nothing when the model's
// table has no such name. Names are replaced by the "M" form of their address.
std::optional<std::uint16_t> AeeSystemAddress(TZkModel model, const QString& name);
// The "M" form of an address ("M0154h").
QString AeeAbsoluteName(std::uint16_t address);
// The address of an "M" form: "M" + decimal digits, or + hexadecimal digits ending in "H"/"h";
// nothing when Text is not one.
std::optional<std::uint32_t> AeeParseAbsolute(const QString& text);
// A number as the compiler reads it: decimal, "$" + hexadecimal (the tokeniser's form of
// "12H"), or hexadecimal ending in "H"; nothing when it is not one.
std::optional<std::int64_t> AeeParseNumber(const QString& text);
