// The shape pictures put exactly the pixels QPainter draws, or tell the caller to draw.
#include "model/diagram/shape_pictures.h"

#include <QPen>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QPen PenOfWidth(int width, QColor color = Qt::red) {
    QPen pen(color);
    pen.setWidth(width);
    pen.setCapStyle(width == 1 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(width == 1 ? Qt::MiterJoin : Qt::RoundJoin);
    return pen;
}

// What QPainter draws for Shape placed with its box's corner at Corner.
void DrawDirectly(QPainter& p, const TPictureShape& shape, QPoint corner) {
    p.translate(corner);
    const QPoint* points = shape.Points.data();
    switch (shape.Kind) {
    case TShapeKind::Line: p.drawLine(points[0], points[1]); break;
    case TShapeKind::Polygon: p.drawPolygon(points, shape.Count, Qt::OddEvenFill); break;
    case TShapeKind::Rectangle: p.drawRect(QRect(points[0], QSize(points[1].x(), points[1].y()))); break;
    case TShapeKind::Ellipse: p.drawEllipse(QRect(points[0], QSize(points[1].x(), points[1].y()))); break;
    }
    p.translate(-corner);
}

TPictureShape ShapeOf(TShapeKind kind, std::vector<QPoint> points) {
    TPictureShape shape;
    shape.Kind = kind;
    shape.Count = std::uint8_t(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) shape.Points[i] = points[i];
    return shape;
}

struct BothPictures {
    QImage Copied;
    QImage Direct;
    int CopiedCount = 0;
};

// Each shape painted at each corner through the pictures (drawn directly where they refuse)
// and directly with QPainter, on white pictures of Format.
BothPictures PaintBoth(TZkShapePictures& pictures, const std::vector<TPictureShape>& shapes, QSize box,
                       const std::vector<QPoint>& corners, const QPen& pen, const QBrush& brush,
                       QImage::Format format = QImage::Format_RGB32) {
    BothPictures d{QImage(120, 90, format), QImage(120, 90, format)};
    d.Copied.fill(Qt::white);
    d.Direct.fill(Qt::white);
    QPainter copied(&d.Copied);
    QPainter direct(&d.Direct);
    for (QPainter* p : {&copied, &direct}) {
        p->setPen(pen);
        p->setBrush(brush);
    }
    for (const TPictureShape& shape : shapes)
        for (const QPoint corner : corners) {
            DrawDirectly(direct, shape, corner);
            if (pictures.Paint(copied, pen, TZkShapePictures::ToolOf(pen), brush, TZkShapePictures::ToolOf(brush),
                               QPainter::CompositionMode_SourceOver, QRect(corner, box), shape))
                ++d.CopiedCount;
            else
                DrawDirectly(copied, shape, corner);
        }
    return d;
}

TEST(ShapePictures, CopiesTheShapesQPainterDrawsWhereverTheyLie) {
    TZkShapePictures pictures;
    const std::vector<TPictureShape> shapes = {
        ShapeOf(TShapeKind::Line, {{4, 4}, {30, 12}}),
        ShapeOf(TShapeKind::Polygon, {{4, 4}, {9, 9}, {4, 14}}),
        ShapeOf(TShapeKind::Polygon, {{4, 4}, {20, 7}, {12, 18}, {6, 11}, {15, 5}}),
        ShapeOf(TShapeKind::Rectangle, {{4, 4}, {13, 8}}),
        ShapeOf(TShapeKind::Ellipse, {{4, 4}, {9, 6}}),
    };
    const std::vector<QPoint> corners = {{0, 0}, {17, 3}, {50, 40}, {50, 40}, {85, 70}, {-3, 20}};
    for (const int width : {1, 2, 3}) {
        const BothPictures d = PaintBoth(pictures, shapes, {36, 24}, corners, PenOfWidth(width), QBrush(Qt::blue));
        EXPECT_EQ(d.Copied, d.Direct) << "pen " << width;
        EXPECT_GT(d.CopiedCount, 10) << "the shapes inside the picture are copied";
    }
}

// Kinds are told apart by their kind, not by the numbers of their points: a line, a polygon,
// a rectangle and an ellipse of the same numbers each get their own picture.
TEST(ShapePictures, ShapesOfTheSameNumbersButAnotherKindKeepTheirOwnPictures) {
    TZkShapePictures pictures;
    std::vector<TPictureShape> shapes;
    for (const TShapeKind kind : {TShapeKind::Line, TShapeKind::Polygon, TShapeKind::Rectangle, TShapeKind::Ellipse})
        shapes.push_back(ShapeOf(kind, {{3, 3}, {14, 9}}));
    const BothPictures d = PaintBoth(pictures, shapes, {22, 16}, {{10, 10}}, PenOfWidth(2), QBrush(Qt::blue));
    EXPECT_EQ(d.CopiedCount, 4);
    EXPECT_EQ(d.Copied, d.Direct);
}

// Where a copy would not give the painter's pixels the caller is told to draw: colours that
// are not opaque, a pen that is not solid, another composition mode, a transform that is not a
// whole-pixel shift, an opacity below 1, a box reaching beyond the picture.
TEST(ShapePictures, RefusesWhatACopyCannotDrawAlike) {
    TZkShapePictures pictures;
    const TPictureShape ellipse = ShapeOf(TShapeKind::Ellipse, {{3, 3}, {10, 6}});
    const QRect box(20, 20, 17, 13);
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    const QPen pen = PenOfWidth(1);
    const QBrush brush(Qt::blue);
    const auto paint = [&](const QPen& withPen, const QBrush& withBrush, QPainter::CompositionMode mode, QRect at) {
        return pictures.Paint(p, withPen, TZkShapePictures::ToolOf(withPen), withBrush, TZkShapePictures::ToolOf(withBrush),
                              mode, at, ellipse);
    };
    EXPECT_TRUE(paint(pen, brush, QPainter::CompositionMode_SourceOver, box));
    EXPECT_FALSE(paint(PenOfWidth(1, QColor(255, 0, 0, 128)), brush, QPainter::CompositionMode_SourceOver, box));
    EXPECT_FALSE(paint(pen, QBrush(QColor(0, 0, 255, 128)), QPainter::CompositionMode_SourceOver, box));
    EXPECT_FALSE(paint(pen, QBrush(Qt::blue, Qt::Dense4Pattern), QPainter::CompositionMode_SourceOver, box));
    EXPECT_FALSE(paint(pen, brush, QPainter::RasterOp_SourceXorDestination, box));
    // Qt lays dashes out in floating point by where the shape lies.
    for (const Qt::PenStyle style : {Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine})
        for (const int width : {1, 2}) {
            QPen dashed = PenOfWidth(width);
            dashed.setStyle(style);
            EXPECT_FALSE(paint(dashed, brush, QPainter::CompositionMode_SourceOver, box)) << style << " " << width;
        }
    EXPECT_FALSE(paint(pen, brush, QPainter::CompositionMode_SourceOver, box.translated(50, 0)));
    p.translate(0.5, 0);
    EXPECT_FALSE(paint(pen, brush, QPainter::CompositionMode_SourceOver, box));
    p.resetTransform();
    p.scale(2, 2);
    EXPECT_FALSE(paint(pen, brush, QPainter::CompositionMode_SourceOver, box));
    p.resetTransform();
    p.setOpacity(0.5);
    EXPECT_FALSE(paint(pen, brush, QPainter::CompositionMode_SourceOver, box));
}

// A flat ellipse reaches pixels beyond its rectangle at its tips, further than the box the
// canvas gives its picture: such a shape is left to the painter, never copied without them.
TEST(ShapePictures, AShapeReachingBeyondItsBoxIsLeftToThePainter) {
    TZkShapePictures pictures;
    // The canvas's box for an ellipse of 16 x 4 pixels with a pen of 1: its outline grown by 3.
    const QSize box(15 + 6, 3 + 6);
    const std::vector<QPoint> corners = {{20, 20}};
    const BothPictures flat = PaintBoth(pictures, {ShapeOf(TShapeKind::Ellipse, {{3, 3}, {15, 3}})}, box, corners,
                                        PenOfWidth(1), QBrush(Qt::blue));
    EXPECT_EQ(flat.CopiedCount, 0);
    EXPECT_EQ(flat.Copied, flat.Direct);
    const BothPictures round = PaintBoth(pictures, {ShapeOf(TShapeKind::Ellipse, {{3, 3}, {6, 6}})}, {12, 12}, corners,
                                         PenOfWidth(1), QBrush(Qt::blue));
    EXPECT_EQ(round.CopiedCount, 1);
    EXPECT_EQ(round.Copied, round.Direct);
}

} // namespace
