// The read-only pages of the compile and interface window, from canned status blocks, compile
// statistics and hardware records.
#include "online/compile_window_texts.h"

#include <gtest/gtest.h>

namespace {

// Writes v low byte first, e.g. 1234 = 0x04D2 goes in as 0xD2 then 0x04.
void Put16(TZkControllerStatus& s, int offset, std::uint16_t v) {
    s[std::size_t(offset)] = std::uint8_t(v & 0xFF);
    s[std::size_t(offset) + 1] = std::uint8_t(v >> 8);
}

// Builds a status block that is all zero except the fields set here. Day, month, year and time
// hold the digits as hexadecimal, e.g. day 0x13 shows as "13" and year 0x2026 as "2026". Firmware
// bytes '3','6','1' show as "3.61". The other fields are plain numbers: author 1234, network
// address 300, program CRC 0xBEEF shown as "BEEF".
TZkControllerStatus CannedStatus(std::uint8_t flags, std::uint8_t hwCode, std::uint16_t battery, std::uint16_t temperature,
                                 std::uint8_t expansion) {
    TZkControllerStatus s{};
    s[csFlags] = flags;
    s[csFirmware1] = '3';
    s[csFirmware2] = '6';
    s[csFirmware3] = '1';
    const char name[] = "PROG1";
    for (int i = 0; i < 5; ++i) s[std::size_t(csProgramName + i)] = std::uint8_t(name[i]);
    Put16(s, csAuthor, 1234);
    Put16(s, csBattery, battery);
    Put16(s, csScanTime, 17);
    s[csDay] = 0x13;
    s[csMonth] = 0x12;
    Put16(s, csYear, 0x2026);
    s[csHours] = 0x09;
    s[csMinutes] = 0x41;
    s[csSeconds] = 0x05;
    Put16(s, csTemperature, temperature);
    Put16(s, csSupply, 2657);
    Put16(s, csNetAddress, 300);
    Put16(s, csProgramCrc, 0xBEEF);
    s[csErrorCode] = 0;
    s[csExpansion] = expansion;
    s[csHardwareCode] = hwCode;
    return s;
}

// Pale is the colour the tests expect for a reading in range, red for the low battery and the
// -71.4 ºC reading, grey for a hidden or cleared value.
const QColor kPale(255, 255, 144);
const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);

} // namespace

TEST(StatusPage, FieldsOfACannedStatus) {
    // In this call the status is present, the model is 201 and the refresh interval is 120 ms. The
    // flags 0x0D give "Servidor", "Program.", hmi, power and running, and the expansion byte 3
    // gives 4 expansions.
    const TCplStatusTexts t = CplStatusTexts(true, CannedStatus(0x0D, 201, 3962, 1750, 3), mdl201, true, 120);
    EXPECT_EQ(t.netAddress, "300");
    EXPECT_EQ(t.network, "Servidor");
    EXPECT_EQ(t.mode, "Program.");
    EXPECT_EQ(t.date, "13/12/2026");
    EXPECT_EQ(t.time, "09:41:05");
    // A scan time of 17 must read as "4.25 ms".
    EXPECT_EQ(t.cycleTime, "4.25 ms");
    EXPECT_EQ(t.refreshInterval, "120 ms");
    EXPECT_EQ(t.cpuType, "201");
    EXPECT_EQ(t.firmware, "3.61");
    EXPECT_EQ(t.programName, "PROG1");
    EXPECT_EQ(t.author, "1234");
    EXPECT_EQ(t.remoteCrc, "BEEF");
    EXPECT_EQ(t.remoteCrcBack, QColor(0, 0x40, 0));
    EXPECT_EQ(t.battery.text, "3.00 V");
    // The bar position is the reading in tenths of a volt: 3.00 V sits at 30, and supply 2657
    // gives 24.0 V at 240.
    EXPECT_EQ(t.battery.position, 30);
    EXPECT_EQ(t.battery.color, kPale);
    EXPECT_EQ(t.supply.text, "24.0 V");
    EXPECT_EQ(t.supply.position, 240);
    EXPECT_EQ(t.temperature.text, "23.2 ºC");
    EXPECT_EQ(t.temperature.color, kPale);
    EXPECT_EQ(t.expansionCount, 4);
    EXPECT_TRUE(t.hmi);
    EXPECT_TRUE(t.power);
    EXPECT_TRUE(t.running);
    EXPECT_FALSE(t.error);
}

// Over models and flags: CPU type, battery, temperature, CRC error, client/normal, rack size.
TEST(StatusPage, TableOverModelsAndFlags) {
    struct Case {
        std::uint8_t flags, hwCode;
        TZkModel model;
        std::uint16_t battery, temperature;
        std::uint8_t expansion;
        const char *cpu, *batteryText, *temperatureText, *crc, *network, *mode;
        bool batteryShown;
        QColor temperatureColor;
        int expansions;
    };
    const Case cases[] = {
        {0x00, 202, mdl300, 3962, 1200, 0, "300", "", "20.4 ºC", "BEEF", "Cliente", "Normal", false, kPale, 2},
        {0x02, 201, mdl201, 0xFFFF, 1200, 0x3F, "201", "(ausente)", "-71.4 ºC", "ERRO", "Cliente", "Normal", false, kRed,
         32},
        {0x02, 202, mdl300, 0xFFFF, 1200, 5, "300", "(ausente)", "20.4 ºC", "ERRO", "Cliente", "Normal", false, kPale, 6},
        {0x04, 200, mdl200, 2000, 1750, 1, "200", "1.56 V", "23.2 ºC", "BEEF", "Servidor", "Normal", true, kPale, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpu + std::string(" ") + c.batteryText);
        const TCplStatusTexts t =
            CplStatusTexts(true, CannedStatus(c.flags, c.hwCode, c.battery, c.temperature, c.expansion), c.model, false, 0);
        EXPECT_EQ(t.cpuType, c.cpu);
        EXPECT_EQ(t.battery.text, c.batteryText);
        EXPECT_EQ(t.battery.shown, c.batteryShown);
        // A hidden battery bar is also reset to position 0 and grey.
        if (!c.batteryShown) {
            EXPECT_EQ(t.battery.position, 0);
            EXPECT_EQ(t.battery.color, kGrey);
        } else {
            EXPECT_EQ(t.battery.color, kRed) << "1.56 V is below 2.5 V";
        }
        EXPECT_EQ(t.temperature.text, c.temperatureText);
        EXPECT_EQ(t.temperature.color, c.temperatureColor);
        EXPECT_EQ(t.remoteCrc, c.crc);
        EXPECT_EQ(t.remoteCrcError, QString(c.crc) == "ERRO");
        EXPECT_EQ(t.network, c.network);
        EXPECT_EQ(t.mode, c.mode);
        EXPECT_EQ(t.expansionCount, c.expansions);
        // These rows pass false and 0 as the last two arguments, and with them the refresh
        // interval stays empty.
        EXPECT_TRUE(t.refreshInterval.isEmpty());
    }
}

TEST(StatusPage, WithoutStatusEverythingIsClearedAndTheRackHasTwoFronts) {
    // With no status every text is cleared and colours go grey, and the rack shows 2 expansions
    // although the block says 9.
    const TCplStatusTexts t = CplStatusTexts(false, CannedStatus(0x0D, 201, 3962, 1750, 9), mdl201, true, 100);
    EXPECT_TRUE(t.netAddress.isEmpty());
    EXPECT_TRUE(t.cpuType.isEmpty());
    EXPECT_TRUE(t.remoteCrc.isEmpty());
    EXPECT_TRUE(t.battery.text.isEmpty());
    EXPECT_EQ(t.supply.color, kGrey);
    EXPECT_EQ(t.expansionCount, 2);
    EXPECT_FALSE(t.hmi);
    EXPECT_FALSE(t.power);
}

TEST(ProgramState, LampsCrcStatesAddressAndCaption) {
    EXPECT_EQ(CplProgramStateLamp(psNoProgram, true).text, "(sem programa carregado)");
    EXPECT_EQ(CplProgramStateLamp(psCompileErrors, true).color, kRed) << "Windows 0x0000FF is red";
    EXPECT_EQ(CplProgramStateLamp(psCompiled, true).text, "Ok");
    EXPECT_EQ(CplProgramStateLamp(psCompiled, true).color, QColor(0, 128, 0));
    EXPECT_EQ(CplProgramStateLamp(psSent, true).text, "Ok - Enviado ao Zlk");
    EXPECT_EQ(CplProgramStateLamp(psSent, true).color, QColor(0, 255, 0));
    EXPECT_EQ(CplProgramStateLamp(psOtherModel, true).text, "Versão incompatível com o modelo de Zlk");
    // With false, and for an unknown state such as 9, the lamp has no text.
    EXPECT_TRUE(CplProgramStateLamp(psSent, false).text.isEmpty());
    EXPECT_TRUE(CplProgramStateLamp(9, true).text.isEmpty());

    // The state comes from the remote CRC text first and the local one second, and "ERRO" against
    // "BEEF" counts as different.
    EXPECT_EQ(CplCrcState("", ""), crcNone);
    EXPECT_EQ(CplCrcState("BEEF", ""), crcRemoteOnly);
    EXPECT_EQ(CplCrcState("", "BEEF"), crcLocalOnly);
    EXPECT_EQ(CplCrcState("ERRO", "BEEF"), crcDifferent);
    EXPECT_EQ(CplCrcState("BEEF", "BEEF"), crcEqual);
    EXPECT_EQ(CplCrcMarkColor(crcEqual), QColor(0, 0xBF, 0));
    // For a local-only CRC the mark colour is an invalid QColor.
    EXPECT_FALSE(CplCrcMarkColor(crcLocalOnly).isValid());
    // The CRC is shown as four uppercase hex digits with zero padding.
    EXPECT_EQ(CplCrcText(0x0a1f), "0A1F");

    // Compiled with addresses 3 and 1 is a mismatch. The same addresses after compile errors are
    // not, and neither is an empty remote address.
    EXPECT_TRUE(CplNetAddressMismatch(psCompiled, "3", "1"));
    EXPECT_FALSE(CplNetAddressMismatch(psCompiled, "1", "1"));
    EXPECT_FALSE(CplNetAddressMismatch(psCompileErrors, "3", "1"));
    EXPECT_FALSE(CplNetAddressMismatch(psSent, "", "1"));

    EXPECT_EQ(CplCaption("", false), "Compilador e Interface Zlk");
    // True shows the bare file name in the caption; false shows it in brackets.
    EXPECT_EQ(CplCaption("/tmp/a/prog.zlp", true), "Compilador e Interface Zlk - prog.zlp");
    EXPECT_EQ(CplCaption("/tmp/a/prog.zlp", false), "Compilador e Interface Zlk - [prog.zlp]");
}

TEST(ProgramPage, OccupationAndCounts) {
    TZkCompileStats st;
    st.FlashUsed = 999;
    st.FlashWords = 40960;
    st.RamUsed = 300;
    st.RamSize = 1200;
    st.Blocks = 12;
    st.FlashWordsBy7 = 5851;
    st.NodeCapacity = 64;
    st.VariableTableSize = 2048;
    st.Variables = 5;
    st.VariablesPossible = 900;
    // Flash 999 of 40960 words is 2.44 %, shown "2.4 %" at bar position 2. RAM 300 of 1200 is
    // "25.0 %" at 25. The blocks maximum comes from FlashWordsBy7, and the nodes bar takes
    // NodeCapacity as position and VariableTableSize as maximum.
    const TCplProgramTexts t = CplProgramTexts(true, 0x12AB, st);
    EXPECT_EQ(t.localCrc, "12AB");
    EXPECT_EQ(t.flash.text, "2.4 %");
    EXPECT_EQ(t.flash.position, 2);
    EXPECT_EQ(t.ram.text, "25.0 %");
    EXPECT_EQ(t.ram.position, 25);
    EXPECT_EQ(t.blocks.text, "12");
    EXPECT_EQ(t.blocks.maximum, 5851);
    EXPECT_EQ(t.nodes.position, 64);
    EXPECT_EQ(t.nodes.maximum, 2048);
    EXPECT_EQ(t.variables.text, "5");

    // A zero total gives an empty text, so no percentage is divided by zero.
    st.FlashWords = 0;
    st.VariablesPossible = 0;
    const TCplProgramTexts zero = CplProgramTexts(true, 1, st);
    EXPECT_TRUE(zero.flash.text.isEmpty()) << "no total, no percentage";
    EXPECT_TRUE(zero.variables.text.isEmpty());
    EXPECT_TRUE(CplProgramTexts(false, 1, st).localCrc.isEmpty());
}

TEST(HardwareSummary, DefaultsAndEveryBit) {
    TZkHardwareConfig hw;
    // All 128 scan entries are kept; 0xFFFF is shown as "0FFFFh" while 5 is shown plain.
    hw.ScanList.fill(0xFFFF);
    hw.ScanList[0] = 5;
    TCplHardwareTexts t = CplHardwareTexts(true, hw);
    EXPECT_EQ(t.netAddress, "1");
    ASSERT_EQ(t.scan.size(), 128);
    EXPECT_EQ(t.scan[0], "5");
    EXPECT_EQ(t.scan[127], "0FFFFh");
    // The fields left at their defaults give the values checked here.
    EXPECT_EQ(t.daResolution, "12 bits");
    EXPECT_EQ(t.serialSpeed, "38400");
    EXPECT_EQ(t.serialMode, "8 N 2");
    EXPECT_EQ(t.serialOptions, (QStringList{"Half duplex", "RTS : Nodo"}));
    EXPECT_EQ(t.e9Edge, "Subida");
    EXPECT_EQ(t.dimmerActive, "Inativo");
    EXPECT_EQ(t.dimmerInput, "com E9");
    ASSERT_EQ(t.adChannels.size(), 8u);
    EXPECT_EQ(t.adChannels[7].left, "E8");
    EXPECT_EQ(t.adChannels[7].right, "10 V");

    hw.IoFlags = 0x04 | 0x10 | 0x08 | 0x8000 | (2 << 9) | 0x40 | 0x100 | 0x20;
    // 0x4000 is 2^14 and reads 14 bits; the 1024 below is 2^10 and reads 10 bits.
    hw.DaResolution = 0x4000;
    hw.DaModes = 0x0401 | 0x0808;
    hw.AdModes = 0x0201;
    // 0xC00A gives 115200 and "8 E 1"; the 0x800B below gives no speed text and "8 O 1".
    hw.SerialFormat = 0xC00A;
    t = CplHardwareTexts(true, hw);
    EXPECT_EQ(t.e9Edge, "Descida");
    EXPECT_EQ(t.e10Edge, "Subida");
    EXPECT_EQ(t.dimmerActive, "ATIVO");
    EXPECT_EQ(t.dimmerInput, "com E10");
    EXPECT_EQ(t.daResolution, "14 bits");
    EXPECT_EQ(t.daChannels[0].right, "ma");
    EXPECT_EQ(t.daChannels[1].right, "V");
    EXPECT_EQ(t.daChannels[2].right, "PWM");
    EXPECT_EQ(t.daChannels[3].right, "FREQ");
    EXPECT_EQ(t.daChannels[5].left, "S6");
    EXPECT_EQ(t.adChannels[0].right, "10 V");
    EXPECT_EQ(t.adChannels[1].right, "20 mA");
    EXPECT_EQ(t.adChannels[2].right, "2.5 V");
    EXPECT_EQ(t.serialSpeed, "115200");
    EXPECT_EQ(t.serialMode, "8 E 1");
    EXPECT_EQ(t.serialOptions, (QStringList{"Full duplex", "Espera CTS", "RTS : Tempo", " Marca (-V)", " 10 ms"}));

    hw.DaResolution = 1024;
    hw.SerialFormat = 0x800B;
    hw.IoFlags = 0x08;
    t = CplHardwareTexts(true, hw);
    EXPECT_EQ(t.daResolution, "10 bits");
    EXPECT_TRUE(t.serialSpeed.isEmpty());
    EXPECT_EQ(t.serialMode, "8 O 1");
    EXPECT_EQ(t.serialOptions, (QStringList{"Half duplex", "RTS : Tempo", " Espaço (+V)", " 1 ms"}));

    // Without a hardware record the scan list is empty.
    EXPECT_TRUE(CplHardwareTexts(false, hw).scan.isEmpty());
}
