// The program's link object: the communicator of the link library, set up as the start does.

#include "link/link_settings.h"
#include "link/net_drive.h"
#include "shell/config_records.h"
#include "shell/program_link.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramLink, CarriesThePasswordSettingsDriveModelAndTrace) {
    ProgramLink link(QStringLiteral("1234"));
    TZkNetCommVexa* comm = link.netComm();
    ASSERT_NE(comm, nullptr);
    EXPECT_EQ(comm->parent(), nullptr) << "the link object is the communicator's only owner";
    EXPECT_EQ(comm->AccessPassword(), QStringLiteral("1234"));

    TZkLinkSettings settings = TZkLinkSettings::FromBytes(DefaultLinkSettings());
    settings.MdmInit = QStringLiteral("ATZ");
    link.setSettings(settings.ToBytes());
    EXPECT_EQ(comm->GetSettings(), settings);
    // A short stored record changes only the bytes it has.
    link.setSettings(QByteArray(1, '\1'));
    // Only the first byte comes from this record: every later byte is compared with the defaults,
    // not with the settings carrying MdmInit ATZ that were applied just before.
    EXPECT_EQ(comm->GetSettings().ToBytes().mid(1), TZkLinkSettings::Defaults().ToBytes().mid(1));

    link.setDriveKind(dkTCP);
    EXPECT_EQ(comm->DriveKind(), dkTCP);
    link.setModel(2);
    EXPECT_EQ(comm->Model(), 2);

    QStringList traced;
    link.setTraceHandler([&](const QString& text) { traced << text; });
    ASSERT_TRUE(bool(comm->OnTrace));
    // Calling the communicator's OnTrace, with itself as sender, must reach the handler set on the
    // link with the text unchanged.
    comm->OnTrace(comm, QStringLiteral("TX 02"));
    EXPECT_EQ(traced, QStringList{QStringLiteral("TX 02")});
}

TEST(ProgramLink, WithoutARememberedPasswordTheDefaultHolds) {
    ProgramLink link{QString()};
    // An empty password given to the link leaves the communicator's own non-empty default in
    // place.
    EXPECT_FALSE(link.netComm()->AccessPassword().isEmpty());
}

} // namespace
