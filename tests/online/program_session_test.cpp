// The compile window's program flow end to end: open a pre-compiled standard-library page,
// compile, send it to the simulated controller and compare the controller's CRC with the
// window's; cancel, model mismatch, the refused checks and the hardware record round trip.
#include "tests/online/program_session_fixture.h"

#include "online/hardware_config_state.h"

namespace {

// The first box SendProgram shows while WarnBeforeSend is on. The address printed in it is 1, the
// controller's address, which the hardware test later contrasts with a program set to 7.
const QString kConfirm = QStringLiteral("Confirma envio do programa para o Zlk\r\nno endereço ZKNET: 1?");
// Shown after a completed download while ShowSendSuccess is on. SendChecks turns both flags off,
// so its tests see only the boxes that a check or a refusal raises.
const QString kSuccess = QStringLiteral("Programa enviado com sucesso.");

// Runs each send test once per transport, so the same session code is exercised over loopback TCP
// and over a pty.
class SendOverTransport : public SessionFixture, public ::testing::WithParamInterface<Transport> {
protected:
    // The simulator is model 2, which matches the mdl201 program these tests compile, so no model
    // question interrupts the send. The hardware code 199 + 2 = 201 gives the same model.
    SendOverTransport() : SessionFixture(GetParam(), 2) {}
};
// TransportName turns each parameter into the instance name, so failures are reported per
// transport.
INSTANTIATE_TEST_SUITE_P(Transports, SendOverTransport, ::testing::Values(Transport::Tcp, Transport::Pty), TransportName);

} // namespace

TEST_P(SendOverTransport, CompileSendAndTheControllerShowsTheSameCrc) {
    // Up to twelve blocks of the 201 model go into the page. The helper returns false when no
    // block could be added or when the pre-compiler reported errors.
    ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 12));
    session->SetDeviceModel(mdl201);
    // OpenProgram compiles right after loading. The state checked below is therefore already
    // psCompiled, or the collected compiler messages explain why not.
    session->OpenProgram(zlp);
    prompter->boxes.clear(); // the box about the missing .zlq
    ASSERT_EQ(session->ProgramState(), psCompiled) << messages.join('\n').toStdString();
    // The window's CRC text is built from the compiler's own CRC. The later comparison with the
    // controller's CRC rests on this text.
    EXPECT_EQ(session->ProgramTexts().localCrc, CplCrcText(session->Compiler()->GetProgramCRC()));
    EXPECT_EQ(session->HardwareTexts().scan.size(), 128);
    EXPECT_FALSE(session->ProgramTexts().blocks.text.isEmpty());

    // Only the confirmation takes an answer; the success box that follows is checked as a text.
    prompter->answers = {IDYES};
    ASSERT_TRUE(session->SendProgram()) << prompter->texts().join('|').toStdString();
    EXPECT_EQ(prompter->texts(), (QStringList{kConfirm, kSuccess}));
    EXPECT_EQ(session->ProgramState(), psSent);
    EXPECT_FALSE(session->Busy());
    EXPECT_FALSE(gaugeVisible) << "the gauge hides at the end";
    // The gauge list records only visible updates with a positive maximum, so its last entry is
    // the final progress step before the gauge hid.
    ASSERT_FALSE(gauge.empty());
    EXPECT_EQ(gauge.back().first, gauge.back().second) << "the gauge reached its end";
    EXPECT_TRUE(session->RebuildPending());

    // Flash is read from model 2's program start for the expected length: two bytes per image
    // word, low byte first, with word 14 replaced by the code start address.
    EXPECT_EQ(sim.flash(TZkNetCommVexa::ProgramFlashStart(2), ExpectedFlash().size()), ExpectedFlash());
    // The status asked for after the download carries the controller's CRC.
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    // The wait comes first so the status reply from after the download has been received before
    // RefreshCrcState reads it.
    session->RefreshCrcState();
    EXPECT_EQ(session->StatusTexts().remoteCrc, session->ProgramTexts().localCrc);
    EXPECT_EQ(session->CrcState(), crcEqual);
    // The program's network address equals the controller's here, unlike the hardware test, where
    // the address is changed to 7.
    EXPECT_FALSE(session->NetAddressMismatch());
}

TEST_P(SendOverTransport, CancelHalfwayLeavesTheLinkIdleAndSaysWhereTheControllerMayBe) {
    ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 12));
    session->SetDeviceModel(mdl201);
    session->OpenProgram(zlp);
    prompter->boxes.clear(); // the box about the missing .zlq
    ASSERT_EQ(session->ProgramState(), psCompiled);
    // Cancels from inside the progress callback once at least half is done, e.g. at 50 of 100. The
    // total > 0 guard keeps a zero-total report, where 0 >= 0/2, from cancelling at once.
    comm.OnProgress = [this](TZkNetComm*, int total, int done) {
        if (total > 0 && done >= total / 2) session->CancelSend();
    };
    prompter->answers = {IDYES};
    EXPECT_FALSE(session->SendProgram());
    // After the cancel the link must be back at idle, not left in the middle of a transfer.
    EXPECT_EQ(comm.LinkState(), lsIdle);
    // Four boxes come in this order: the confirmation, the warning that cancelling may leave the
    // controller unstable, the note that it may be stuck in programming mode, and the final send
    // error.
    EXPECT_EQ(prompter->texts(),
              (QStringList{kConfirm, "A comunicação será cancelada.\r\nO Zlk poderá ficar instável.",
                           "O envio do programa não foi concluído.\r\nO Zlk pode ter ficado parado em modo de programação.",
                           "Erro no envio do programa."}));
    EXPECT_EQ(session->ProgramState(), psCompiled) << "a failed send restores the state";
    EXPECT_FALSE(session->Busy());
    EXPECT_FALSE(gaugeVisible);
}

namespace {

// Sends over TCP to a model-2 simulator with a six-block program already compiled. Both prompt
// flags are cleared, so each test's box list holds only what a check or a refusal produced.
class SendChecks : public SessionFixture {
protected:
    SendChecks() : SessionFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 6));
        session->SetDeviceModel(mdl201);
        session->OpenProgram(zlp);
        prompter->boxes.clear(); // the box about the missing .zlq
        ASSERT_EQ(session->ProgramState(), psCompiled);
        session->WarnBeforeSend = false;
        session->ShowSendSuccess = false;
    }
};

class ModelMismatch : public SessionFixture {
protected:
    // The simulator reports model 3 while the programs are compiled for mdl201, so every send
    // first meets the model question.
    ModelMismatch() : SessionFixture(Transport::Tcp, 3) {}
};

} // namespace

TEST_F(ModelMismatch, YesRecompilesForTheConnectedModelAndSends) {
    ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 6));
    session->SetDeviceModel(mdl201);
    session->OpenProgram(zlp);
    prompter->boxes.clear(); // the box about the missing .zlq
    ASSERT_EQ(session->ProgramState(), psCompiled);
    session->WarnBeforeSend = false;
    // The yes accepts the recompile, and the two OKs dismiss the boxes that follow; the second of
    // those boxes is checked by its opening words.
    prompter->answers = {IDYES, IDOK, IDOK};
    ASSERT_TRUE(session->SendProgram()) << prompter->texts().join('|').toStdString();
    ASSERT_GE(prompter->boxes.size(), 2u);
    EXPECT_EQ(prompter->boxes[0].box.text,
              "Esse programa foi originalmente compilado para modelo de Zlk diferente do atualmente conectado.\r\n\r\nO "
              "Vexa foi agora automaticamente configurado para o Zlk alvo (Zlk Série 300).\r\nDeseja recompilar e "
              "reiniciar o envio?");
    // The yes is the default button, so confirming without choosing recompiles.
    EXPECT_EQ(prompter->boxes[0].box.defaultButton(), IDYES);
    EXPECT_TRUE(prompter->boxes[1].box.text.startsWith("Para gerar um programa compatível"));
    // After the yes the compiler holds the connected model, mdl300.
    EXPECT_EQ(session->Compiler()->DeviceModel(), mdl300);
    EXPECT_EQ(session->ProgramState(), psSent);
    // The flash is read at model 3's program start and compared with the image recompiled for
    // mdl300, since ExpectedFlash reads the session's current compiler.
    EXPECT_EQ(sim.flash(TZkNetCommVexa::ProgramFlashStart(3), ExpectedFlash().size()), ExpectedFlash());
}

TEST_F(ModelMismatch, NoLeavesTheProgramMarkedForAnotherModelAndSendsNothing) {
    ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 6));
    session->SetDeviceModel(mdl201);
    session->OpenProgram(zlp);
    prompter->boxes.clear(); // the box about the missing .zlq
    session->WarnBeforeSend = false;
    prompter->answers = {IDNO};
    // No keeps the program compiled for mdl201 and marks it psOtherModel instead of sending.
    EXPECT_FALSE(session->SendProgram());
    EXPECT_EQ(session->ProgramState(), psOtherModel);
    EXPECT_EQ(sim.frameCount(20), 0);
    // The next send asks again, even though the compiler now holds the connected model.
    prompter->answers = {IDNO};
    EXPECT_FALSE(session->SendProgram());
    // The box list was not cleared between the two sends, so two boxes mean each refused send
    // asked exactly once.
    EXPECT_EQ(prompter->boxes.size(), 2u);
}

TEST_F(SendChecks, SerialWordQuestionsCtsAndRefusals) {
    struct Case {
        std::uint16_t serial;
        bool asks;
    };
    // Each case rewrites only SerialFormat in the compiler's hardware record. A value that raises
    // no question is actually sent, and No to the question ends the send, so sent is the opposite
    // of asks; e.g. 0x1008 asks and returns false.
    for (const Case c : {Case{0x3008, false}, Case{0x2008, false}, Case{0x1008, true}, Case{0x3001, true}}) {
        TZkHardwareConfig hw;
        session->Compiler()->GetHwConfig(hw);
        hw.SerialFormat = c.serial;
        session->Compiler()->SetHwConfig(hw);
        prompter->boxes.clear();
        prompter->answers = {IDNO};
        const bool sent = session->SendProgram();
        EXPECT_EQ(sent, !c.asks) << std::hex << c.serial;
        EXPECT_EQ(prompter->texts().contains("A configuração de RS232 (baudrate, etc) não está em formato convencional."
                                             "\r\nDeseja continuar?"),
                  c.asks)
            << std::hex << c.serial;
    }

    TZkHardwareConfig hw;
    session->Compiler()->GetHwConfig(hw);
    // The serial word is still 0x3001 from the last case, which asks on its own, yet only the CTS
    // question appears. This shows the CTS check comes first and the No ends the send before the
    // serial check runs.
    hw.IoFlags |= 0x10;
    session->Compiler()->SetHwConfig(hw);
    prompter->boxes.clear();
    prompter->answers = {IDNO};
    EXPECT_FALSE(session->SendProgram());
    EXPECT_EQ(prompter->texts(), QStringList{"A configuração de RS232/CTS do programa sendo enviado forçará o Zlk a "
                                             "responder pela RS232 apenas se a linha de CTS estiver ativa.\r\nDeseja "
                                             "continuar?"});
}

TEST_F(SendChecks, NoStatusClosedLinkAndNoProgramAreRefused) {
    // The count is taken before the fault, so the comparison shows that the refused send emitted
    // no frame of kind 19.
    const int frames = sim.frameCount(19);
    // Drops frames of command 17, the command the hardware test uses for its status request, so
    // the session's status query gets no answer.
    sim.addFault(Fault{FaultKind::Drop, 17});
    EXPECT_FALSE(session->SendProgram());
    EXPECT_EQ(prompter->texts(), QStringList{"Não foi possível obter o status do Zlk.\r\nVerifique a comunicação e "
                                             "envie a senha de programação, se necessário."});
    EXPECT_EQ(sim.frameCount(19), frames);
    EXPECT_EQ(session->ProgramState(), psCompiled);
    EXPECT_FALSE(session->Busy());

    sim.clearFaults();
    // Closing clears the program, so the CRC text empties and the next send is refused with the
    // not-compiled message instead of asking anything.
    session->CloseProgram();
    EXPECT_EQ(session->ProgramState(), psNoProgram);
    EXPECT_TRUE(session->ProgramTexts().localCrc.isEmpty());
    prompter->boxes.clear();
    EXPECT_FALSE(session->SendProgram());
    EXPECT_EQ(prompter->texts(), QStringList{"Programa não compilado ou com erro."});
    // Closed: no model question although the compiler keeps its model.
    session->SetDeviceModel(mdl300);
    EXPECT_EQ(session->ProgramState(), psNoProgram);
}

TEST_F(SendChecks, FirmwareVersionTable) {
    struct Case {
        int simModel;
        const char* version;
        QStringList texts;
    };
    const QString onlyFor = "A atualização de firmware está disponível\r\napenas para controladores Zlk201 ou Zlk300.\r\n";
    const QString z201 =
        "A atualização de firmware está disponível para\r\ncontroladores Zlk201 versão 3.61 ou superior.\r\n";
    const QString newer =
        "O controlador Zlk201 conectado ao Vexa possui\r\nversão igual ou superior à usada no Vexa "
        "(v3.87).\r\nDeseja prosseguir mesmo assim com transmissão\r\nde firmware? ";
    // Version 3.60 on a 201 gets the minimum-version message. 3.61 passes the checks and fails
    // only because no firmware image is set. 3.87 matches the version the text names and gets the
    // proceed question, answered No. Model 1 gets the 201-or-300-only message.
    for (const Case& c : {Case{2, "360", {z201}}, Case{2, "361", {"Erro no envio de firmware."}}, Case{2, "387", {newer}},
                          Case{1, "361", {onlyFor}}}) {
        // The hardware code is 199 plus the simulator model: 201 for model 2, 200 for model 1. The
        // three firmware bytes are the version's ASCII digits, so "361" reads as 3.61.
        sim.setStatusByte(csHardwareCode, std::uint8_t(199 + c.simModel));
        sim.setStatusByte(csFirmware1, std::uint8_t(c.version[0]));
        sim.setStatusByte(csFirmware2, std::uint8_t(c.version[1]));
        sim.setStatusByte(csFirmware3, std::uint8_t(c.version[2]));
        prompter->boxes.clear();
        prompter->answers = {IDNO};
        // No firmware images are installed: an accepted version ends in the send's error.
        EXPECT_FALSE(session->SendFirmware());
        EXPECT_EQ(prompter->texts(), c.texts) << c.version;
        // Firmware refusals and failures leave the compiled program's state untouched.
        EXPECT_EQ(session->ProgramState(), psCompiled);
    }
}

TEST_F(SendChecks, HardwareChangeIsSavedReloadedAndCompiledIntoTheHeader) {
    // ConfigHardware hands the record to the editor callback. The callback loads it into the form
    // state, changes the name, author, network address and first scan row, and stores it back; the
    // store's ok decides whether the change counts.
    const bool changed = session->ConfigHardware(true, [](TZkHardwareConfig& hw) {
        TCplHwFormState s = CplHwLoad(hw);
        s.ProgramName = "MAQUINA";
        s.Author = "4321";
        s.NetAddress = "7";
        s.ScanRows[0] = "7";
        return CplHwStore(s, hw, true).ok;
    });
    ASSERT_TRUE(changed);
    // The edited record is compiled in, so the state stays psCompiled and the image header words
    // checked below change.
    EXPECT_EQ(session->ProgramState(), psCompiled);

    TZLQFile file;
    // The record is read back from disk under the .zlp's name, which shows the change was saved
    // and not only kept in memory.
    file.SetFileName(zlp);
    bool missing = false;
    ASSERT_TRUE(file.LoadFromFile(true, missing));
    // The name comes back padded with a space to eight characters, since "MAQUINA" has seven.
    EXPECT_EQ(file.Config().ProgramNameText(), "MAQUINA ");
    EXPECT_EQ(file.Config().AuthorCode, 4321);
    EXPECT_EQ(file.Config().NetworkAddress, 7);

    // The image header carries the name (words 18-21) and the author (word 22).
    const TCplAeeCompiler& c = *session->Compiler();
    QByteArray name;
    // Each of words 18 to 21 holds two name characters, low byte first, which together give the
    // eight bytes "MAQUINA ".
    for (int i = 18; i < 22; ++i) name.append(char(c.GetImageWord(i) & 0xFF)).append(char(c.GetImageWord(i) >> 8));
    EXPECT_EQ(name, QByteArray("MAQUINA "));
    EXPECT_EQ(c.GetImageWord(22), 4321);
    EXPECT_EQ(session->HardwareTexts().netAddress, "7");

    // Against a controller at address 1 the mismatch shows once a status is held.
    TZkNetRequest status;
    // A status request with command 17 is sent directly and waited for, so the session holds a
    // status to compare against.
    status.Command = 17;
    comm.SendRequest(status, 0);
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    session->RefreshCrcState();
    // The program's address 7 against the controller at address 1 sets the mismatch.
    EXPECT_TRUE(session->NetAddressMismatch());

    // Without a program the dialog is not offered.
    session->CloseProgram();
    prompter->boxes.clear();
    EXPECT_FALSE(session->ConfigHardware(true, [](TZkHardwareConfig&) { return true; }));
    EXPECT_EQ(prompter->texts(),
              QStringList{"Para configurar o hardware é preciso que um programa esteja aberto no compilador."});
}

// The download waits inside the session while messages run: a second send, a compile, a close or
// a hardware edit started meanwhile is refused, and the running send ends normally.
TEST_F(SendChecks, NothingStartsWhileATransferRuns) {
    // The callback runs once, at the first progress report at or past half the total. It tries
    // every other entry point while the download is still inside SendProgram.
    bool tried = false;
    comm.OnProgress = [&](TZkNetComm*, int total, int done) {
        if (tried || done < total / 2) return;
        tried = true;
        EXPECT_FALSE(session->SendProgram());
        EXPECT_FALSE(session->SendFirmware());
        EXPECT_FALSE(session->Compile());
        EXPECT_FALSE(session->ConfigHardware(true, [](TZkHardwareConfig&) { return true; }));
        // CloseProgram returns nothing, so its refusal shows only as the state staying psCompiled.
        session->CloseProgram();
        EXPECT_EQ(session->ProgramState(), psCompiled);
    };
    // The CRC is saved before the send; if it is unchanged afterwards, the refused Compile did not
    // rebuild the program.
    const std::uint16_t crc = session->Compiler()->GetProgramCRC();
    ASSERT_TRUE(session->SendProgram());
    EXPECT_TRUE(tried);
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join('|').toStdString();
    EXPECT_EQ(session->ProgramState(), psSent);
    EXPECT_EQ(session->Compiler()->GetProgramCRC(), crc);
    EXPECT_EQ(sim.frameCount(27), 1) << "one header went out";
}

TEST_F(SendChecks, FirmwareSendsTheModelsImage) {
    TZkFirmware a;
    // The header is 34 bytes and the image fills kImageSize with 0x5A, so the simulator's received
    // copies can be compared byte for byte.
    a.Header = QByteArray(34, 'H');
    a.Image = QByteArray(TZkFirmware::kImageSize, char(0x5A));
    // Only the first firmware is filled and the second is empty; the test expects the 201
    // controller to receive the first.
    comm.SetFirmware(a, TZkFirmware{});
    sim.setStatusByte(csHardwareCode, 201);
    sim.setStatusByte(csFirmware1, '3');
    sim.setStatusByte(csFirmware2, '7');
    sim.setStatusByte(csFirmware3, '0');
    session->WarnBeforeSend = true;
    session->ShowSendSuccess = true;
    // Both flags are back on, so two yes answers are needed: one for the uninterruptible-operation
    // confirmation and one for the question naming 3.87 over 3.70.
    prompter->answers = {IDYES, IDYES};
    ASSERT_TRUE(session->SendFirmware()) << prompter->texts().join('|').toStdString();
    EXPECT_EQ(prompter->texts(),
              (QStringList{"Atenção: Esta operação não pode ser interrompida!\r\nConfirma envio de firmware para o "
                           "Zlk\r\nno endereço ZKNET: 1?",
                           "Transmissão de firmware versão 3.87\r\npara Zlk201 com firmware versão 3.70\r\nno endereço "
                           "ZKNET: 1. Confirma?",
                           "Firmware enviado com sucesso."}));
    EXPECT_EQ(sim.firmwareHeader(), a.Header);
    EXPECT_TRUE(sim.firmwareData() == a.Image);
    // With a program open, a successful firmware send also moves the program to psSent. Without
    // one, the state stays psNoProgram.
    EXPECT_EQ(session->ProgramState(), psSent);

    // Without a program the firmware leaves the program state alone.
    session->CloseProgram();
    prompter->boxes.clear();
    prompter->answers = {IDYES, IDYES};
    ASSERT_TRUE(session->SendFirmware());
    EXPECT_EQ(session->ProgramState(), psNoProgram);
}
