#include "model/diagram/shape_pictures.h"

#include "model/diagram/canvas_pixels.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPen>

#include <cstring>

TZkShapePictures::Tool TZkShapePictures::ToolOf(const QPen& pen) {
    return {{std::int32_t(pen.color().rgba()), pen.width(),
             int(pen.style()) | int(pen.capStyle()) << 8 | int(pen.joinStyle()) << 16},
            pen.style() == Qt::NoPen ||
                (pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255)};
}

TZkShapePictures::Tool TZkShapePictures::ToolOf(const QBrush& brush) {
    return {{int(brush.style()), std::int32_t(brush.color().rgba()), 0},
            brush.style() == Qt::NoBrush ||
                (brush.style() == Qt::SolidPattern && brush.color().alpha() == 255 && brush.transform().isIdentity())};
}

// A multiply-and-mix over the key's numbers: keys are small and looked up for every shape. Each
// pair of numbers times its own odd constant, summed: the products do not wait on each other as
// a running hash's would.
std::size_t TZkShapePictures::KeyHash::operator()(const Key& k) const {
    std::uint64_t h = (std::uint64_t(k.Shape.Kind) << 8 | k.Shape.Count) * 0xd6e8feb86659fd93ull;
    for (std::size_t i = 0; i < k.Shape.Points.size(); ++i) {
        const QPoint p = k.Shape.Points[i];
        const std::uint64_t word = std::uint64_t(std::uint32_t(p.x())) << 32 | std::uint32_t(p.y());
        h += word * (0x9e3779b97f4a7c15ull + 2 * i);
    }
    for (std::size_t i = 0; i < k.Rest.size(); ++i)
        h += std::uint64_t(std::uint32_t(k.Rest[i])) * (0xc2b2ae3d27d4eb4full + 2 * i);
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return std::size_t(h ^ (h >> 32));
}

bool TZkShapePictures::Paint(QPainter& painter, const QPen& pen, const Tool& penTool, const QBrush& brush,
                             const Tool& brushTool, QPainter::CompositionMode mode, const QRect& box,
                             const TPictureShape& shape) {
    // Only where the picture's pixels land on whole pixels unchanged: solid opaque colours, a
    // solid pen, source-over, and a painter in its plain state (a translation by whole pixels
    // at most, full opacity, a transparent background) on a picture of the screen.
    if (!penTool.Copyable || !brushTool.Copyable || mode != QPainter::CompositionMode_SourceOver || box.isEmpty() ||
        qint64(box.width()) * box.height() > kMaxArea)
        return false;
    const QTransform& t = painter.transform();
    QImage* image = nullptr;
    if (!canvas_pixels::PlainState(painter, t) || !m_target.Screen(painter, image)) return false;
    const QRect placed = box.translated(int(t.dx()), int(t.dy()));
    const QRect device = image ? QRect(0, 0, image->width(), image->height())
                               : QRect(0, 0, painter.device()->width(), painter.device()->height());
    if (!device.contains(placed)) return false;
    const Key key{
        shape,
        {box.width(), box.height(), penTool.Key[0], penTool.Key[1], penTool.Key[2], brushTool.Key[0], brushTool.Key[1]}};
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) {
        Picture made = Made(box.size(), pen, brush, shape);
        const qsizetype bytes = kPictureBytes + made.Image.sizeInBytes() + qsizetype(made.Runs.capacity() * sizeof(Run));
        if (m_bytes + bytes > kMaxBytes) {
            m_pictures.clear();
            m_bytes = 0;
        }
        m_bytes += bytes;
        it = m_pictures.emplace(key, std::move(made)).first;
    }
    const Picture& picture = it->second;
    if (picture.Image.isNull()) return false;
    if (image) {
        CopyInto(*image, placed.topLeft(), picture);
    } else {
        if (painter.compositionMode() != QPainter::CompositionMode_SourceOver)
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(box.topLeft(), picture.Image);
    }
    return true;
}

// Drawing a picture of opaque and empty pixels in source-over puts its opaque pixels in place
// and leaves the rest: on an unclipped raster picture of 32-bit pixels that no other QImage
// shares (TPaintTarget::Writable), with the picture wholly on it at Origin, its runs of opaque pixels
// are copied straight in, without the engine's work for an image.
void TZkShapePictures::CopyInto(QImage& image, QPoint origin, const Picture& picture) {
    uchar* const bits = image.bits() + origin.y() * image.bytesPerLine() + qsizetype(origin.x()) * 4;
    const qsizetype stride = image.bytesPerLine();
    const uchar* const source = picture.Image.constBits();
    const qsizetype sourceStride = picture.Image.bytesPerLine();
    for (const Run& run : picture.Runs)
        std::memcpy(bits + run.Y * stride + qsizetype(run.X) * 4, source + run.Y * sourceStride + qsizetype(run.X) * 4,
                    std::size_t(run.Length) * 4);
}

TZkShapePictures::Picture TZkShapePictures::Made(QSize size, const QPen& pen, const QBrush& brush,
                                                 const TPictureShape& shape) {
    // Drawn with room to spare around the box, so that every pixel the painter touches is seen:
    // a shape that reaches beyond its box (a flat ellipse's tips do) is not copied but drawn.
    const QRect box(QPoint(kSpare, kSpare), size);
    QImage drawn(size + QSize(2 * kSpare, 2 * kSpare), QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull()) return {};
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(pen);
        p.setBrush(brush);
        p.translate(box.topLeft());
        const QPoint* points = shape.Points.data();
        switch (shape.Kind) {
        case TShapeKind::Line: p.drawLine(points[0], points[1]); break;
        case TShapeKind::Polygon: p.drawPolygon(points, shape.Count, Qt::OddEvenFill); break;
        case TShapeKind::Rectangle: p.drawRect(QRect(points[0], QSize(points[1].x(), points[1].y()))); break;
        case TShapeKind::Ellipse: p.drawEllipse(QRect(points[0], QSize(points[1].x(), points[1].y()))); break;
        }
    }
    std::vector<Run> runs;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            if (qAlpha(line[x]) != 255 || !box.contains(x, y)) return {};
            const int bx = x - kSpare, by = y - kSpare;
            if (!runs.empty() && runs.back().Y == by && runs.back().X + runs.back().Length == bx)
                ++runs.back().Length;
            else
                runs.push_back({by, bx, 1});
        }
    }
    return {drawn.copy(box), std::move(runs)};
}
