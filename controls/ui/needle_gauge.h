#pragma once

// An analog meter: a dial (a part of an ellipse larger than a half), ticks with optional
// labels, a triangular needle with an optional shadow, an optional value text, and an
// animation that moves the needle towards a new position in steps every 50 ms.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QPainter;
class QTimer;
class TUlvoNeedle;

class TNeedleTicks {
public:
    explicit TNeedleTicks(TUlvoNeedle* needle = nullptr);

    int SizeEven() const { return m_sizeEven; }
    void SetSizeEven(int value);
    int SizeOdd() const { return m_sizeOdd; }
    void SetSizeOdd(int value);
    int Count() const { return m_count; }
    void SetCount(int value);
    bool Labeled() const { return m_labeled; }
    void SetLabeled(bool value);
    int LabelFirst() const { return m_labelFirst; }
    void SetLabelFirst(int value);
    int LabelStep() const { return m_labelStep; }
    void SetLabelStep(int value);
    int LineWidth() const { return m_lineWidth; }
    void SetLineWidth(int value);
    QFont LabelFont;

    // Copies the seven numbers and flags, not the font.
    void Assign(const TNeedleTicks& other);

private:
    void Changed();
    TUlvoNeedle* m_needle;
    int m_sizeEven = 6;
    int m_sizeOdd = 6;
    int m_count = 6;
    bool m_labeled = false;
    int m_labelFirst = 0;
    int m_labelStep = 10;
    int m_lineWidth = 2;
};

enum tNeedleAngle { nagAng_0, nagAng_90, nagAng_180, nagAng_270 };
enum tNeedleAnimate { naiNone, naiSlow, naiFast, naiFasted };
enum tNeedleValPos { nvpUpNeedle, nvpDownNeedle };

class TUlvoNeedle : public QWidget {
    Q_OBJECT
public:
    // Lets the owner rewrite the value text drawn for a position.
    using ValueDrawEvent = std::function<void(TUlvoNeedle&, int, QString&)>;
    // Lets the owner draw over the gauge for a position with the gauge's painter.
    using UserDrawEvent = std::function<void(TUlvoNeedle&, int, QPainter&)>;

    explicit TUlvoNeedle(QWidget* parent = nullptr);
    ~TUlvoNeedle() override;

    // Setters repaint.
    QPixmap BackgroundPicture;
    void SetBackgroundPicture(const QPixmap& picture);
    QColor BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const QColor& color);
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor& color);
    QColor NeedleColor() const { return m_needleColor; }
    void SetNeedleColor(const QColor& color);
    QColor TicksColor() const { return m_ticksColor; }
    void SetTicksColor(const QColor& color);
    TNeedleTicks& Ticks() { return m_ticks; }
    void SetTicks(const TNeedleTicks& ticks);
    int CenterDifference() const { return m_centerDifference; }
    void SetCenterDifference(int value);
    // The position shown; setting it sets the target.
    int Position() const { return m_position; }
    void SetPosition(int value);
    int Target() const { return m_target; }
    int MaxPosition() const { return m_maxPosition; }
    void SetMaxPosition(int value);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    tNeedleAngle Angle() const { return m_angle; }
    void SetAngle(tNeedleAngle value);
    bool BorderWhenOpen() const { return m_borderWhenOpen; }
    void SetBorderWhenOpen(bool value);
    tNeedleAnimate Animate() const { return m_animate; }
    void SetAnimate(tNeedleAnimate value);
    bool ValueShow() const { return m_valueShow; }
    void SetValueShow(bool value);
    tNeedleValPos ValuePos() const { return m_valuePos; }
    void SetValuePos(tNeedleValPos value);
    QFont ValueFont;
    QString ValueSuffix() const { return m_valueSuffix; }
    void SetValueSuffix(const QString& suffix);
    int ValueShift() const { return m_valueShift; }
    void SetValueShift(int value);
    QColor Color() const;
    void SetColor(const QColor& color);

    ValueDrawEvent OnValueDraw;
    UserDrawEvent OnUserDraw;

    // One step of the animation (the 50 ms timer calls it).
    void AnimationTick();
    bool AnimationRunning() const;

    // The control's picture: the dial with the needle, as painted.
    QImage Picture();
    // Geometry of the last paint, in pixels and radians.
    double Start() const { return m_start; }
    double Sweep() const { return m_sweep; }
    QPointF CentreF() const { return {m_cx, m_cy}; }
    QPointF Radii() const { return {m_rx, m_ry}; }
    // The pixel at angle T with radii (A, B), halves rounded to even.
    QPoint PointAt(double t, double a, double b) const;

    void Repaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ComputeGeometry();
    void PaintDial();
    void DrawNeedle();

    QColor m_backgroundColor{Qt::black};
    QColor m_borderColor{128, 128, 128};
    QColor m_needleColor{0, 255, 0};
    QColor m_ticksColor{Qt::white};
    TNeedleTicks m_ticks;
    int m_centerDifference = 16;
    int m_position = 0;
    int m_target = 0;
    int m_maxPosition = 100;
    bool m_ctl3D = false;
    int m_borderWidth = 2;
    tNeedleAngle m_angle = nagAng_0;
    bool m_borderWhenOpen = false;
    tNeedleAnimate m_animate = naiNone;
    bool m_valueShow = false;
    tNeedleValPos m_valuePos = nvpUpNeedle;
    QString m_valueSuffix;
    int m_valueShift = 0;

    double m_start = 0;
    double m_sweep = 0;
    double m_cx = 0, m_cy = 0, m_rx = 0, m_ry = 0;
    int m_d = 0;
    int m_w = 8, m_h = 8;
    QRect m_dialBox;
    QImage m_dial;
    QImage m_work;
    bool m_dialValid = false;
    QTimer* m_timer;
};
