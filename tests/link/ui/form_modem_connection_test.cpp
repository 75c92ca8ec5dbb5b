/*
 * Checks the modem connection form with a real modem drive and dialer. The number field starts
 * from the dialer's remembered last number. A blank entry is refused with a prompt, and a filled
 * one is trimmed, remembered and dialled. The drive's OnError hook collects errors, which shows
 * whether a dial was attempted.
 */
#include "link/net_drive_modem.h"
#include "link/ui/form_modem_connection.h"
#include "tests/support/scripted_prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// A minimal drive owner: default settings, drive messages hidden and received data ignored, which
// is enough to build the modem drive on its own.
class Owner final : public TZkNetDriveOwner {
public:
    TZkLinkSettings GetSettings() const override { return TZkLinkSettings::Defaults(); }
    bool ShowDriveMessages() const override { return false; }
    void DriveDataReceived(int) override {}
};

TEST(FormModemConnection, DialsTheTrimmedNumberAndRemembersIt) {
    ScopedPrompter prompter;
    Owner owner;
    TZkNetDriveModem modem(&owner);
    std::vector<TZkNetStatus> errors;
    modem.OnError = [&](TZkNetCustomDrive*, TZkNetStatus code) { errors.push_back(code); };
    TZkModemDialer::SetLastNumber(QStringLiteral("4321"));
    TZkModemDialer dialer(modem);
    TFormModemConnection form(dialer);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Conexão via Modem");
    EXPECT_EQ(form.edNumero->text(), "4321");
    EXPECT_TRUE(form.pnStatus->text().isEmpty());
    EXPECT_TRUE(form.btDiscar->isDefault());

    // A number made only of spaces counts as empty, so the form prompts and nothing is dialled.
    form.edNumero->setText(QStringLiteral("   "));
    QTest::mouseClick(form.btDiscar, Qt::LeftButton);
    EXPECT_EQ(prompter->texts(), QStringList{"Indique o número."});
    EXPECT_TRUE(errors.empty()) << "nothing dialled";

    // The port is closed here, so the initialisation cannot be sent: the dial fails with 21.
    form.edNumero->setText(QStringLiteral(" 5551234 "));
    // Surrounding spaces are trimmed before the number is remembered as the last one dialled.
    QTest::mouseClick(form.btDiscar, Qt::LeftButton);
    EXPECT_EQ(TZkModemDialer::LastNumber(), "5551234");
    EXPECT_EQ(form.pnStatus->text(), "Inicializando");
    EXPECT_FALSE(form.btDiscar->isEnabled());
    EXPECT_EQ(errors, std::vector<TZkNetStatus>{nsModemInitFailed});

    QTest::mouseClick(form.btCancelar, Qt::LeftButton);
    EXPECT_TRUE(dialer.Cancelled());
}

} // namespace
