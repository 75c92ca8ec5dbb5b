// The hardware configuration dialog's record codec and checks.
#include "online/hardware_config_state.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a record that the store accepts with reports on: a short program name, author 7, a
// seven-character password, and a scan list whose first row is 3 and whose other rows are 0xFFFF.
// The dialog shows 0xFFFF as "0FFFFh" and treats it as a free row.
TZkHardwareConfig ValidRecord() {
    TZkHardwareConfig hw;
    hw.SetProgramName(QStringLiteral("PROG"));
    hw.AuthorCode = 7;
    hw.SetPassword(QStringLiteral("Abc1234"));
    hw.ScanList.fill(0xFFFF);
    hw.ScanList[0] = 3;
    return hw;
}

} // namespace

// Loads a record into the dialog state and stores it back over a copy. The record holds bits the
// dialog does not own, so the store has to merge into the existing words instead of rebuilding
// them.
TEST(HwConfigForm, LoadAndStoreRoundTrip) {
    TZkHardwareConfig hw = ValidRecord();
    hw.IoFlags = 0x4003;      // bits 0, 1 and 14 are not the dialog's
    hw.SerialFormat = 0x3008; // bit 12 is set by the send, not by the dialog
    hw.DaModes = 0x0401 | 0x0808;
    hw.AdModes = 0x0201;
    hw.ExtraPortSpeeds = 0x8040; // RS232-3 divisor 128 reads as "110"
    hw.AnalogOptions = 0x13;     // five high-resolution inputs, oversampling 64
    // SerialFormat 0x3008 gives SerSpeed 8 from its low byte. In ExtraPortSpeeds the low byte 0x40
    // (64) reads as Speed2 1 and the high byte 0x80 as Speed3 0.
    const TCplHwFormState s = CplHwLoad(hw);
    EXPECT_EQ(s.SerSpeed, 8);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.StopBits, 1);
    EXPECT_EQ(s.DaModes[0], 1);
    EXPECT_EQ(s.DaModes[2], 2);
    EXPECT_EQ(s.DaModes[3], 3);
    EXPECT_EQ(s.AdModes[1], 2);
    EXPECT_EQ(s.Speed2, 1);
    EXPECT_EQ(s.Speed3, 0);
    EXPECT_EQ(s.HighResInputs, 4);
    EXPECT_EQ(s.Oversampling, 2);
    EXPECT_EQ(s.ScanRows.size(), 128);
    EXPECT_EQ(s.ScanRows[1], "0FFFFh");
    EXPECT_EQ(s.Password, "Abc1234");

    TZkHardwareConfig out = hw;
    // Only bit 12 of SerialFormat is dropped, taking 0x3008 to 0x2008. The other words the dialog
    // shares with the controller come back as they were loaded.
    const THwStoreResult r = CplHwStore(s, out, true);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(out.SerialFormat, 0x2008);
    EXPECT_EQ(out.IoFlags, 0x4003);
    EXPECT_EQ(out.DaModes, hw.DaModes);
    EXPECT_EQ(out.AdModes, hw.AdModes);
    EXPECT_EQ(out.ExtraPortSpeeds, 0xAE40) << "64 stays, 128 becomes the divisor of 110 (174)";
    EXPECT_EQ(out.AnalogOptions, 0x13);
    // The program name is padded with blanks to eight characters.
    EXPECT_EQ(out.ProgramNameText(), "PROG    ");
    EXPECT_EQ(out.ScanList, hw.ScanList);
}

// Sets every flag the dialog owns, and checks that each one lands on its own IoFlags bit. SerSpeed
// 10 with parity 2 and stop bits 0 encodes as 0x800A, and resolution choice 2 encodes as 1024.
TEST(HwConfigForm, FlagBitsAndSerialWord) {
    TZkHardwareConfig hw = ValidRecord();
    TCplHwFormState s = CplHwLoad(hw);
    s.E9Falling = 1;
    s.DimmerActive = true;
    s.DimmerClearE10 = true;
    s.FullDuplex = true;
    s.WaitCts = true;
    s.RtsByTime = true;
    s.RtsIdle = 1;
    s.RtsTime = 3;
    s.SerSpeed = 10;
    s.Parity = 2;
    s.StopBits = 0;
    s.DaResolution = 2;
    ASSERT_TRUE(CplHwStore(s, hw, true).ok);
    EXPECT_EQ(hw.IoFlags, 0x0001 | 0x40 | 0x100 | 0x20 | 0x04 | 0x10 | 0x08 | 0x8000 | 0x0600);
    EXPECT_EQ(hw.SerialFormat, 0x800A);
    EXPECT_EQ(hw.DaResolution, 1024);

    // Without RTS by time the idle level and time stay as they were.
    s.RtsByTime = false;
    s.RtsIdle = 0;
    s.RtsTime = 0;
    ASSERT_TRUE(CplHwStore(s, hw, true).ok);
    // Of the mask 0x8608, only 0x08 is now clear; the 0x8600 left by the first store survives the
    // zeroed RtsIdle and RtsTime.
    EXPECT_EQ(hw.IoFlags & 0x8608, 0x8600);

    // A resolution the dialog does not know selects nothing and is kept.
    hw.DaResolution = 0x0800;
    // 0x0800 is not among the resolutions the dialog lists, so loading gives index -1 and storing
    // leaves the word alone.
    s = CplHwLoad(hw);
    EXPECT_EQ(s.DaResolution, -1);
    ASSERT_TRUE(CplHwStore(s, hw, true).ok);
    EXPECT_EQ(hw.DaResolution, 0x0800);
}

// Each case breaks one field of a valid state and expects the store to fail with that field's
// message and focus. With reports false, the short password gives an empty message, while a
// character outside 33 to 127 still gives its message.
TEST(HwConfigForm, ChecksAndTheirMessages) {
    struct Case {
        const char* what;
        std::function<void(TCplHwFormState&)> change;
        bool reports;
        const char* message;
        THwField focus;
    };
    // Scan row messages count from 1: index 4 reports item 5 and index 127 reports item 128.
    const Case cases[] = {
        {"author 65536", [](TCplHwFormState& s) { s.Author = "65536"; }, true, "Código de autor inválido.",
         THwField::Author},
        {"author text", [](TCplHwFormState& s) { s.Author = "x"; }, true, "Código de autor inválido.", THwField::Author},
        {"password of 6", [](TCplHwFormState& s) { s.Password = "abc123"; }, true,
         "Senha inválida.\r\nUtilize sete caracteres ou dígitos.", THwField::Password},
        {"password with a blank", [](TCplHwFormState& s) { s.Password = "abc 123"; }, true,
         "A senha foi preenchida com algum caractere inválido.\r\nUse apenas letras, dígitos numéricos e símbolos comuns "
         "entre ASCII (33) e ASCII (127).",
         THwField::Password},
        {"password with 0x80, no reports", [](TCplHwFormState& s) { s.Password = QString::fromUtf8("abc€123"); }, false,
         "A senha foi preenchida com algum caractere inválido.\r\nUse apenas letras, dígitos numéricos e símbolos comuns "
         "entre ASCII (33) e ASCII (127).",
         THwField::Password},
        {"password of 6, no reports", [](TCplHwFormState& s) { s.Password = "abc123"; }, false, "", THwField::Password},
        {"address 0", [](TCplHwFormState& s) { s.NetAddress = "0"; }, true, "Endereço de rede incorreto.",
         THwField::NetAddress},
        {"address 65536", [](TCplHwFormState& s) { s.NetAddress = "65536"; }, true, "Endereço de rede incorreto.",
         THwField::NetAddress},
        {"empty scan row", [](TCplHwFormState& s) { s.ScanRows[4] = " "; }, true,
         "Endereço incorreto na Scan Tab (Item: 5).", THwField::ScanList},
        {"scan row 0", [](TCplHwFormState& s) { s.ScanRows[127] = "0"; }, true,
         "Endereço incorreto na Scan Tab (Item: 128).", THwField::ScanList},
        {"free first row", [](TCplHwFormState& s) { s.ScanRows[0] = "0FFFFh"; }, true,
         "O primeiro endereço na Scan Tab não pode estar indefindo.", THwField::ScanList},
    };
    // ProgramName is changed before the broken field, so the name check at the end shows that
    // fields ahead of the failing one are already in the record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZkHardwareConfig hw = ValidRecord();
        TCplHwFormState s = CplHwLoad(hw);
        s.ProgramName = "NOVO";
        c.change(s);
        const THwStoreResult r = CplHwStore(s, hw, c.reports);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.focus, c.focus);
        EXPECT_EQ(hw.ProgramNameText(), "NOVO    ") << "fields before the failure are written";
    }
}

// Scan rows accept hex with a trailing H in either case, and decimal with surrounding blanks; row
// 3, left at "0FFFFh", stays 0xFFFF. A blank password stores the default, and a ten-character name
// is cut to eight.
TEST(HwConfigForm, ScanRowsPasswordAndName) {
    TZkHardwareConfig hw = ValidRecord();
    TCplHwFormState s = CplHwLoad(hw);
    s.ScanRows[0] = "1A2BH";
    s.ScanRows[1] = " 17 ";
    s.ScanRows[2] = "ffh";
    s.Password = "  ";
    s.ProgramName = "NOMELONGO9";
    ASSERT_TRUE(CplHwStore(s, hw, true).ok);
    EXPECT_EQ(hw.ScanList[0], 0x1A2B);
    EXPECT_EQ(hw.ScanList[1], 17);
    EXPECT_EQ(hw.ScanList[2], 0xFF);
    EXPECT_EQ(hw.ScanList[3], 0xFFFF);
    EXPECT_EQ(hw.PasswordText(), ZlqDefaultPassword()) << "an empty password stores the default";
    EXPECT_EQ(hw.ProgramNameText(), "NOMELONG");
}

// By the case notes, bits 0x0800, 0x1000 and 0x2000 are RS232-2, RS232-3 and motor. The store
// keeps motor and RS232-2 from both being set, and oversampling 1 keeps RS232-3 off.
TEST(HwConfigForm, ExtraPortInterlocks) {
    struct Case {
        bool loadedMotor, rs2, rs3, motor;
        int oversampling;
        std::uint16_t bits; // 11, 12, 13
    };
    const Case cases[] = {
        {true, true, false, true, 0, 0x2000},   // motor stored and kept: RS232-2 stays off
        {false, true, false, true, 0, 0x2000},  // both ticked in one session: motor wins, never both
        {true, true, false, false, 0, 0x0800},  // motor unticked, RS232-2 ticked: RS232-2 on
        {false, false, true, false, 1, 0x0000}, // oversampling 128: RS232-3 stays off
        {false, false, true, false, 0, 0x1000},
    };
    for (const Case& c : cases) {
        TZkHardwareConfig hw = ValidRecord();
        // Setting 0x2000 before loading makes the dialog start with the motor already stored.
        if (c.loadedMotor) hw.IoFlags |= 0x2000;
        TCplHwFormState s = CplHwLoad(hw);
        s.Rs232_2 = c.rs2;
        s.Rs232_3 = c.rs3;
        s.Motor = c.motor;
        s.Oversampling = c.oversampling;
        ASSERT_TRUE(CplHwStore(s, hw, true).ok);
        EXPECT_EQ(hw.IoFlags & 0x3800, c.bits) << c.loadedMotor << c.rs2 << c.rs3 << c.motor << c.oversampling;
    }
}

// Each calibration kind sets its own AD and DA mode words, and kind 3 clears both. Every kind also
// zeroes the author, sets resolution 0x4000 and names the program CALIBRA_.
TEST(HwConfigForm, PresetForCalibration) {
    struct Case {
        int kind;
        std::uint16_t ad, da;
    };
    const Case cases[] = {{1, 0x00FF, 0x0000}, {2, 0xFF00, 0x0000}, {4, 0x0000, 0x003F},
                          {5, 0x0000, 0x3F00}, {6, 0x0000, 0x3F3F}, {3, 0x0000, 0x0000}};
    for (const Case& c : cases) {
        TZkHardwareConfig hw = ValidRecord();
        hw.AuthorCode = 99;
        ASSERT_TRUE(CplHwPresetForCalibration(c.kind, hw)) << c.kind;
        EXPECT_EQ(hw.AdModes, c.ad) << c.kind;
        EXPECT_EQ(hw.DaModes, c.da) << c.kind;
        EXPECT_EQ(hw.DaResolution, 0x4000);
        EXPECT_EQ(hw.AuthorCode, 0);
        EXPECT_EQ(hw.ProgramNameText(), "CALIBRA_");
    }
}
