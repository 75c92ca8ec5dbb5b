// The needle gauge and the analog clock, painted offscreen and probed pixel by pixel.
#include "controls/ui/analog_clock.h"
#include "controls/ui/needle_gauge.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Paints the needle gauge and the analog clock into images and checks colours at computed points.
// A needle pixel is strong green with little red or blue, and a clock hand is a dark pixel on a
// white face. OnNeedle recomputes where the needle lies from the gauge's own sweep, start, radii
// and maximum, so the same checks hold for all four orientations. Other tests check clamping of
// positions and settings, animation steps towards a target, and a clock driven by FixedClock
// through InstallClock.
bool IsNeedle(QRgb pixel) { return qGreen(pixel) > 180 && qRed(pixel) < 90 && qBlue(pixel) < 90; }

// The count shows whether a needle was drawn at all: more than 20 pixels means drawn, zero means
// none.
int CountNeedlePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsNeedle(image.pixel(x, y))) ++count;
    return count;
}

// A pixel on the needle between the pivot and the tip, for the shown position.
QPoint OnNeedle(const TUlvoNeedle& needle, int position, double fraction) {
    // The position's share of the maximum, times the sweep, minus the start angle. With a maximum
    // of 100 and position 50, this is half the sweep minus the start.
    const double angle = double(position) * needle.Sweep() / needle.MaxPosition() - needle.Start();
    const QPointF radii = needle.Radii();
    // A fraction of 0.5 lands in the middle of the needle, and 0.92 lands near its tip.
    return needle.PointAt(angle, (radii.x() - 6) * fraction, (radii.y() - 6) * fraction);
}

bool IsDark(QRgb pixel) { return qGray(pixel) < 110; }

// now() returns whatever time the test stores, and tickCount is always zero.
struct FixedClock final : Clock {
    QDateTime time;
    QDateTime now() const override { return time; }
    std::uint32_t tickCount() const override { return 0; }
};

} // namespace

TEST(NeedleGauge, NeedleTipFollowsClampedPositionOnEveryAngle) {
    struct Case {
        int set;
        int shown;
    };
    // Positions outside the range are clamped: 250 shows as 100 and -30 as 0.
    const Case cases[] = {{0, 0}, {50, 50}, {100, 100}, {250, 100}, {-30, 0}, {73, 73}};
    for (tNeedleAngle angle : {nagAng_0, nagAng_90, nagAng_180, nagAng_270}) {
        TUlvoNeedle needle;
        // Wide sizes for 0 and 180 degrees and tall sizes for 90 and 270 give each orientation
        // room for its dial.
        needle.resize(angle == nagAng_0 || angle == nagAng_180 ? QSize(200, 140) : QSize(140, 200));
        needle.SetAngle(angle);
        needle.SetCenterDifference(30);
        needle.SetTicksColor(QColor(255, 255, 255));
        for (const Case& c : cases) {
            needle.SetPosition(-999); // a fresh target every time
            needle.SetPosition(c.set);
            EXPECT_EQ(needle.Position(), c.shown);
            const QImage picture = needle.Picture();
            const QPoint middle = OnNeedle(needle, c.shown, 0.5);
            EXPECT_TRUE(IsNeedle(picture.pixel(middle))) << "angle " << angle << " position " << c.set;
            // The tip is thin and antialiased: a needle pixel next to the point near it.
            const QPoint tip = OnNeedle(needle, c.shown, 0.92);
            bool nearTip = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (picture.rect().contains(tip + QPoint(dx, dy)) && IsNeedle(picture.pixel(tip + QPoint(dx, dy))))
                        nearTip = true;
            EXPECT_TRUE(nearTip) << "angle " << angle << " position " << c.set << " at " << tip.x() << "," << tip.y();
            // Nothing green where the needle would be for the opposite end.
            const QPoint elsewhere = OnNeedle(needle, c.shown > 50 ? 0 : 100, 0.8);
            EXPECT_FALSE(IsNeedle(picture.pixel(elsewhere))) << "angle " << angle << " position " << c.set;
        }
    }
}

// The value callback runs once while painting with a needle and is not called again once the
// maximum is zero.
TEST(NeedleGauge, ZeroMaximumShowsTheDialOnly) {
    TUlvoNeedle needle;
    needle.resize(120, 90);
    needle.SetValueShow(true);
    needle.SetPosition(40);
    QList<int> asked;
    needle.OnValueDraw = [&](TUlvoNeedle&, int position, QString& text) {
        asked << position;
        text = QStringLiteral("4.0");
    };
    EXPECT_GT(CountNeedlePixels(needle.Picture()), 20);
    EXPECT_EQ(asked, QList<int>({40}));
    needle.SetMaxPosition(0);
    EXPECT_EQ(CountNeedlePixels(needle.Picture()), 0);
    EXPECT_EQ(asked.size(), 1) << "no value text without a needle";
    needle.SetMaxPosition(-5);
    // A negative maximum is clamped to zero.
    EXPECT_EQ(needle.MaxPosition(), 0);
}

TEST(NeedleGauge, AnimationStepsTowardsTheTarget) {
    TUlvoNeedle needle;
    // With the fast mode the shown position starts at 0 and moves 4 per tick, with the last step
    // capped at the target: 4, 8, 10.
    needle.SetAnimate(naiFasted);
    needle.SetPosition(10);
    EXPECT_EQ(needle.Position(), 0);
    EXPECT_TRUE(needle.AnimationRunning());
    QList<int> shown;
    while (needle.AnimationRunning() && shown.size() < 10) {
        needle.AnimationTick();
        shown << needle.Position();
    }
    EXPECT_EQ(shown, QList<int>({4, 8, 10}));
    EXPECT_FALSE(needle.AnimationRunning());

    needle.SetAnimate(naiSlow);
    needle.SetPosition(8);
    // The slow mode moves one step per tick, so going from 10 towards 8 shows 9.
    needle.AnimationTick();
    EXPECT_EQ(needle.Position(), 9);
    needle.SetAnimate(naiNone);
    needle.SetPosition(3);
    // With no animation the position jumps straight to the target and no animation runs.
    EXPECT_EQ(needle.Position(), 3);
    EXPECT_FALSE(needle.AnimationRunning());
}

TEST(NeedleGauge, GeometryLimitsAndOddSizes) {
    TUlvoNeedle needle;
    needle.resize(100, 60);
    // A centre difference of 500 cannot fit in a height of 60, so the pivot is placed on the
    // bottom edge and the sweep becomes a half turn.
    needle.SetCenterDifference(500);
    needle.Picture();
    // Cut to half the height: the pivot on the bottom edge, a half ellipse.
    EXPECT_DOUBLE_EQ(needle.CentreF().y(), 60);
    EXPECT_NEAR(needle.Sweep(), std::numbers::pi, 1e-9);

    needle.Ticks().SetLineWidth(7);
    // Setters clamp to their limits: line width 7 becomes 3, count 500 becomes 100 and even size
    // 90 becomes 40.
    EXPECT_EQ(needle.Ticks().LineWidth(), 3);
    needle.Ticks().SetCount(500);
    EXPECT_EQ(needle.Ticks().Count(), 100);
    needle.Ticks().SetSizeEven(90);
    EXPECT_EQ(needle.Ticks().SizeEven(), 40);

    // No ticks: nothing in the ticks' colour.
    needle.Ticks().SetCount(0);
    needle.Ticks().SetLabeled(true);
    needle.SetTicksColor(QColor(255, 0, 255));
    needle.SetMaxPosition(0);
    const QImage plain = needle.Picture();
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) ASSERT_NE(plain.pixel(x, y), qRgb(255, 0, 255));

    // An odd height with no centre difference keeps a defined dial for every angle and size.
    for (tNeedleAngle angle : {nagAng_0, nagAng_90, nagAng_180, nagAng_270}) {
        // The sizes include tiny and odd ones. Every combination must give a finite sweep and
        // start and a picture that is not null.
        for (QSize size : {QSize(9, 9), QSize(61, 47), QSize(3, 2), QSize(300, 301)}) {
            TUlvoNeedle odd;
            odd.resize(size);
            odd.SetAngle(angle);
            odd.SetCenterDifference(0);
            odd.SetPosition(60);
            const QImage picture = odd.Picture();
            EXPECT_TRUE(std::isfinite(odd.Sweep()) && std::isfinite(odd.Start()));
            EXPECT_FALSE(picture.isNull());
        }
    }
}

TEST(AnalogClock, HandsPointAtTheTime) {
    TClock clock;
    clock.resize(200, 200);
    clock.SetClkFaceColor(Qt::white);
    const QPoint c = clock.Centre();
    const int r = clock.Radius();
    // Returns the point at a given length and angle, measured clockwise from twelve. y is negated
    // because screen y grows downwards.
    auto at = [&](double length, double a) {
        return QPoint(c.x() + int(std::trunc(length * std::sin(a))), c.y() + int(std::trunc(-length * std::cos(a))));
    };
    constexpr double kPi = std::numbers::pi;

    clock.SetClockTime(QDateTime(QDate(2026, 1, 1), QTime(3, 0, 0)));
    QImage picture = clock.Picture();
    // At 3:00 the hour hand points to three (pi/2) and the minute hand to twelve (0).
    EXPECT_TRUE(IsDark(picture.pixel(at(0.45 * r, kPi / 2)))); // hour: three o'clock
    EXPECT_TRUE(IsDark(picture.pixel(at(0.8 * r, 0))));        // minute: twelve
    EXPECT_FALSE(IsDark(picture.pixel(at(0.45 * r, kPi))));    // nothing at six
    EXPECT_FALSE(IsDark(picture.pixel(at(0.45 * r, 3 * kPi / 2))));

    clock.SetClockTime(QDateTime(QDate(2026, 1, 1), QTime(9, 30, 15)));
    picture = clock.Picture();
    // At 9:30 the hour angle is 9*pi/6 plus 30 minutes' share, pi/12, which gives 19*pi/12.
    const double hour = (30 * 2 * kPi / 60) / 12 + 9 * kPi / 6;
    EXPECT_TRUE(IsDark(picture.pixel(at(0.45 * r, hour))));
    EXPECT_TRUE(IsDark(picture.pixel(at(0.8 * r, kPi))));       // minute: six
    // At 15 seconds the second hand points to three. It is thin, so a lighter threshold of 200 is
    // used.
    EXPECT_LT(qGray(picture.pixel(at(0.9 * r, kPi / 2))), 200); // second (thin): three
    EXPECT_FALSE(IsDark(picture.pixel(at(0.8 * r, 0))));        // nothing at twelve

    clock.SetSecArrow(false);
    picture = clock.Picture();
    // With the second hand off, the three o'clock point looks the same as the bare face at 5*pi/4,
    // where no hand lies.
    EXPECT_EQ(picture.pixel(at(0.9 * r, kPi / 2)), picture.pixel(at(0.9 * r, 5 * kPi / 4))); // bare face

    // Small clocks still draw.
    clock.resize(10, 10);
    EXPECT_FALSE(clock.Picture().isNull());
}

TEST(AnalogClock, MovesOnlyWhileEnabled) {
    FixedClock fixed;
    fixed.time = QDateTime(QDate(2026, 5, 4), QTime(11, 22, 33));
    InstallClock(&fixed);
    TClock clock;
    // A new clock is 66 by 66, disabled, and has no timer running.
    EXPECT_EQ(clock.size(), QSize(66, 66));
    EXPECT_FALSE(clock.isEnabled());
    EXPECT_FALSE(clock.TimerRunning());
    clock.setEnabled(true);
    EXPECT_TRUE(clock.TimerRunning());
    // A tick reads the time from the installed FixedClock.
    clock.TimerTick();
    EXPECT_EQ(clock.ClockTime().time(), QTime(11, 22, 33));
    clock.setEnabled(false);
    EXPECT_FALSE(clock.TimerRunning());
    // fixed lives on this test's stack, so it is uninstalled before the test ends.
    InstallClock(nullptr);
}
