// The drawn fronts and the rack: lamps and the HMI display probed on rendered pixels, click
// reporting through real mouse events, and the arranging and scrolling of modules.
#include "model/base/errors.h"
#include "online/ui/rack_view.h"
#include "tests/online/ui/display_picture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// One reported element action: the module number, element kind, element index, action code and
// click point. The defaulted == lets EXPECT_EQ compare whole vectors of them.
struct Action {
    int module, kind, index, action, x, y;
    bool operator==(const Action&) const = default;
};

// Lets gtest print a failing Action as its six numbers in braces.
std::ostream& operator<<(std::ostream& os, const Action& a) {
    return os << "{" << a.module << "," << a.kind << "," << a.index << "," << a.action << "," << a.x << "," << a.y << "}";
}

// The centre of the lamp square of a captioned lamp.
QPoint LampCentre(const TCplLed& led) {
    // The lamp square is found by the same layout as the drawing: the inset is removed from both
    // sides, the square's side is the height less 4, and it sits 2 px from the left or 1 px short
    // of the right edge. For example, a frame 14 px high at left 5 gives side 10, left 7 and
    // centre (12, top + 7).
    const QRect f = led.Rect().adjusted(led.Inset, 0, -led.Inset, 0);
    const int side = f.height() - 4;
    const int left = led.LampAtRight ? f.right() - 1 - side : f.left() + 2;
    return QPoint(left + side / 2, f.top() + 2 + side / 2);
}

// Grabs the whole widget on every call, so each probe sees the paint after the latest setter.
QColor Pixel(QWidget& w, QPoint at) { return w.grab().toImage().pixelColor(at); }

// A right press and the context menu it brings, delivered to the widget itself.
void RightClick(QWidget* w, QPoint at) {
    // Sends press, context-menu and release straight to the widget in that order, so no window
    // focus or pointer position is needed. The press holds the right button and the release holds
    // none.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(w, &press);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &menu);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::RightButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

} // namespace

// Both CPU models run the same checks. A 201 front is held through the 200 type, and only the
// power lamp's lit colour differs between them.
TEST(ZlkFronts, CpuLampsFollowTheSettersOnBothModels) {
    for (bool model2 : {false, true}) {
        std::unique_ptr<TClpZlkFront200Cpu> cpu(model2 ? new TClpZlkFront201Cpu(nullptr) : new TClpZlkFront200Cpu(nullptr));
        // Before any setter the power lamp is silver. After SetExecLed(false) an unlit lamp is
        // black, not silver.
        EXPECT_EQ(Pixel(*cpu, LampCentre(*cpu->LedEnerg())), QColor(192, 192, 192)) << "power off is silver";
        cpu->SetPowerLed(true);
        cpu->SetErrorLed(true);
        cpu->SetExecLed(false);
        EXPECT_EQ(Pixel(*cpu, LampCentre(*cpu->LedEnerg())), model2 ? QColor(0, 255, 255) : QColor(0, 255, 0));
        EXPECT_EQ(Pixel(*cpu, LampCentre(*cpu->LedErro())), QColor(255, 0, 0));
        EXPECT_EQ(Pixel(*cpu, LampCentre(*cpu->LedExec())), QColor(0, 0, 0));
        // The largest 16-bit address is written out whole in the caption.
        cpu->SetNetAddress(65535);
        EXPECT_EQ(cpu->CaptionBox().Text, QStringLiteral("ZKNET 65535"));
    }
    EXPECT_EQ(CpuFrontClass(mdl200), TCplFrontClass::Cpu200);
    EXPECT_EQ(CpuFrontClass(mdl201), TCplFrontClass::Cpu201);
    // A model with no CPU front class must throw EZkError with this exact message. Returning
    // normally fails the test.
    try {
        CpuFrontClass(mdl300);
        ADD_FAILURE() << "model 3 has no CPU front";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro interno - Dispositivo não reconhecido ao obter classe de CPU."));
    }
}

// The lamp list of an expansion front holds ATIVO at index 0, E1..E8 at 1..8 and S1..S8 at 9..16.
// An input bit b lights list index 1 + b, and an output bit b lights 9 + b.
TEST(ZlkFronts, ExpansionLampsAndForcedGroundFromStatusBytes) {
    TClpZlkFront200Exp exp(3, nullptr);
    // Bits 0, 2 and 7 light E1, E3 and E8. Output bit 1 lights S2 (index 10), and the same bit in
    // the forced byte gives S2 its yellow ground.
    exp.SetInputs(0b1000'0101);
    exp.SetOutputs(0b0000'0010);
    exp.SetOutputsForced(0b0000'0010);
    exp.SetActive(true);
    const QImage img = exp.grab().toImage();
    struct Case {
        int listIndex;
        QColor lamp;
    };
    // ATIVO is green once active. Every other lit lamp is red and every unlit one is black.
    for (const Case& c :
         {Case{0, QColor(0, 255, 0)}, Case{1, QColor(255, 0, 0)}, Case{2, QColor(0, 0, 0)}, Case{3, QColor(255, 0, 0)},
          Case{8, QColor(255, 0, 0)}, Case{9, QColor(0, 0, 0)}, Case{10, QColor(255, 0, 0)}, Case{16, QColor(0, 0, 0)}})
        EXPECT_EQ(img.pixelColor(LampCentre(*exp.Led(c.listIndex))), c.lamp) << c.listIndex;
    // The forced output S2 stands on yellow, S1 on the plain ground (probed right of the lamp).
    auto ground = [&](int i) { return img.pixelColor(exp.Led(i)->Rect().right() - 3, exp.Led(i)->Rect().center().y()); };
    // The ground is probed 3 px inside the lamp's right edge at its vertical centre, clear of the
    // lamp square.
    EXPECT_EQ(ground(10), QColor(255, 255, 8));
    EXPECT_EQ(ground(9), QColor(223, 223, 222));
    QRect r;
    // GetIORect counts outputs from 1, so output 8 is S8 at list index 16. Output 9, index -1 and
    // the ATIVO kind all answer false.
    EXPECT_TRUE(exp.GetIORect(fkOutput, 8, r));
    EXPECT_EQ(r, exp.Led(16)->Rect());
    EXPECT_FALSE(exp.GetIORect(fkOutput, 9, r)) << "past the list";
    EXPECT_FALSE(exp.GetIORect(fkInput, -1, r));
    EXPECT_FALSE(exp.GetIORect(fkActive, 0, r));
}

// Each byte is one column of one 8-dot page: byte p*128 + c, bit b is dot (c, p*8 + b). The ten
// bytes here fill only the first ten columns of page 0, so 0x01 at column 0 is (0, 0), 0x80 at
// column 1 is (1, 7), and 0xFF at column 9 lights rows 0..7.
TEST(ZlkFronts, DisplayImageDrawsPagesOfColumnBytesAtTwiceTheSize) {
    TClpZlkFront201ExpIHM ihm(0, nullptr);
    const std::uint8_t ten[10] = {0x01, 0x80, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    ihm.SetDisplayImage(ten, 10);
    const TCplIHMDisplay& d = ihm.Display();
    EXPECT_TRUE(d.Dot(0, 0));
    EXPECT_TRUE(d.Dot(1, 7));
    EXPECT_FALSE(d.Dot(1, 0));
    for (int row = 0; row < 8; ++row) EXPECT_TRUE(d.Dot(9, row));
    EXPECT_FALSE(d.Dot(9, 8)) << "page 1 stays blank";
    EXPECT_FALSE(d.Dot(10, 0));
    // Pixels: each dot is 2 x 2 inside the 1-pixel frame (probed clear of the mouse read-out).
    std::vector<std::uint8_t> image(300, 0);
    image[100] = 0x80;      // page 0, column 100, bit 7: dot (100, 7)
    image[128 + 60] = 0x01; // page 1, column 60, bit 0: dot (60, 8)
    ihm.SetDisplayImage(image.data(), int(image.size()));
    const QImage img = ihm.grab().toImage();
    // The dot grid starts inside the 1-pixel frame. Dot (c, r) covers origin + (2c, 2r) and the
    // next pixel right and down, so dot (100, 7) fills (200, 14)..(201, 15).
    const QPoint origin = d.Rect().topLeft() + QPoint(1, 1);
    for (QPoint dot : {QPoint(100, 7), QPoint(60, 8)})
        for (QPoint sub : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
            EXPECT_EQ(img.pixelColor(origin + 2 * dot + sub), QColor(Qt::white)) << dot.x() << "," << dot.y();
    // Neighbouring dots stay black. Dot (127, 63) being inside the image shows the 128 x 64 dots
    // span 256 x 128 pixels.
    for (QPoint dot : {QPoint(101, 7), QPoint(100, 6), QPoint(60, 9), QPoint(127, 63)})
        EXPECT_EQ(img.pixelColor(origin + 2 * dot), QColor(Qt::black)) << dot.x() << "," << dot.y();
    EXPECT_EQ(img.pixelColor(d.Rect().topLeft() + QPoint(100, 0)), QColor(128, 128, 128)) << "grey frame";

    // A full image: the last byte is page 7, column 127; a longer one is cut at 1024.
    std::vector<std::uint8_t> full(1500, 0);
    // Byte 1023 is page 7, column 127, so bit 7 is dot (127, 63). Byte 1024, with every bit set,
    // is past the image.
    full[1023] = 0x80;
    full[1024] = 0xFF;
    ihm.SetDisplayImage(full.data(), int(full.size()));
    EXPECT_TRUE(d.Dot(127, 63));
    // Dot (0, 0) was lit by the ten-byte image. It is dark now because each call redraws from
    // black and byte 1024 is not drawn at the start.
    EXPECT_FALSE(d.Dot(0, 0)) << "the image is redrawn from black";
}

// For these lamps LampState 2 reads as lit (red) and 1 as unlit (black).
TEST(ZlkFronts, HmiLampsFromSystemNodesAndTheirErrors) {
    TClpZlkFront201ExpIHM ihm(0, nullptr);
    const std::uint8_t nodes[4] = {0, 0, 0xA0, 0x01}; // light MSB and buzzer, output
    ihm.SetLedNodosSys(nodes);
    ihm.SetUpdateLed(true);
    // The second value lands in input box 2.
    ihm.SetIHMInputs(7, 200);
    EXPECT_EQ(ihm.GetIHMLed(ihmLuzMsb)->LampState, 2);
    EXPECT_EQ(ihm.GetIHMLed(ihmLuzLsb)->LampState, 1);
    EXPECT_EQ(ihm.GetIHMLed(ihmBuzz)->LampState, 2);
    EXPECT_EQ(ihm.GetIHMLed(ihmSaida)->LampState, 2);
    // GetIHMLed answers only the four node lamps, and 4 gives null. The update lamp is reached
    // through LedByTag instead.
    EXPECT_EQ(ihm.GetIHMLed(4), nullptr);
    EXPECT_EQ(ihm.LedByTag(ihmAtualizar)->Caption, QStringLiteral("ATUALIZAR"));
    const QImage img = ihm.grab().toImage();
    EXPECT_EQ(img.pixelColor(LampCentre(*ihm.GetIHMLed(ihmLuzMsb))), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(LampCentre(*ihm.GetIHMLed(ihmLuzLsb))), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(LampCentre(*ihm.LedByTag(ihmAtualizar))), QColor(255, 0, 0));
    EXPECT_EQ(ihm.InputBox(2)->Number, 200);
    try {
        // A span of three node bytes is refused with EZkError.
        ihm.SetLedNodosSys(std::span<const std::uint8_t>(nodes, 3));
        ADD_FAILURE() << "three bytes are refused";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro interno - IHM - SetLedNodosSys"));
    }
}

// Codes 0 and 8 both read ">128" in the 9-point font. Codes 1..7 run from 32 to 2G, with 32 and 64
// in 12 points and the rest in 10.
TEST(ZlkFronts, CardSlotTextsBySizeCode) {
    const char* texts[] = {">128", "32", "64", "128", "256", "512", "1G", "2G", ">128"};
    const int sizes[] = {9, 12, 12, 10, 10, 10, 10, 10, 9};
    for (int code = 0; code <= 8; ++code) {
        EXPECT_EQ(TCplMMCCard::SizeText(std::uint8_t(code)), QString::fromLatin1(texts[code])) << code;
        EXPECT_EQ(TCplMMCCard::FontSize(std::uint8_t(code)), sizes[code]) << code;
    }
    // Present and absent slots are drawn in their own colours.
    TClpZlkFront200Cpu cpu(nullptr);
    // Probed 10 px right and 3 px down from the slot's corner, inside the slot: silver while
    // absent, green once present.
    const QPoint inside = cpu.Card().Rect().topLeft() + QPoint(10, 3);
    EXPECT_EQ(Pixel(cpu, inside), QColor(192, 192, 192));
    cpu.SetCardPresent(true);
    EXPECT_TRUE(cpu.CardPresent());
    EXPECT_EQ(Pixel(cpu, inside), QColor(0, 232, 0));
}

TEST(ZlkFronts, ClicksReportKindIndexAndAction) {
    TClpZlkFront200Cpu cpu(nullptr);
    TClpZlkFront200Exp exp(2, nullptr);
    TClpZlkFront201ExpIHM ihm(0, nullptr);
    std::vector<Action> got;
    // Each front is shown and its OnElementAction collected into got. The sender pointer is
    // dropped. The CPU and HMI report module 0 and the expansion reports its module 2.
    for (TCustomCplZlkFront* f : std::initializer_list<TCustomCplZlkFront*>{&cpu, &exp, &ihm}) {
        f->show();
        QObject::connect(f, &TCustomCplZlkFront::OnElementAction,
                         [&](TCustomCplZlkFront*, int m, int k, int i, int a, int x, int y) {
                             got.push_back({m, k, i, a, x, y});
                         });
    }
    const QRect d = ihm.Display().Rect();
    struct Case {
        TCustomCplZlkFront* front;
        QPoint at;
        int action;
        std::vector<Action> expected;
    };
    const QPoint card = cpu.Card().Rect().center();
    const QPoint e3 = exp.Led(3)->Rect().center();
    const QPoint s1 = exp.Led(9)->Rect().center();
    const QPoint ativo = exp.Led(0)->Rect().center();
    const QPoint cpuCaption = cpu.CaptionBox().Rect().center();
    const QPoint luzLsb = ihm.GetIHMLed(ihmLuzLsb)->Rect().center();
    const QPoint update = ihm.LedByTag(ihmAtualizar)->Rect().center();
    const QPoint varY = ihm.CursorVarY()->Rect().center();
    const QPoint e1 = ihm.InputBox(1)->Rect().center();
    // CPU lamps, empty ground, HMI input boxes and the HMI caption report nothing. Display clicks
    // report the dot under the pointer, found by removing the frame and halving: offset (101, 51)
    // gives ((101-1)/2, (51-1)/2) = (50, 25). Offsets beyond the dots are clamped to 0..127 and
    // 0..63.
    const std::vector<Case> cases{
        {&cpu, card, faDblClick, {{0, fkCard, 0, faDblClick, card.x(), card.y()}}},
        {&cpu, cpuCaption, faClick, {{0, fkCaption, 0, faClick, cpuCaption.x(), cpuCaption.y()}}},
        {&cpu, LampCentre(*cpu.LedErro()), faDblClick, {}},
        {&exp, e3, faClick, {{2, fkInput, 3, faClick, e3.x(), e3.y()}}},
        {&exp, s1, faDblClick, {{2, fkOutput, 1, faDblClick, s1.x(), s1.y()}}},
        {&exp, ativo, faContextMenu, {{2, fkActive, 0, faContextMenu, ativo.x(), ativo.y()}}},
        {&exp, QPoint(3, 100), faClick, {}},
        // The display reports the dot, clamped to the display.
        {&ihm, d.topLeft(), faDblClick, {{0, fkDisplay, 0, faDblClick, 0, 0}}},
        {&ihm, d.bottomRight(), faDblClick, {{0, fkDisplay, 0, faDblClick, 127, 63}}},
        {&ihm, d.topLeft() + QPoint(101, 51), faClick, {{0, fkDisplay, 0, faClick, 50, 25}}},
        {&ihm, luzLsb, faDblClick, {{0, fkIHMLed, ihmLuzLsb, faDblClick, luzLsb.x(), luzLsb.y()}}},
        {&ihm, update, faDblClick, {{0, fkIHMLed, ihmAtualizar, faDblClick, update.x(), update.y()}}},
        {&ihm, varY, faDblClick, {{0, fkVariable, 0, faDblClick, varY.x(), varY.y()}}},
        {&ihm, e1, faDblClick, {}},
        {&ihm, ihm.CaptionBox().Rect().center(), faDblClick, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        got.clear();
        if (c.action == faClick) {
            // A double click is followed by a separate release, as in the rack test below. A
            // context menu goes through RightClick because QTest has no context-menu helper.
            QTest::mouseClick(c.front, Qt::LeftButton, {}, c.at);
        } else if (c.action == faDblClick) {
            QTest::mouseDClick(c.front, Qt::LeftButton, {}, c.at);
            QTest::mouseRelease(c.front, Qt::LeftButton, {}, c.at);
        } else {
            RightClick(c.front, c.at);
        }
        // A double click reports its first click too; the double click comes last.
        if (c.action == faDblClick && !got.empty() && got.front().action == faClick) got.erase(got.begin());
        EXPECT_EQ(got, c.expected) << "case " << i;
    }
    // The last display click, (50, 25), stays as the mouse read-out after later double clicks on
    // lamps and the cursor variable outside the display.
    EXPECT_EQ(ihm.MouseColumn(), 50);
    EXPECT_EQ(ihm.MouseRow(), 25);
}

namespace {

// The rack is shown so that its popup menu can open and report isVisible.
struct RackFixture : ::testing::Test {
    TCplZlkRack rack;
    QMenu menu;
    void SetUp() override {
        rack.PopupMenu = &menu;
        rack.show();
    }
};

} // namespace

// In the rack, only output lamps open the forcing menu. Opening it sets the menu's Tag property to
// 1 and records the element in PopupTarget. Tag 7 is a marker that a right click on ATIVO must
// leave alone.
TEST_F(RackFixture, ForcingMenuOnOutputLampsOnlyAndDoubleClickEvents) {
    rack.AddModule(1, TCplFrontClass::Exp200);
    auto* m2 = static_cast<TClpZlkFront200Exp*>(rack.AddModule(2, TCplFrontClass::Exp200));
    EXPECT_EQ(m2->CaptionBox().Text, QStringLiteral("Módulo 2"));
    menu.setProperty("Tag", 7);
    RightClick(m2, m2->Led(0)->Rect().center()); // "ATIVO"
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(menu.property("Tag").toInt(), 7) << "no menu business for ATIVO";

    // List index 13 is S5, so the target index is 5.
    RightClick(m2, m2->Led(13)->Rect().center()); // S5
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.property("Tag").toInt(), 1);
    EXPECT_EQ(rack.PopupTarget.Kind, fkOutput);
    EXPECT_EQ(rack.PopupTarget.Module, 2);
    EXPECT_EQ(rack.PopupTarget.Index, 5);
    EXPECT_EQ(rack.PopupTarget.Action, faContextMenu);
    // The menu is hidden so it does not take the mouse events that follow.
    menu.hide();

    std::vector<Action> leds;
    int cards = 0, captions = 0;
    // The rack's lamp signal carries no click point, so x and y are recorded as 0.
    QObject::connect(&rack, &TCplZlkRack::OnModuleLedDblClick, [&](TCplZlkRack*, int m, int k, int i, int a) {
        leds.push_back({m, k, i, a, 0, 0});
    });
    QObject::connect(&rack, &TCplZlkRack::OnCardDblClick, [&] { ++cards; });
    QObject::connect(&rack, &TCplZlkRack::OnCaptionDblClick, [&] { ++captions; });
    QTest::mouseDClick(m2, Qt::LeftButton, {}, m2->Led(2)->Rect().center());  // E2
    QTest::mouseRelease(m2, Qt::LeftButton, {}, m2->Led(2)->Rect().center()); // the double click's release
    // A CPU front exists without any AddModule call.
    auto* cpu = rack.Cpu();
    ASSERT_NE(cpu, nullptr);
    QTest::mouseDClick(cpu, Qt::LeftButton, {}, cpu->Card().Rect().center());
    QTest::mouseRelease(cpu, Qt::LeftButton, {}, cpu->Card().Rect().center()); // the double click's release
    QTest::mouseDClick(cpu, Qt::LeftButton, {}, cpu->CaptionBox().Rect().center());
    QTest::mouseRelease(cpu, Qt::LeftButton, {}, cpu->CaptionBox().Rect().center()); // the double click's release
    // A single click on the card must not count as a card double click, so cards stays 1.
    QTest::mouseClick(cpu, Qt::LeftButton, {}, cpu->Card().Rect().center());
    EXPECT_EQ(leds, (std::vector<Action>{{2, fkInput, 2, faDblClick, 0, 0}}));
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(captions, 1);

    // The HMI front's events.
    rack.ClearModules();
    auto* ihm = static_cast<TClpZlkFront201ExpIHM*>(rack.AddModule(0, TCplFrontClass::ExpIHM));
    rack.AddModule(1, TCplFrontClass::Exp200);
    ASSERT_TRUE(rack.HasIHMModule());
    std::vector<std::pair<int, int>> dots;
    std::vector<int> hmiLeds;
    int vars = 0;
    QObject::connect(&rack, &TCplZlkRack::OnIHMDisplayDblClick,
                     [&](TCplZlkRack*, int c, int r) { dots.emplace_back(c, r); });
    QObject::connect(&rack, &TCplZlkRack::OnIHMLedDblClick, [&](TCplZlkRack*, int i) { hmiLeds.push_back(i); });
    QObject::connect(&rack, &TCplZlkRack::OnIHMVarDblClick, [&] { ++vars; });
    // Offset (21, 9) is dot ((21-1)/2, (9-1)/2) = (10, 4).
    QTest::mouseDClick(ihm, Qt::LeftButton, {}, ihm->Display().Rect().topLeft() + QPoint(21, 9));
    QTest::mouseRelease(ihm, Qt::LeftButton, {},
                        ihm->Display().Rect().topLeft() + QPoint(21, 9)); // the double click's release
    QTest::mouseDClick(ihm, Qt::LeftButton, {}, ihm->LedByTag(ihmBuzz)->Rect().center());
    QTest::mouseRelease(ihm, Qt::LeftButton, {}, ihm->LedByTag(ihmBuzz)->Rect().center()); // the double click's release
    // The X cursor variable raises the same OnIHMVarDblClick as the Y one.
    QTest::mouseDClick(ihm, Qt::LeftButton, {}, ihm->CursorVarX()->Rect().center());
    QTest::mouseRelease(ihm, Qt::LeftButton, {}, ihm->CursorVarX()->Rect().center()); // the double click's release
    EXPECT_EQ(dots, (std::vector<std::pair<int, int>>{{10, 4}}));
    EXPECT_EQ(hmiLeds, std::vector<int>{ihmBuzz});
    EXPECT_EQ(vars, 1);
}

// Byte n goes to the n-th expansion front, and the HMI front takes none. A span shorter than the
// expansion count leaves the later fronts as they were, with LampState 0.
TEST_F(RackFixture, ModuleBytesGoToExpansionFrontsInOrderSkippingTheHmi) {
    rack.AddModule(0, TCplFrontClass::ExpIHM);
    auto* a = static_cast<TClpZlkFront200Exp*>(rack.AddModule(1, TCplFrontClass::Exp200));
    auto* b = static_cast<TClpZlkFront200Exp*>(rack.AddModule(2, TCplFrontClass::Exp200));
    const std::uint8_t bytes[3] = {0x01, 0x80, 0xFF};
    rack.SetModuleInputs(std::span<const std::uint8_t>(bytes, 1)); // at most count bytes
    EXPECT_EQ(a->Led(1)->LampState, 2);
    EXPECT_EQ(b->Led(8)->LampState, 0) << "untouched";
    // The second byte, 0x80, lights b's S8 (list 16). The forced byte marks b's E8 (list 8).
    rack.SetModuleOutputs(bytes);
    EXPECT_EQ(b->Led(16)->LampState, 2);
    rack.SetModuleInputsForced(bytes);
    EXPECT_TRUE(b->Led(8)->Forced);
    rack.SetModulesActive(true);
    // An active ATIVO lamp has LampState 3.
    EXPECT_EQ(a->Led(0)->LampState, 3);
    rack.SetNetAddress(12);
    EXPECT_EQ(rack.Cpu()->CaptionBox().Text, QStringLiteral("ZKNET 12"));
    // Changing the CPU class replaces the CPU front with the new class and empties the module
    // list.
    rack.SetCpuClass(TCplFrontClass::Cpu201);
    EXPECT_NE(qobject_cast<TClpZlkFront201Cpu*>(rack.CpuFront()), nullptr);
    EXPECT_EQ(rack.ModuleCount(), 0) << "a new CPU class rebuilds the rack";
}

// Each scroll step is 73 px and a page is six steps. With 20 expansions, one page right is -438 =
// 6 * 73. A page right with 8 expansions would pass the last module, so it stops at the limit of
// -146 that two single steps also reach. Visible lists indices into the rack's module list, where
// the HMI is index 0.
TEST_F(RackFixture, ArrangingAndScrolling) {
    enum Press { R, L, PR, PL };
    struct Case {
        bool hmi;
        int expansions;
        std::vector<Press> presses;
        int offset;
        std::vector<int> visible; // module indices shown
        bool left, right;
    };
    // Six expansions fit, but an HMI and three expansions do not, so the HMI front is wider than
    // an expansion front.
    const std::vector<Case> cases{
        {false, 2, {}, 0, {0, 1}, false, false},
        {false, 6, {}, 0, {0, 1, 2, 3, 4, 5}, false, false},
        {false, 8, {}, 0, {0, 1, 2, 3, 4, 5}, false, true},
        {false, 8, {R}, -73, {0, 1, 2, 3, 4, 5, 6}, true, true},
        {false, 8, {R, R}, -146, {1, 2, 3, 4, 5, 6, 7}, true, false},
        {false, 8, {R, R, L}, -73, {0, 1, 2, 3, 4, 5, 6}, true, true},
        // A page right comes back by whole steps when the modules end before the right edge.
        {false, 8, {PR}, -146, {1, 2, 3, 4, 5, 6, 7}, true, false},
        {false, 8, {PR, PL}, 0, {0, 1, 2, 3, 4, 5}, false, true},
        {false, 20, {PR}, -438, {5, 6, 7, 8, 9, 10, 11}, true, true},
        {false, 20, {PR, PR, PL}, -438, {5, 6, 7, 8, 9, 10, 11}, true, true},
        {true, 2, {}, 0, {0, 1, 2}, false, false},
        {true, 3, {}, 0, {0, 1, 2}, false, true},
        {true, 3, {R}, -73, {0, 1, 2, 3}, true, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        rack.ClearModules();
        if (c.hmi) rack.AddModule(0, TCplFrontClass::ExpIHM);
        for (int n = 1; n <= c.expansions; ++n) rack.AddModule(n, TCplFrontClass::Exp200);
        for (Press p : c.presses) {
            QToolButton* b = p == R    ? rack.ButtonRight()
                             : p == L  ? rack.ButtonLeft()
                             : p == PR ? rack.ButtonPageRight()
                                       : rack.ButtonPageLeft();
            // Every press must hit an enabled button, so a case cannot pass by clicking a button
            // that does nothing.
            ASSERT_TRUE(b->isEnabled()) << "case " << i;
            QTest::mouseClick(b, Qt::LeftButton);
        }
        std::vector<int> visible;
        for (int m = 0; m < rack.ModuleCount(); ++m)
            if (rack.Module(m)->isVisible()) visible.push_back(m);
        EXPECT_EQ(rack.ScrollOffset(), c.offset) << "case " << i;
        EXPECT_EQ(visible, c.visible) << "case " << i;
        // The single-step and page buttons on each side are enabled together.
        EXPECT_EQ(rack.ButtonLeft()->isEnabled(), c.left) << "case " << i;
        EXPECT_EQ(rack.ButtonPageLeft()->isEnabled(), c.left) << "case " << i;
        EXPECT_EQ(rack.ButtonRight()->isEnabled(), c.right) << "case " << i;
        EXPECT_EQ(rack.ButtonPageRight()->isEnabled(), c.right) << "case " << i;
    }
    // A wider rack shows what was hidden.
    rack.ClearModules();
    for (int n = 1; n <= 8; ++n) rack.AddModule(n, TCplFrontClass::Exp200);
    EXPECT_FALSE(rack.Module(7)->isVisible());
    // At 703 px the inner panel sits 23 px from each side and 3 px from top and bottom, 657 px
    // wide. That holds all eight 73 px modules, so nothing is left to scroll right.
    rack.resize(557 + 2 * 73, 336);
    EXPECT_TRUE(rack.Module(7)->isVisible());
    EXPECT_FALSE(rack.ButtonRight()->isEnabled());
    EXPECT_EQ(rack.InnerPanel()->geometry(), QRect(23, 3, 557 + 2 * 73 - 46, 330));
}

namespace {} // namespace

// The whole chain is checked: a picture is converted to display memory, drawn dot by dot, then
// rendered inside the rack together with lit CPU and expansion lamps.
TEST_F(RackFixture, RackWithAnHmiDisplayShowsTheControllersPicture) {
    rack.SetCpuClass(TCplFrontClass::Cpu201);
    auto* ihm = static_cast<TClpZlkFront201ExpIHM*>(rack.AddModule(0, TCplFrontClass::ExpIHM));
    for (int n = 1; n <= 2; ++n) rack.AddModule(n, TCplFrontClass::Exp200);
    const QImage picture = DisplayPicture();
    const std::vector<std::uint8_t> memory = DisplayMemory(picture);
    ihm->SetDisplayImage(memory.data(), int(memory.size()));
    // Every dot of the display is the picture's pixel.
    int mismatches = 0;
    // A dot must be lit exactly when the picture's grey value at the same column and row is above
    // 127. Mismatches are counted rather than reported one by one.
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 128; ++column)
            if (ihm->Display().Dot(column, row) != (qGray(picture.pixel(column, row)) > 127)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(ihm->Display().Dot(10, 50));

    auto* cpu = rack.Cpu();
    cpu->SetPowerLed(true);
    cpu->SetExecLed(true);
    cpu->SetCardPresent(true);
    // Card size code 3 shows "128".
    cpu->SetCardSize(3);
    cpu->SetNetAddress(1);
    const std::uint8_t inputs[2] = {0x05, 0x81}, outputs[2] = {0x02, 0x40}, nodes[4] = {0, 0, 0x80, 0x01};
    rack.SetModuleInputs(inputs);
    rack.SetModuleOutputs(outputs);
    rack.SetModulesActive(true);
    ihm->SetLedNodosSys(nodes);
    ihm->SetUpdateLed(true);
    ihm->SetIHMInputs(3, 0);
    // The grab of the rack includes its children, so one image holds the HMI display.
    const QImage shot = rack.grab().toImage();
    // Dot (10, 50) is mapped into rack pixels: inner panel position, then HMI front position, then
    // the display corner, then the 1-pixel frame, then twice the dot, which is (20, 100).
    const QPoint dot = rack.InnerPanel()->pos() + ihm->pos() + ihm->Display().Rect().topLeft() + QPoint(1 + 20, 1 + 100);
    EXPECT_EQ(shot.pixelColor(dot), QColor(Qt::white)) << "dot (10, 50) of the bar";
}
