// The statistics window: counts shown and refreshed every 3 s, reset only after the question.
#include "service/ui/link_statistics_window.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QTreeWidget>

namespace {
// Each test starts with the simulated link open; SetUp fails the test if WaitOpen does not
// succeed.
class StatsWindow : public SimLinkFixture {
protected:
    StatsWindow() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
        // The counters are zeroed after the link opens, so counts left from opening it do not
        // show.
        comm.ResetErrorStatistics();
    }
    // Finds the row whose first column is the status's text and returns its second column, or an
    // empty string when no row has that text.
    QString Value(TFormCplErrorStats& w, TZkNetStatus code) {
        const QString name = TZkNetComm::StatusToText(code, true);
        for (int i = 0; i < w.ValuesList()->topLevelItemCount(); ++i)
            if (w.ValuesList()->topLevelItem(i)->text(0) == name) return w.ValuesList()->topLevelItem(i)->text(1);
        return {};
    }
    ScopedPrompter prompter;
};
} // namespace

TEST_F(StatsWindow, ShowsRefreshesAndResets) {
    TFormCplErrorStats window(&comm);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    // 23 rows; the status with code 2 is not among them.
    EXPECT_EQ(window.ValuesList()->topLevelItemCount(), 23);
    EXPECT_EQ(Value(window, nsExecuting), QString()) << "code 2 is never listed";
    EXPECT_EQ(Value(window, nsTimeout), QStringLiteral("0"));
    // Dropping command 17 makes the request below fail and adds to the counters, but the window
    // shows the new counts only after its next refresh.
    sim.addFault({FaultKind::Drop, 17, 0, -1});
    TZkNetRequest r;
    r.Command = 17;
    EXPECT_FALSE(comm.ExecuteRequest(r, 0));
    sim.clearFaults();
    EXPECT_EQ(Value(window, nsRetrying), QStringLiteral("0")) << "not refreshed yet";
    // Waits one refresh period plus 10 ms on the test clock, so one timer refresh has run.
    ClockWaitFor(TFormCplErrorStats::kUpdateMs + 10);
    const QString retries = Value(window, nsRetrying);
    EXPECT_NE(retries, QStringLiteral("0"));
    // No leaves every count as it was; Yes then sets every row to 0.
    prompter->answers = {IDNO};
    window.Reset();
    EXPECT_EQ(Value(window, nsRetrying), retries);
    prompter->answers = {IDYES};
    window.Reset();
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Confirma reset dos contadores de estatísticas de comunicação?"));
    for (int i = 0; i < window.ValuesList()->topLevelItemCount(); ++i)
        EXPECT_EQ(window.ValuesList()->topLevelItem(i)->text(1), QStringLiteral("0"));
}
