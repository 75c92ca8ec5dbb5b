// Files handed over by a file manager become the switches that open them.
#include "shell/file_arguments.h"

#include <gtest/gtest.h>

namespace {

// Extensions match in any case and the switch is -o plus the lowercased extension; files of other
// kinds, or with no extension, are dropped.
TEST(FileArguments, BareFilesBecomeTheirSwitchesAndSwitchesStayAsGiven) {
    const struct {
        const char* name;
        QStringList given;
        QStringList expected;
    } rows[] = {
        {"nothing", {}, {}},
        {"project", {"/home/u/Obra Norte/obra.zkp"}, {"-ozkp", "/home/u/Obra Norte/obra.zkp"}},
        {"pages in any case", {"a.zkg", "B.ZKG"}, {"-ozkg", "a.zkg", "-ozkg", "B.ZKG"}},
        {"macro page", {"m.zkm"}, {"-ozkm", "m.zkm"}},
        {"pre-compiled program", {"p.Zlp"}, {"-ozlp", "p.Zlp"}},
        {"other files dropped", {"notas.txt", "a.zkg", "semextensao"}, {"-ozkg", "a.zkg"}},
        {"switches kept", {"-ozkg", "a.zkg", "b.zkg"}, {"-ozkg", "a.zkg", "b.zkg"}},
        {"toolkit switch kept", {"a.zkp", "-platform", "offscreen"}, {"a.zkp", "-platform", "offscreen"}},
    };
    // Once the list holds any switch, as in the last two rows, it comes back as given, bare files
    // included.
    for (const auto& row : rows) EXPECT_EQ(FileArgumentsAsSwitches(row.given), row.expected) << row.name;
}

} // namespace
