#pragma once

// Small shapes drawn once into a picture of their own and copied where they go. A shape drawn
// without anti-aliasing in opaque colours with a solid pen (or none) leaves every pixel it
// touches in exactly the pen's or the brush's colour, and touches the same pixels wherever it
// lies a whole number of pixels away: copying its picture with source-over puts the same
// pixels in place as drawing it, for a fraction of the cost of stroking and filling it (a
// pin's arrow, a wide conduit). A shape whose picture holds a pixel neither opaque nor empty
// is drawn as it is. A pen that is not solid is never copied: Qt lays its dashes out in
// floating point at the shape's absolute place, so a dashed or dotted outline gains or loses
// dots from one place to another. The canvas hands over no ellipse Qt strokes in floating
// point (a pen wider than one pixel): those it draws, for the same reason.

#include "model/diagram/canvas_pixels.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QBrush;
class QPen;

enum class TShapeKind : std::uint8_t { Line, Polygon, Rectangle, Ellipse };

// A shape as the painter draws it, its points relative to the top-left corner of the box its
// picture covers: a line from Points[0] to Points[1]; a polygon of Count points (odd-even
// fill); a rectangle or an ellipse in QRect(Points[0], QSize(Points[1].x(), Points[1].y())).
// The points not used stay (0, 0): the shape is part of its picture's key.
struct TPictureShape {
    static constexpr std::size_t kMaxPoints = 8;
    TShapeKind Kind = TShapeKind::Line;
    std::uint8_t Count = 0;
    std::array<QPoint, kMaxPoints> Points{};
    bool operator==(const TPictureShape&) const = default;
};

class TZkShapePictures {
public:
    // What a shape drawn with a pen or a brush is kept under, and whether its picture may be
    // copied: the pen or brush paints in one opaque colour, and a pen is solid (or clear);
    // found once when the pen or brush is made.
    struct Tool {
        std::array<std::int32_t, 3> Key{};
        bool Copyable = true;
    };
    static Tool ToolOf(const QPen& pen);
    static Tool ToolOf(const QBrush& brush);

    // The pixels of Shape (drawn with Pen and Brush in Mode without anti-aliasing, relative to
    // Box's top-left corner) copied to Box, where that gives what drawing it so on Painter
    // gives: solid opaque colours and a solid pen in source-over, the painter in its plain
    // state (canvas_pixels::PlainState) on a picture of the screen (canvas_pixels::ScreenPicture:
    // printers get the painter's own drawing), the box wholly on the device (a shape crossing
    // the device's edge is drawn another way: a rectangle's corner pixel differs), and every
    // pixel the shape touches inside the box. The painter itself is left as it is. False where
    // the shape is to be drawn.
    bool Paint(QPainter& painter, const QPen& pen, const Tool& penTool, const QBrush& brush, const Tool& brushTool,
               QPainter::CompositionMode mode, const QRect& box, const TPictureShape& shape);
    // The painter may be a new one (a new binding).
    void ForgetPainter() { m_target.Forget(); }

    // What the pictures keep, in bytes (their pixels, runs and keys); they are let go at once
    // when they would keep more than kMaxBytes.
    static constexpr qsizetype kMaxBytes = 4 << 20;
    qsizetype Bytes() const { return m_bytes; }

private:
    static constexpr qint64 kMaxArea = 4096;
    static constexpr qsizetype kPictureBytes = 256; // a picture's key, node and records
    // Room around a picture's box where pixels a shape reaches beyond it are looked for.
    static constexpr int kSpare = 16;

    struct Key {
        TPictureShape Shape;
        std::array<std::int32_t, 7> Rest{}; // the box's size, the pen's key, the brush's first two
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    // A row of opaque pixels of a picture.
    struct Run {
        int Y;
        int X;
        int Length;
    };
    struct Picture {
        QImage Image; // null where the shape cannot be copied
        std::vector<Run> Runs;
    };

    static Picture Made(QSize size, const QPen& pen, const QBrush& brush, const TPictureShape& shape);
    static void CopyInto(QImage& image, QPoint origin, const Picture& picture);

    std::unordered_map<Key, Picture, KeyHash> m_pictures;
    qsizetype m_bytes = 0;
    canvas_pixels::TPaintTarget m_target;
};
