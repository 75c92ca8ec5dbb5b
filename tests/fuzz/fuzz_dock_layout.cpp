// Fuzz target: the docking framework's layout text ("dockData" of the configuration key), both
// formats. Built with clang's libFuzzer (-fsanitize=fuzzer,address,undefined) and linked with
// vexa_controls; each input is the value's text in UTF-8. What was read must write a text that
// reads back to the same records.

#include "controls/dock_layout_text.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)TDockLayoutText::IsCurrentFormat(text);
    const TDockLayoutText layout = TDockLayoutText::FromText(text);
    const QString written = layout.ToText();
    if (TDockLayoutText::FromText(written).ToText() != written) std::abort();
    (void)TOldDockLayoutText::FromText(text);
    return 0;
}
