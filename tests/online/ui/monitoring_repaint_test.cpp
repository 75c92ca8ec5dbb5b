// Monitoring repaints what changed and nothing else: a value, a node lamp or a module lamp the
// controller changes repaints its own row or lamp; readings that bring the same values again
// repaint nothing (paint events counted on the lists and the fronts).
#include "online/ui/compile_window.h"
#include "tests/online/program_session_fixture.h"

#include <QApplication>
#include <QPaintEvent>

#include <map>

namespace {

// The paint events each watched widget received, and the region they covered.
class PaintLog : public QObject {
public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    int Count(const QObject* widget) const {
        const auto it = m_count.find(widget);
        return it == m_count.end() ? 0 : it->second;
    }
    int Total() const {
        int n = 0;
        for (const auto& [widget, count] : m_count) n += count;
        return n;
    }
    QRegion Region(const QObject* widget) const {
        const auto it = m_region.find(widget);
        return it == m_region.end() ? QRegion() : it->second;
    }
    void Clear() {
        m_count.clear();
        m_region.clear();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_count[watched];
            m_region[watched] += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    std::map<const QObject*, int> m_count;
    std::map<const QObject*, QRegion> m_region;
};

class MonitoringRepaint : public SessionFixture {
protected:
    MonitoringRepaint() : SessionFixture(Transport::Tcp, 2) {}

    void SetUp() override {
        SessionFixture::SetUp();
        sim.setStatusByte(34, 2); // two expansion modules
        window = std::make_unique<TFormCompileInterface>(&comm);
        window->SetDeviceModel(mdl201);
        window->resize(1000, 700);
        window->show();
        window->Online().RequestStatus();
        ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy() && comm.StatusTime().isValid(); }, 5000));
        window->Online().RebuildElementLists();
        ASSERT_GE(window->lbVars->Count(), 17);
        ASSERT_GE(window->lbNodes->Count(), 8);
        ASSERT_TRUE(window->Online().Monitor().StartMonitoring(true));
        // The first readings draw every value once.
        ASSERT_TRUE(Cycles(2));
        log.Watch(window->lbVars->viewport());
        log.Watch(window->lbNodes->viewport());
        log.Watch(window->Rack->CpuFront());
        for (int i = 0; i < window->Rack->ModuleCount(); ++i) log.Watch(window->Rack->Module(i));
    }
    void TearDown() override {
        window.reset();
        SessionFixture::TearDown();
    }

    // Waits for `n` whole monitoring cycles after the one running now, then lets every pending
    // repaint happen.
    bool Cycles(int n) {
        const int start = sim.frameCount(17);
        const bool done = ClockWaitUntil([&] { return sim.frameCount(17) >= start + n + 1; }, 20000);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        return done;
    }
    TClpZlkFront200Exp* Expansion(int moduleNumber) const {
        for (int i = 0; i < window->Rack->ModuleCount(); ++i)
            if (auto* e = qobject_cast<TClpZlkFront200Exp*>(window->Rack->Module(i)); e && e->ModuleNumber() == moduleNumber)
                return e;
        return nullptr;
    }
    QRect Row(TCplZlkElementList* list, int index) const { return list->visualRect(list->model()->index(index, 0)); }

    std::unique_ptr<TFormCompileInterface> window;
    PaintLog log;
};

} // namespace

TEST_F(MonitoringRepaint, OnlyChangedRowsAndLampsRepaint) {
    // The same values cycle after cycle: nothing is drawn again.
    ASSERT_TRUE(Cycles(3));
    EXPECT_EQ(log.Total(), 0) << "variables " << log.Count(window->lbVars->viewport()) << ", nodes "
                              << log.Count(window->lbNodes->viewport()) << ", CPU " << log.Count(window->Rack->CpuFront());

    // V3 (E4) takes a new value, node E10 (bit 7 of the system nodes) lights, and output S2 of
    // module 1 lights: their rows and lamps repaint, and nothing else.
    TCplVar* v3 = window->Online().VariableAt(3);
    TCplNode* e10 = window->Online().NodeAt(1);
    TClpZlkFront200Exp* module1 = Expansion(1);
    TClpZlkFront200Exp* module2 = Expansion(2);
    ASSERT_TRUE(v3 && e10 && module1 && module2);
    ASSERT_EQ(e10->Address, 7);
    log.Clear();
    sim.setDataWord(3, 1234);
    sim.setNodeWord(0, 1u << 7);
    sim.setIoWord(0, 0x0002); // outputs of module 1: S2
    ASSERT_TRUE(Cycles(2));
    EXPECT_EQ(v3->Value.Word, 1234);
    EXPECT_EQ(e10->LampState, 2);
    EXPECT_EQ(module1->Led(10)->LampState, 2);

    EXPECT_GE(log.Count(window->lbVars->viewport()), 1);
    EXPECT_EQ(log.Region(window->lbVars->viewport()), QRegion(Row(window->lbVars, 3)));
    EXPECT_GE(log.Count(window->lbNodes->viewport()), 1);
    EXPECT_EQ(log.Region(window->lbNodes->viewport()), QRegion(Row(window->lbNodes, 1)));
    EXPECT_GE(log.Count(module1), 1);
    EXPECT_EQ(log.Region(module1), QRegion(module1->Led(10)->Rect()));
    EXPECT_EQ(log.Count(module2), 0);
    EXPECT_EQ(log.Count(window->Rack->CpuFront()), 0);

    // The new values stay: nothing more is drawn.
    log.Clear();
    ASSERT_TRUE(Cycles(2));
    EXPECT_EQ(log.Total(), 0);

    // The link closes: every value turns grey and every lamp goes out, so all of it repaints.
    comm.SetActive(false);
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsOpen(); }, 5000));
    QApplication::processEvents();
    EXPECT_TRUE(v3->Stale);
    EXPECT_GE(log.Count(window->lbVars->viewport()), 1);
    EXPECT_GE(log.Count(window->lbNodes->viewport()), 1);
    EXPECT_GE(log.Count(module1), 1);
}

TEST(ZlkFrontRepaint, SettersRepaintChangedLampsOnly) {
    // Each setter twice with a new value, then with the same one: the first repaints the lamps
    // that changed (their rectangles alone), the second nothing.
    auto flush = [] {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    };
    TCplZlkRack rack;
    rack.resize(800, 336);
    rack.AddModule(0, TCplFrontClass::ExpIHM);
    rack.AddModule(1, TCplFrontClass::Exp200);
    rack.show();
    flush();
    auto* ihm = rack.IHMFront();
    auto* exp = qobject_cast<TClpZlkFront200Exp*>(rack.Module(1));
    TClpZlkFront200Cpu* cpu = rack.Cpu();
    ASSERT_TRUE(ihm && exp && cpu);
    // Known states to start from: every lamp out, nothing forced, a blank display.
    const std::uint8_t zero[4] = {};
    rack.SetModuleInputs(zero);
    ihm->SetLedNodosSys(zero);
    cpu->SetExecLed(false);
    flush();
    PaintLog log;
    for (QWidget* w : {static_cast<QWidget*>(ihm), static_cast<QWidget*>(exp), static_cast<QWidget*>(cpu)}) log.Watch(w);

    const std::uint8_t lights[4] = {0, 0, 0x80, 0}; // "LUZ MSB"
    const std::uint8_t dots[2] = {0x01, 0x80};
    const std::uint8_t one[1] = {0x05};
    struct Case {
        const char* name;
        std::function<void()> set;
        QWidget* front;
        QRegion expected;
    };
    const Case cases[] = {
        {"inputs", [&] { rack.SetModuleInputs(one); }, exp, QRegion(exp->Led(1)->Rect()) + exp->Led(3)->Rect()},
        {"outputs forced", [&] { rack.SetModuleOutputsForced(one); }, exp,
         QRegion(exp->Led(9)->Rect()) + exp->Led(11)->Rect()},
        {"active", [&] { rack.SetModulesActive(true); }, exp, QRegion(exp->Led(0)->Rect())},
        {"HMI lamps", [&] { ihm->SetLedNodosSys(lights); }, ihm, QRegion(ihm->GetIHMLed(1)->Rect())},
        {"HMI display", [&] { ihm->SetDisplayImage(dots, 2); }, ihm, QRegion(ihm->Display().Rect())},
        {"HMI inputs", [&] { ihm->SetIHMInputs(3, 0); }, ihm, QRegion(ihm->InputBox(1)->Rect())},
        {"CPU exec", [&] { cpu->SetExecLed(true); }, cpu, QRegion(cpu->LedExec()->Rect())},
    };
    for (const Case& c : cases) {
        log.Clear();
        c.set();
        flush();
        EXPECT_EQ(log.Count(c.front), 1) << c.name;
        EXPECT_EQ(log.Region(c.front), c.expected) << c.name;
        EXPECT_EQ(log.Total(), log.Count(c.front)) << c.name << ": another front repainted";
        log.Clear();
        c.set();
        flush();
        EXPECT_EQ(log.Total(), 0) << c.name << " again";
    }
    // What changed is what shows.
    EXPECT_EQ(exp->Led(3)->LampState, 2);
    EXPECT_TRUE(exp->Led(11)->Forced);
    EXPECT_TRUE(ihm->Display().Dot(0, 0));
    EXPECT_TRUE(ihm->Display().Dot(1, 7));
    EXPECT_FALSE(ihm->Display().Dot(1, 6));
}
