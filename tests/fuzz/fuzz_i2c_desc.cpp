// Fuzz target: the device description reader ("i2c_desc.txt").
// Built with clang's libFuzzer (-fsanitize=fuzzer,address,undefined) and linked with
// vexa_compiler; libFuzzer calls LLVMFuzzerTestOneInput with each input as the file's text.

#include "compiler/i2c_desc.h"
#include "model/base/text_codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = FromAnsi(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    const TAeeI2cReadResult result = AeeParseDeviceLines(lines);
    for (const TAeeI2cDevice& d : result.Devices)
        if (d.Codes.size() % 2 || d.StepCount != int(d.Codes.size()) - 1) __builtin_trap();
    return 0;
}
