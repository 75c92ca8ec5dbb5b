#include "model/diagram/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <QStaticText>
#include <QTextLayout>

#include <QHash>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

constexpr std::int64_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int32_t>::max();

std::int32_t Saturate(std::int64_t v) { return std::int32_t(std::clamp(v, kMinInt, kMaxInt)); }

// Nearest integer to V (within the 32-bit range), ties to even. Worked out from the integer
// part and the fraction (both exact in this range), so the caller's rounding mode plays no part
// and no library call is made: every point of a paint passes here.
template <class Real>
std::int64_t TiesToEven(Real v) {
    std::int64_t whole = std::int64_t(v); // towards zero
    const Real fraction = v - Real(whole);
    if (fraction > Real(0.5) || (fraction == Real(0.5) && (whole & 1)))
        ++whole;
    else if (fraction < Real(-0.5) || (fraction == Real(-0.5) && (whole & 1)))
        --whole;
    return whole;
}

// Nearest integer, ties to even, held within the 32-bit range; NaN gives 0.
std::int64_t RoundExtended(TExtended v) {
    if (std::isnan(v)) return 0;
    if (v <= TExtended(kMinInt)) return kMinInt;
    if (v >= TExtended(kMaxInt)) return kMaxInt;
    return TiesToEven(v);
}

// Nearest integer to V times Zoom, as RoundExtended of the extended product. Where V is a double
// and the double product is exact (a grid coordinate of few bits, as nearly all are) it is
// rounded as a double, without the slow conversions of extended values.
std::int64_t RoundProduct(TExtended v, std::int32_t zoom) {
    const TExtended exact = v * TExtended(zoom);
    const double product = double(v) * zoom;
    if (TExtended(product) != exact) return RoundExtended(exact);
    if (!(product > double(kMinInt) && product < double(kMaxInt))) return RoundExtended(exact); // NaN and the ends
    return TiesToEven(product);
}

TRect Normalized(TRect r) {
    NormalizeRect(r);
    return r;
}

// The area of a rectangle (Right and Bottom excluded) as a QRect.
QRect AreaOf(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The outline path of a shape covering r: QPainter's outlines cover width + 1 pixels.
QRect OutlineOf(const TRect& r) { return QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1); }

QColor Visible(TColor color) { return ColorToQColor(color); }

QPen MakePen(const TZkPen& pen) {
    const QColor color = Visible(pen.Color);
    if (pen.Style == TPenStyle::Clear || !color.isValid()) return QPen(Qt::NoPen);
    QPen q(color);
    const int width = std::max(1, int(pen.Width));
    q.setWidth(width);
    switch (pen.Style) {
    case TPenStyle::Dash: q.setStyle(Qt::DashLine); break;
    case TPenStyle::Dot: q.setStyle(Qt::DotLine); break;
    case TPenStyle::DashDot: q.setStyle(Qt::DashDotLine); break;
    case TPenStyle::DashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    // A one-pixel line leaves out its end pixel with flat caps; wider pens are round.
    if (width == 1) {
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    return q;
}

QBrush MakeBrush(const TZkBrush& brush) {
    const QColor color = Visible(brush.Color);
    if (brush.Style == TBrushStyle::Clear || !color.isValid()) return QBrush(Qt::NoBrush);
    return QBrush(color);
}

QPainter::CompositionMode ModeOf(TPenMode mode) {
    switch (mode) {
    case TPenMode::Xor: return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::Not: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

QFont MakeFont(const TZkFont& font) {
    InstallFontSubstitutions();
    QFont q(font.Name.isEmpty() ? QStringLiteral("Arial") : font.Name);
    q.setPixelSize(std::max(1, int(font.Height)));
    q.setBold(font.Style & fsBold);
    q.setItalic(font.Style & fsItalic);
    q.setUnderline(font.Style & fsUnderline);
    q.setStrikeOut(font.Style & fsStrikeOut);
    return q;
}

int QtTextFlags(unsigned flags) {
    int q = 0;
    if (flags & dtCenter)
        q |= Qt::AlignHCenter;
    else if (flags & dtRight)
        q |= Qt::AlignRight;
    else
        q |= Qt::AlignLeft;
    if (flags & dtSingleLine) {
        q |= Qt::TextSingleLine;
        if (flags & dtVCenter)
            q |= Qt::AlignVCenter;
        else if (flags & dtBottom)
            q |= Qt::AlignBottom;
        else
            q |= Qt::AlignTop;
    } else {
        q |= Qt::AlignTop;
        if (flags & dtWordBreak) q |= Qt::TextWordWrap;
    }
    if (!(flags & dtNoPrefix)) q |= Qt::TextShowMnemonic;
    if (flags & dtNoClip) q |= Qt::TextDontClip;
    return q;
}

// What a shape drawn with a pen or a brush is kept under (ShapePictures) and whether the pen or
// brush paints in one opaque colour, found once when the pen or brush is made.
struct ShapeTool {
    std::array<std::int32_t, 3> Key{};
    bool Opaque = true;
};
ShapeTool ShapeToolOf(const QPen& pen) {
    return {{std::int32_t(pen.color().rgba()), pen.width(),
             int(pen.style()) | int(pen.capStyle()) << 8 | int(pen.joinStyle()) << 16},
            pen.style() == Qt::NoPen || (pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255)};
}
ShapeTool ShapeToolOf(const QBrush& brush) {
    return {{int(brush.style()), std::int32_t(brush.color().rgba()), 0},
            brush.style() == Qt::NoBrush ||
                (brush.style() == Qt::SolidPattern && brush.color().alpha() == 255 && brush.transform().isIdentity())};
}

// The QPen and QBrush last made for a TZkPen and a TZkBrush: a page paints long runs with the
// same pen and brush, and handing the painter the same QPen or QBrush again costs it only a
// pointer comparison, where a newly made one is allocated and compared field by field.
// Beside each, its ShapeTool.
struct MadeTools {
    TZkPen PenKey;
    QPen Pen = MakePen(TZkPen{});
    ShapeTool PenShape = ShapeToolOf(Pen);
    TZkBrush BrushKey;
    QBrush Brush = MakeBrush(TZkBrush{});
    ShapeTool BrushShape = ShapeToolOf(Brush);
    const QBrush None = QBrush(Qt::NoBrush);
    const ShapeTool NoneShape = ShapeToolOf(None);

    const QPen& PenOf(const TZkPen& pen) {
        if (!(pen == PenKey)) {
            PenKey = pen;
            Pen = MakePen(pen);
            PenShape = ShapeToolOf(Pen);
        }
        return Pen;
    }
    // The pen text is drawn with: QPainter::setPen(colour) makes the same pen anew each time.
    QRgb TextKey = 0;
    QPen Text = QPen(QColor(Qt::black));
    const QPen& TextPenOf(const QColor& color) {
        if (color.rgba() != TextKey || Text.color() != color) {
            TextKey = color.rgba();
            Text = QPen(color);
        }
        return Text;
    }
    const QBrush& BrushOf(const TZkBrush& brush) {
        if (brush.Style == TBrushStyle::Clear) return None;
        if (!(brush == BrushKey)) {
            BrushKey = brush;
            Brush = MakeBrush(brush);
            BrushShape = ShapeToolOf(Brush);
        }
        return Brush;
    }
};

MadeTools& Tools() {
    thread_local MadeTools tools;
    return tools;
}

// The picture Painter draws on, where pixels may be written into it directly beside the
// painter: an unclipped raster QImage of 32-bit pixels that no other QImage shares.
QImage* WritablePicture(QPainter& painter) {
    QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    if (!device || !engine || engine->type() != QPaintEngine::Raster || device->devType() != QInternal::Image ||
        painter.hasClipping())
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    return image->isDetached() ? image : nullptr;
}

// Whether T moves pictures by whole pixels at most (no scaling, rotation or fraction).
bool WholePixelShift(const QTransform& t) {
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

// Fills Area with an opaque solid brush by setting the pixels straight, where that is what
// fillRect in source-over does: an unclipped raster picture of 32-bit pixels, a translation by
// whole pixels at most, full opacity, no anti-aliasing. False where the painter is to fill it.
bool FillOpaque(QPainter& painter, const QRect& area, const QBrush& brush) {
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255 || !brush.transform().isIdentity()) return false;
    const QTransform& t = painter.transform();
    if (!WholePixelShift(t) || painter.opacity() != 1.0 || (painter.renderHints() & QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QImage* image = WritablePicture(painter);
    if (!image) return false;
    const QRect target = area.translated(int(t.dx()), int(t.dy())).intersected(image->rect());
    if (target.isEmpty()) return true;
    const QRgb pixel = brush.color().rgba();
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    auto* const first = reinterpret_cast<QRgb*>(bits + target.top() * stride) + target.left();
    std::fill_n(first, target.width(), pixel);
    // The other rows copied from the first: the library's copy moves wide rows faster than a loop.
    for (int y = target.top() + 1; y <= target.bottom(); ++y)
        std::memcpy(bits + y * stride + qsizetype(target.left()) * 4, first, std::size_t(target.width()) * 4);
    return true;
}

// Small shapes drawn once into a picture of their own and copied where they go. A shape drawn
// without anti-aliasing in opaque colours leaves every pixel it touches in exactly the pen's
// or the brush's colour, and touches the same pixels wherever it lies a whole number of pixels
// away: copying its picture with source-over puts the same pixels in place as drawing it,
// for a fraction of the cost of stroking and filling it (a pin's arrow, a wide conduit).
// A shape whose picture holds a pixel neither opaque nor empty is drawn as it is.
class ShapePictures {
public:
    // A shape: its kind and points relative to its box (filled in by the caller), then the
    // box's size and the pen and brush (filled in here).
    // V[0] tells the shape: 1 a line, 2 + n a polygon of n points, 3 an ellipse, 20 a rectangle.
    struct Key {
        static constexpr std::size_t kMaxPoints = 8;
        std::array<std::int32_t, 2 * kMaxPoints + 10> V{};
        bool operator==(const Key&) const = default;
    };
    // A multiply-and-mix over the key's numbers: keys are small and looked up for every shape.
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            // Each pair of numbers times its own odd constant, summed: the products do not wait
            // on each other as a running hash's would.
            std::uint64_t h = 0;
            for (std::size_t i = 0; i + 1 < k.V.size(); i += 2) {
                const std::uint64_t word = std::uint64_t(std::uint32_t(k.V[i])) << 32 | std::uint32_t(k.V[i + 1]);
                h += word * (0x9e3779b97f4a7c15ull + 2 * i);
            }
            h ^= h >> 29;
            h *= 0xbf58476d1ce4e5b9ull;
            return std::size_t(h ^ (h >> 32));
        }
    };

    // The pixels of Draw (a shape drawn with Pen and Brush in Mode without anti-aliasing,
    // relative to Box's top-left corner) copied to Box, when that gives what drawing it so on
    // Painter gives. The painter itself is left as it is. Only where the box lies wholly on the
    // painter's device: a shape crossing the device's edge is drawn by the engine another way
    // (a rectangle's corner pixel differs).
    template <class Draw>
    bool Paint(QPainter& painter, const QPen& pen, const ShapeTool& penShape, const QBrush& brush,
               const ShapeTool& brushShape, QPainter::CompositionMode mode, const QRect& box, Key key, Draw&& draw) {
        if (qint64(box.width()) * box.height() > kMaxArea || box.isEmpty() || !penShape.Opaque || !brushShape.Opaque ||
            !Copyable(painter, mode))
            return false;
        QImage* image = WritablePicture(painter);
        const QPaintDevice* device = painter.device();
        const QRect placed = box.translated(int(painter.transform().dx()), int(painter.transform().dy()));
        if (!(image ? image->rect() : QRect(0, 0, device->width(), device->height())).contains(placed)) return false;
        auto* v = key.V.data() + 2 * Key::kMaxPoints + 1;
        v[0] = box.width();
        v[1] = box.height();
        v[2] = penShape.Key[0];
        v[3] = penShape.Key[1];
        v[4] = penShape.Key[2];
        v[5] = brushShape.Key[0];
        v[6] = brushShape.Key[1];
        auto it = m_pictures.find(key);
        if (it == m_pictures.end()) {
            if (m_pictures.size() >= kMaxPictures) m_pictures.clear();
            it = m_pictures.emplace(key, Made(box.size(), pen, brush, draw)).first;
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

private:
    static constexpr qint64 kMaxArea = 4096;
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
    static constexpr std::size_t kMaxPictures = 1024;

    // Only where the picture's pixels land on whole pixels unchanged: no transform but a
    // translation by whole pixels, source-over, full opacity (and solid opaque colours).
    static bool Copyable(const QPainter& painter, QPainter::CompositionMode mode) {
        return WholePixelShift(painter.transform()) && mode == QPainter::CompositionMode_SourceOver &&
               painter.opacity() == 1.0;
    }

    // Drawing a picture of opaque and empty pixels in source-over puts its opaque pixels in
    // place and leaves the rest: on an unclipped raster picture of 32-bit pixels that no other
    // QImage shares (WritablePicture), with the picture wholly on it at Origin, its runs of
    // opaque pixels are copied straight in, without the engine's work for an image.
    static void CopyInto(QImage& image, QPoint origin, const Picture& picture) {
        uchar* const bits = image.bits() + origin.y() * image.bytesPerLine() + qsizetype(origin.x()) * 4;
        const qsizetype stride = image.bytesPerLine();
        const uchar* const source = picture.Image.constBits();
        const qsizetype sourceStride = picture.Image.bytesPerLine();
        for (const Run& run : picture.Runs)
            std::memcpy(bits + run.Y * stride + qsizetype(run.X) * 4, source + run.Y * sourceStride + qsizetype(run.X) * 4,
                        std::size_t(run.Length) * 4);
    }

    template <class Draw>
    static Picture Made(QSize size, const QPen& pen, const QBrush& brush, Draw& draw) {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) return {};
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(pen);
            p.setBrush(brush);
            draw(p);
        }
        std::vector<Run> runs;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(line[x]) != 0 && qAlpha(line[x]) != 255) return {};
                if (qAlpha(line[x]) == 0) continue;
                if (!runs.empty() && runs.back().Y == y && runs.back().X + runs.back().Length == x)
                    ++runs.back().Length;
                else
                    runs.push_back({y, x, 1});
            }
        }
        return {picture, std::move(runs)};
    }

    std::unordered_map<Key, Picture, KeyHash> m_pictures;
};

ShapePictures& Pictures() {
    thread_local ShapePictures pictures;
    return pictures;
}

// The box of Points grown by Margin pixels.
QRect BoxOf(std::span<const TPoint> points, int margin) {
    int l = points[0].X, t = points[0].Y, r = l, b = t;
    for (const TPoint& p : points) {
        l = std::min(l, p.X), r = std::max(r, p.X);
        t = std::min(t, p.Y), b = std::max(b, p.Y);
    }
    return QRect(QPoint(l - margin, t - margin), QPoint(r + margin, b + margin));
}

// Prepares the painter for a shape: pen, brush and the pen's raster mode. The painter itself
// skips what is unchanged.
void Prepare(QPainter& p, const TZkCanvas& c, bool withBrush) {
    if (p.renderHints() & QPainter::Antialiasing) p.setRenderHint(QPainter::Antialiasing, false);
    const QPainter::CompositionMode mode = ModeOf(c.Pen.Mode);
    if (p.compositionMode() != mode) p.setCompositionMode(mode);
    MadeTools& tools = Tools();
    p.setPen(tools.PenOf(c.Pen));
    p.setBrush(withBrush ? tools.BrushOf(c.Brush) : tools.None);
}

// A small shape copied from its picture (ShapePictures) as Prepare would have it drawn; false
// when it is to be drawn.
template <class Draw>
bool ShapeCopied(QPainter& p, const TZkCanvas& c, bool withBrush, const QRect& box, const ShapePictures::Key& key,
                 Draw&& draw) {
    MadeTools& tools = Tools();
    const QPen& pen = tools.PenOf(c.Pen);
    const bool filled = withBrush && c.Brush.Style != TBrushStyle::Clear;
    const QBrush& brush = filled ? tools.BrushOf(c.Brush) : tools.None;
    return Pictures().Paint(p, pen, tools.PenShape, brush, filled ? tools.BrushShape : tools.NoneShape, ModeOf(c.Pen.Mode),
                            box, key, std::forward<Draw>(draw));
}

// The source-over mode text, fills and images are drawn in.
void SourceOver(QPainter& p) {
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver)
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Text that lays out as one run of glyphs: no control characters (line breaks, tabs, the
// separator drawText splits length variants at), no "&" taken as a prefix, and no blank at
// either end (drawText aligns by the advance with
// blanks, the laid-out text by its width without them).
bool PlainLine(const QString& text, unsigned flags) {
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x9c || (c == QLatin1Char('&') && !(flags & dtNoPrefix))) return false;
    return true;
}

constexpr std::int32_t kRectangleShape = 20;

// The flags a text drawn at a point is kept under (no rectangle's flags are all set).
constexpr int kAtAPoint = -1;

QPolygon PolygonOf(std::span<const TPoint> points) {
    QPolygon poly;
    poly.reserve(qsizetype(points.size()));
    for (const TPoint& pt : points) poly.append(QPoint(pt.X, pt.Y));
    return poly;
}

// What a text leaves on a picture is worked out once on a small clear picture of its own (a
// probe) and used wherever the text is drawn again: a text that leaves nothing is not drawn,
// and a clipped line whose pixels all lie inside its clip is drawn without it (setting a clip
// costs the raster engine work over the whole height of the picture). This holds only where
// the glyphs fall on the same pixels as on the probe, the probe lying a whole number of pixels
// away: a raster picture without a transform, at the probe's resolution, with the same render
// hints, drawn in source-over at full opacity without an opaque background, and at a point
// far enough right and down that no glyph position there is negative (the engine rounds
// negative positions the other way).
bool ProbeableState(const QPainter& painter) {
    return painter.transform().type() == QTransform::TxNone && painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.backgroundMode() == Qt::TransparentMode;
}
bool Probeable(const QPainter& painter) {
    static const QImage kProbe(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    return device && engine && engine->type() == QPaintEngine::Raster && device->devType() == QInternal::Image &&
           ProbeableState(painter) && device->logicalDpiX() == kProbe.logicalDpiX() &&
           device->logicalDpiY() == kProbe.logicalDpiY();
}

// Room around a text on its probe, and how far from the picture's left and top edges a text
// must be drawn for its probe to hold: more than any glyph reaches beyond its advance.
int ProbeMargin(const QFont& font) { return 2 * std::max(1, font.pixelSize()) + 8; }

// The pixels Draw leaves on a clear picture of Size, drawn with Hints and Font (and clipped
// to Clip when one is given, as a painter without a clip sets it).
template <class Draw>
QImage Probe(QSize size, QPainter::RenderHints hints, const QFont& font, const QRectF* clip, Draw&& draw) {
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return picture;
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHints(p.renderHints(), false);
    p.setRenderHints(hints, true);
    p.setFont(font);
    p.setPen(QColor(Qt::black));
    if (clip) p.setClipRect(*clip, Qt::IntersectClip);
    draw(p);
    return picture;
}

bool Blank(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] != 0) return false;
    }
    return true;
}

// Whether the pixels of Target on Image are Rows (Target's rows one after another).
bool Holds(const QImage& image, const QRect& target, const QRgb* rows) {
    const uchar* const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        if (std::memcmp(bits + y * stride + qsizetype(target.left()) * 4, rows, width * 4) != 0) return false;
    return true;
}
// Copies the pixels of Target on Image to Rows, and back.
void Take(const QImage& image, const QRect& target, QRgb* rows) {
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        std::memcpy(rows, image.constScanLine(y) + qsizetype(target.left()) * 4, width * 4);
}
void Put(const QRgb* rows, QImage& image, const QRect& target) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        std::memcpy(bits + y * stride + qsizetype(target.left()) * 4, rows, width * 4);
}
// Copies the pixels of From's area of Target's size at Corner to Target on Image.
void CopyArea(const QImage& from, QPoint corner, QImage& image, const QRect& target) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = 0; y < target.height(); ++y)
        std::memcpy(bits + (target.top() + y) * stride + qsizetype(target.left()) * 4,
                    from.constScanLine(corner.y() + y) + qsizetype(corner.x()) * 4, width * 4);
}

// Angle of the ray from the centre of r through p, in the ellipse's parametric form.
double ParametricAngle(const TRect& r, TPoint p) {
    const double cx = (double(r.Left) + r.Right) / 2;
    const double cy = (double(r.Top) + r.Bottom) / 2;
    const double rx = std::max(1.0, double(r.Width()) / 2);
    const double ry = std::max(1.0, double(r.Height()) / 2);
    const double dx = p.X - cx;
    const double up = cy - p.Y;
    if (dx == 0 && up == 0) return 0;
    double a = std::atan2(up * rx, dx * ry) * 180 / std::numbers::pi;
    if (a < 0) a += 360;
    return a;
}

} // namespace

// Kept apart from the file's own namespace: the text cache, a member of the canvas, holds it.
namespace canvas_detail {

// What a drawing (a text) left on the pixels it reaches, for the last few backgrounds met. Drawn at a whole number of pixels
// away over the same pixels, the same drawing leaves the same pixels: where the pixels it reaches hold what they held when
// it was drawn before, copying what it left then is what drawing it again gives. Tag tells apart what is kept under one key
// (a text's colour).
class KeptDrawing {
public:
    // Copies what the drawing left before onto Target of Image, where Image holds there what
    // it held then; false where it met no such pixels.
    bool CopyIfMet(QImage& image, const QRect& target, QRgb tag) {
        const std::size_t pixels = std::size_t(target.width()) * std::size_t(target.height());
        for (std::size_t i = m_pictures.size(); i-- > 0;) {
            const On& on = m_pictures[i];
            if (on.Tag == tag && on.Format == image.format() && on.Pixels.size() == 2 * pixels &&
                Holds(image, target, on.Pixels.data())) {
                Put(on.Pixels.data() + pixels, image, target);
                ++m_found;
                // The last used last.
                for (std::size_t j = i; j + 1 < m_pictures.size(); ++j) std::swap(m_pictures[j], m_pictures[j + 1]);
                return true;
            }
        }
        return false;
    }
    // Whether what the drawing leaves on new pixels is worth keeping: one that keeps meeting
    // new backgrounds is drawn as it is.
    bool WorthMaking() const { return m_made < kMaxBackgrounds || m_made <= 2 * m_found; }
    // Keeps what the drawing left (After, of Target's size) over the pixels of Target on Image,
    // and puts it there. Bytes follows the memory kept.
    void KeepAndPut(QImage& image, const QRect& target, QRgb tag, const QImage& after, qsizetype& bytes) {
        const std::size_t pixels = std::size_t(target.width()) * std::size_t(target.height());
        ++m_made;
        if (m_pictures.size() >= std::size_t(kMaxBackgrounds)) {
            // The least used one makes room.
            bytes -= qsizetype(m_pictures.front().Pixels.size() * sizeof(QRgb));
            for (std::size_t j = 0; j + 1 < m_pictures.size(); ++j) std::swap(m_pictures[j], m_pictures[j + 1]);
            m_pictures.pop_back();
        }
        On& on = m_pictures.emplace_back();
        on.Tag = tag;
        on.Format = image.format();
        on.Pixels.resize(2 * pixels);
        Take(image, target, on.Pixels.data());
        Take(after, after.rect(), on.Pixels.data() + pixels);
        Put(on.Pixels.data() + pixels, image, target);
        bytes += qsizetype(on.Pixels.size() * sizeof(QRgb));
    }

private:
    static constexpr int kMaxBackgrounds = 8;
    struct On {
        QRgb Tag = 0;
        QImage::Format Format = QImage::Format_Invalid;
        std::vector<QRgb> Pixels; // the rows before the drawing, then after
    };
    std::vector<On> m_pictures; // the last used last
    int m_made = 0;             // pictures made, and found again
    int m_found = 0;
};

} // namespace canvas_detail

using canvas_detail::KeptDrawing;

// Fonts by TZkFont (name, height, style: the colour is not part of the font), and what was
// measured with each: a text's extent, its block extent at a width, and its cell inside a
// rectangle of a size (kept relative to the rectangle: a text lays out the same wherever the
// rectangle lies). Both are emptied when they grow past their bounds, so a page of ever new
// texts costs no more memory than that.
class TZkCanvas::TextCache {
public:
    struct Font {
        TZkFont Key; // colour left at its default
        QFont Made;
        QFontMetrics Metrics;
        int Id;
    };

    const Font& Get(const TZkFont& font) {
        if (m_last && SameFont(m_last->Key, font)) return *m_last;
        for (const auto& f : m_fonts)
            if (SameFont(f->Key, font)) return *(m_last = f.get());
        if (m_fonts.size() >= kMaxFonts) Clear();
        TZkFont key = font;
        key.Color = TZkFont().Color;
        QFont made = MakeFont(font);
        m_fonts.push_back(std::make_unique<Font>(Font{key, made, QFontMetrics(made), m_nextId++}));
        return *(m_last = m_fonts.back().get());
    }

    // Kept apart from the other measures: a page measures a few short texts (pins' names)
    // many times, and a small table of them stays in the processor's caches.
    QSize Extent(const TZkFont& font, const QString& text) {
        const Font& f = Get(font);
        return Measure(m_extents, {f.Id, kExtent, 0, 0, 0, 0, text},
                       [&] { return QRect(0, 0, f.Metrics.horizontalAdvance(text), f.Metrics.height()); })
            .size();
    }

    QSize BlockExtent(const TZkFont& font, const QString& text, std::int32_t width, unsigned flags) {
        const Font& f = Get(font);
        if (text.isEmpty()) return {0, 0};
        return Measure({f.Id, kBlock, int(width), 0, flags, 0, text},
                       [&] {
                           // One line measures as its advance, like TextExtent; Qt's bounding rectangle
                           // rounds up.
                           if (flags & dtSingleLine)
                               return QRect(0, 0, f.Metrics.horizontalAdvance(TextAsShown(text, flags)), f.Metrics.height());
                           return f.Metrics.boundingRect(QRect(0, 0, std::max(0, int(width)), 0),
                                                         QtTextFlags(flags) & ~Qt::TextDontClip, text);
                       })
            .size();
    }

    // QPainter::boundingRect of the text in Area with the painter's font (which must be
    // Font's, made for the painter's device).
    QRect Cell(QPainter& painter, const TZkFont& font, const QRect& area, int qtFlags, const QString& text) {
        const Font& f = Get(font);
        const QPaintDevice* device = painter.device();
        const int dpi = device ? device->logicalDpiX() * 4096 + device->logicalDpiY() : 0;
        const QRect cell = Measure({f.Id, kCell, area.width(), area.height(), unsigned(qtFlags), dpi, text},
                                   [&] { return painter.boundingRect(QRect(QPoint(0, 0), area.size()), qtFlags, text); });
        return cell.translated(area.topLeft());
    }

    // The text laid out once for Font, for drawing with its top-left corner placed so that its
    // base line falls on the integer ascent below the point, as drawText at a point puts it. A
    // copy (shared, cheap): a later call may clear the cache.
    struct Laid {
        QStaticText Text;
        qreal Shift; // integer ascent less the exact one
    };
    Laid Static(const TZkFont& font, const QString& text) {
        const Font& f = Get(font);
        const std::pair<int, QString> key{f.Id, text};
        if (const auto it = m_static.constFind(key); it != m_static.cend()) return it.value();
        if (m_static.size() >= kMaxStatic) m_static.clear();
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), f.Made);
        return m_static.insert(key, Laid{laid, f.Metrics.ascent() - QFontMetricsF(f.Made).ascent()}).value();
    }

    // Whether the text laid out by Static for Font leaves no pixel when drawn at At on Painter
    // (false when that cannot be told).
    bool StaticBlank(QPainter& painter, const TZkFont& font, const QString& text, QPointF at) {
        const Font& f = Get(font);
        const int margin = ProbeMargin(f.Made);
        if (at.x() < margin || at.y() < margin || !Probeable(painter)) return false;
        const QPointF fraction(at.x() - std::floor(at.x()), at.y() - std::floor(at.y()));
        const QPainter::RenderHints hints = painter.renderHints();
        const Key key{f.Id,
                      kBlank,
                      int(std::lround(fraction.x() * 4096)),
                      int(std::lround(fraction.y() * 4096)),
                      unsigned(hints.toInt()),
                      0,
                      text};
        if (const auto it = m_blank.constFind(key); it != m_blank.cend()) return it.value();
        const QStaticText laid = Static(font, text).Text;
        const QSizeF size = laid.size();
        bool blank = false;
        if (size.width() < 4096 && size.height() < 4096) {
            const QSize room(int(std::ceil(size.width())) + 2 * margin + 2, int(std::ceil(size.height())) + 2 * margin + 2);
            blank = Blank(Probe(room, hints, f.Made, nullptr,
                                [&](QPainter& p) { p.drawStaticText(QPointF(margin, margin) + fraction, laid); }));
        }
        if (m_blank.size() >= kMaxTexts) m_blank.clear();
        m_blank.insert(key, blank);
        return blank;
    }

    // Where drawText(Area, qtFlags) puts the top-left corner of the text's single line,
    // relative to Area; nothing when the text takes more lines, starts between pixels, or the
    // area clips it.
    std::optional<QPointF> LineAt(QPainter& painter, const TZkFont& font, const QRect& area, int qtFlags,
                                  const QString& text) {
        const Font& f = Get(font);
        const QPaintDevice* device = painter.device();
        const int dpi = device ? device->logicalDpiX() * 4096 + device->logicalDpiY() : 0;
        const Key key{f.Id, kLine, area.width(), area.height(), unsigned(qtFlags), dpi, text};
        if (const auto it = m_lines.constFind(key); it != m_lines.cend()) return it.value();
        const QRectF whole(QPointF(0, 0), QSizeF(area.size()));
        const QRectF bounds = painter.boundingRect(whole, qtFlags, text);
        std::optional<QPointF> at;
        const bool oneLine = bounds.height() < 1.5 * QFontMetricsF(f.Made).height();
        // Only at a whole pixel across: there the laid-out glyphs fall where drawText puts
        // them, between pixels they take other sub-pixel positions.
        const bool wholePixel = bounds.left() == std::floor(bounds.left());
        if (oneLine && wholePixel && ((qtFlags & Qt::TextDontClip) || whole.contains(bounds))) at = bounds.topLeft();
        if (m_lines.size() >= kMaxTexts) m_lines.clear();
        m_lines.insert(key, at);
        return at;
    }

    // A text laid out once as drawText(Area, qtFlags) lays it out, and where drawText draws
    // its lines relative to Area. Drawing the kept lines there draws the same glyphs at the
    // same places as drawText, which lays the text out anew on every call.
    struct LaidText {
        std::shared_ptr<QTextLayout> Layout;
        std::vector<qreal> X; // of each line
        qreal Y = 0;
        bool Clip = false; // drawText clips the text to the area
        // For a clipped text, what each line leaves within and beyond the clip (found on a
        // probe drawn with Hints; empty when not probed).
        enum : std::uint8_t { kNothing, kInside, kAcross };
        std::vector<std::uint8_t> Ink;
        QPainter::RenderHints Hints;
        int Margin = 0;
        // The pixels the clip lets through, relative to the area (null when not a rectangle).
        std::optional<QRect> ClipPixels;
    };
    const LaidText& LaidOut(QPainter& painter, const TZkFont& font, const QRect& area, int qtFlags, const QString& text) {
        const Font& f = Get(font);
        const QPaintDevice* device = painter.device();
        const int dpi = device ? device->logicalDpiX() * 4096 + device->logicalDpiY() : 0;
        const Qt::LayoutDirection direction = painter.layoutDirection();
        const Key key{f.Id, kLaid, area.width(), area.height(), unsigned(qtFlags) | (unsigned(direction) << 30), dpi, text};
        if (const auto it = m_laid.constFind(key); it != m_laid.cend()) return it.value();
        if (m_laid.size() >= kMaxLaid) m_laid.clear();
        // As drawText lays a text out: the painter's font and direction, left aligned, lines as wide as the
        // area when words wrap, each line on the whole pixel below the one before, and no
        // more lines than reach the bottom of the area unless the text is not clipped.
        auto layout = std::make_shared<QTextLayout>(text, painter.font());
        QTextOption option;
        option.setTextDirection(direction);
        option.setAlignment(Qt::AlignLeft);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        const bool clips = !(qtFlags & Qt::TextDontClip);
        const qreal lineWidth = (qtFlags & Qt::TextWordWrap) ? std::max<qreal>(0, area.width()) : qreal(0x01000000);
        const qreal leading = QFontMetricsF(painter.font()).leading();
        qreal height = -leading;
        qreal width = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidth);
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            width = std::max(width, line.naturalTextWidth());
            if (clips && height >= area.height()) break;
        }
        layout->endLayout();
        // Down by the whole text's height; across each line by its advance, the text's box
        // by its widest line.
        LaidText laid;
        if (qtFlags & Qt::AlignBottom)
            laid.Y = area.height() - height;
        else if (qtFlags & Qt::AlignVCenter)
            laid.Y = (area.height() - height) / 2;
        auto across = [&](qreal w) {
            if (qtFlags & Qt::AlignRight) return area.width() - w;
            if (qtFlags & Qt::AlignHCenter) return (area.width() - w) / 2;
            return qreal(0);
        };
        for (int i = 0; i < layout->lineCount(); ++i) laid.X.push_back(across(layout->lineAt(i).horizontalAdvance()));
        const QRectF box(across(width), laid.Y, width, height);
        laid.Clip = clips && !QRectF(QPointF(0, 0), QSizeF(area.size())).contains(box);
        if (laid.Clip && Probeable(painter)) ProbeLines(painter, *layout, area.size(), laid);
        laid.Layout = std::move(layout);
        return m_laid.insert(key, laid).value();
    }

    // Finds for each line of a clipped text whether it leaves nothing inside the clip, or
    // leaves pixels inside it only, or across its edge: the line drawn on a probe without and
    // with the clip.
    static void ProbeLines(QPainter& painter, QTextLayout& layout, QSize area, LaidText& laid) {
        const QFont font = painter.font();
        const int margin = ProbeMargin(font);
        const QRectF clipArea = QRectF(QRect(QPoint(0, 0), area)).normalized();
        std::vector<std::uint8_t> ink;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const QPointF at(laid.X[std::size_t(i)], laid.Y);
            const QRectF box = QRectF(at + line.position(), QSizeF(line.naturalTextWidth(), line.height()))
                                   .united(clipArea)
                                   .adjusted(-margin, -margin, margin, margin);
            if (box.width() * box.height() > 1 << 20) return;
            const QPoint origin(-int(std::floor(box.left())), -int(std::floor(box.top())));
            const QSize size(int(std::ceil(box.width())) + 2, int(std::ceil(box.height())) + 2);
            const QRectF clip(QRect(origin, area));
            auto draw = [&](QPainter& p) { line.draw(&p, QPointF(origin) + at); };
            const QImage free = Probe(size, painter.renderHints(), font, nullptr, draw);
            const QImage clipped = Probe(size, painter.renderHints(), font, &clip, draw);
            if (free.isNull() || clipped.isNull()) return;
            ink.push_back(Blank(clipped) ? LaidText::kNothing : free == clipped ? LaidText::kInside : LaidText::kAcross);
        }
        laid.Ink = std::move(ink);
        laid.Hints = painter.renderHints();
        laid.Margin = margin;
        // The clip found as the pixels a fill of the whole probe leaves through it.
        const QRectF room = clipArea.adjusted(-4, -4, 4, 4);
        const QPoint origin(-int(std::floor(room.left())), -int(std::floor(room.top())));
        const QSize size(int(std::ceil(room.width())) + 2, int(std::ceil(room.height())) + 2);
        const QRectF clip(QRect(origin, area));
        const QImage filled = Probe(size, painter.renderHints(), font, &clip,
                                    [&](QPainter& p) { p.fillRect(QRect(QPoint(0, 0), size), Qt::black); });
        QRect through;
        for (int y = 0; y < filled.height(); ++y)
            for (int x = 0; x < filled.width(); ++x)
                if (filled.pixel(x, y) != 0) through |= QRect(x, y, 1, 1);
        bool whole = true;
        for (int y = through.top(); whole && y <= through.bottom(); ++y)
            for (int x = through.left(); whole && x <= through.right(); ++x) whole = filled.pixel(x, y) != 0;
        if (whole) laid.ClipPixels = through.translated(-origin);
    }

    // A picture in Format that a line reaching across its clip is drawn on, over a copy of
    // what lies under the clip, so that only the pixels inside the clip are copied back: the
    // same pixels as with the clip set, without the clip's cost. Kept between uses.
    QImage& Scratch(QImage::Format format) {
        if (m_scratch.format() != format) {
            m_scratch = QImage(kScratchSize, format);
            m_scratch.fill(0);
        }
        return m_scratch;
    }
    static constexpr QSize kScratchSize{256, 128};

    // Draws a line of a clipped text that reaches across its clip through the scratch picture;
    // false when that cannot be done on Painter.
    bool DrawThroughScratch(QPainter& painter, const QTextLine& line, QPointF at, const QRect& area, const LaidText& laid) {
        QImage* image = WritablePicture(painter);
        if (!image) return false;
        const QImage::Format format = image->format();
        const QRect inside = laid.ClipPixels->translated(area.topLeft()).intersected(image->rect());
        if (inside.isEmpty()) return true; // nothing gets through
        // The scratch picture lies so that the line and the clip are at least the margin inside it.
        const QPointF start = at + line.position();
        const QPoint shift(std::min(inside.left(), int(std::floor(start.x()))) - laid.Margin,
                           std::min(inside.top(), int(std::floor(start.y()))) - laid.Margin);
        QImage& scratch = Scratch(format);
        if (inside.right() - shift.x() >= scratch.width() || inside.bottom() - shift.y() >= scratch.height()) return false;
        const qsizetype bytes = qsizetype(inside.width()) * 4;
        const qsizetype stride = image->bytesPerLine();
        const qsizetype scratchStride = scratch.bytesPerLine();
        uchar* const scratchBits = scratch.bits();
        const uchar* const bits = image->constBits();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            std::memcpy(scratchBits + (y - shift.y()) * scratchStride + qsizetype(inside.left() - shift.x()) * 4,
                        bits + y * stride + qsizetype(inside.left()) * 4, std::size_t(bytes));
        {
            QPainter p(&scratch);
            p.setRenderHints(p.renderHints(), false);
            p.setRenderHints(painter.renderHints(), true);
            p.setFont(painter.font());
            p.setPen(painter.pen());
            line.draw(&p, at - QPointF(shift));
        }
        uchar* const target = image->bits();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            std::memcpy(target + y * stride + qsizetype(inside.left()) * 4,
                        scratchBits + (y - shift.y()) * scratchStride + qsizetype(inside.left() - shift.x()) * 4,
                        std::size_t(bytes));
        return true;
    }

    // A text drawn again over the pixels it met before is copied from what it left then
    // (KeptDrawing), at a fraction of laying out and drawing its glyphs. Kept per text drawn
    // relative to an anchor point (Key: what and how it is drawn): the pixels it reaches, found
    // on a probe, and what it left on the last few backgrounds and in the colours met.
    struct Painted {
        bool Known = false; // false when the reach could not be found: the text is drawn
        QRect Reach;        // relative to the anchor; empty when the text leaves nothing
        QPoint Start;       // the estimate's top-left corner, relative to the anchor
        QPoint Origin;      // where the anchor lies on the probe
        QSize ProbeSize;
        int Value = 0; // the caller's, found with the text
        KeptDrawing Kept;
    };

    // Puts the pixels Draw(painter, anchor) leaves (the text drawn in Font and Color with the
    // painter's hints and direction) on the painter's picture by copying them, without setting
    // the font or the pen on the painter; false where that cannot be done and the text is to be
    // drawn: a painter that probes do not hold for, a picture that cannot be written directly,
    // a text too close to the picture's edges, or a text that meets ever new backgrounds.
    // Estimate (called only for a new text, with Font set on the painter): roughly where the
    // text's pixels lie relative to the anchor; the reach is looked for this much and a margin
    // around it. Area and Flags: how a text in a rectangle is drawn. ValueOf: a number that
    // depends on no more than the text, the font, the area's size and the flags, found once
    // and handed back in Value when the text was copied.
    template <class ValueOf, class Estimate, class Draw>
    bool PaintCopied(QPainter& painter, const TZkFont& font, const QColor& color, QSize area, int flags, const QString& text,
                     QPoint anchor, ValueOf&& valueOf, int& value, Estimate&& estimate, Draw&& draw) {
        QImage* image = WritablePicture(painter);
        if (!image || !ProbeableNow(painter)) return false;
        const Font& f = Get(font);
        const int state =
            int(painter.renderHints().toInt()) | int(painter.layoutDirection()) << 16 | int(image->format()) << 20;
        const Key key{f.Id, kPainted, area.width(), area.height(), unsigned(flags), state, text};
        // Texts at a point (pins' names: few, drawn often) are kept apart from texts in a rectangle.
        Table<Painted>& table = flags == kAtAPoint ? m_paintedAt : m_painted;
        Painted* kept = table.Find(key);
        if (!kept) {
            if (table.Size() >= std::size_t(kMaxTexts)) ClearPainted();
            SetFont(painter, font);
            Painted made = Probed(painter, f.Made, estimate(), draw);
            made.Value = valueOf();
            kept = &table.Add(key, std::move(made));
        }
        Painted& painted = *kept;
        if (!painted.Known) return false;
        value = painted.Value;
        if (painted.Reach.isEmpty()) return true; // the text leaves nothing
        const QRect target = painted.Reach.translated(anchor);
        // The probe holds where the text starts at least the margin right and down (as on the
        // probe), and every pixel it reaches lies on the picture.
        const int margin = ProbeMargin(f.Made);
        if (anchor.x() + painted.Start.x() < margin || anchor.y() + painted.Start.y() < margin ||
            !image->rect().contains(target))
            return false;
        const QRgb rgba = color.rgba();
        if (painted.Kept.CopyIfMet(*image, target, rgba)) return true;
        if (!painted.Kept.WorthMaking()) return false;
        const QImage after = Drawn(painter, f.Made, color, painted, *image, target, draw);
        if (after.isNull()) return false;
        painted.Kept.KeepAndPut(*image, target, rgba, after, m_paintedBytes);
        if (m_paintedBytes > kMaxPaintedBytes) ClearPainted(); // too much kept: start afresh
        return true;
    }

    // Sets Font on the painter unless it was the last font set on it since the binding.
    void SetFont(QPainter& painter, const TZkFont& font) {
        const Font& f = Get(font);
        if (m_fontPainter == &painter && m_fontSet == f.Id) return;
        painter.setFont(f.Made);
        m_fontPainter = &painter;
        m_fontSet = f.Id;
    }
    // The painter's font is no longer known (a new binding).
    void ForgetPainter() {
        m_fontPainter = nullptr;
        m_probedPainter = nullptr;
    }

    // Probeable, with what the painter's device gives found once per binding.
    bool ProbeableNow(const QPainter& painter) {
        if (m_probedPainter == &painter && m_probedDevice == painter.device()) return ProbeableState(painter);
        if (!Probeable(painter)) return false;
        m_probedPainter = &painter;
        m_probedDevice = painter.device();
        return true;
    }

private:
    static constexpr std::size_t kMaxFonts = 64;
    static constexpr qsizetype kMaxPaintedBytes = 32 << 20;
    static constexpr qint64 kMaxProbeArea = 1 << 18;

    // The reach of a text: its pixels drawn on a clear probe around the estimate.
    template <class Draw>
    static Painted Probed(QPainter& painter, const QFont& font, QRect estimate, Draw& draw) {
        Painted painted;
        const int margin = ProbeMargin(font);
        const QRect room = estimate.normalized().adjusted(-margin, -margin, margin, margin);
        if (qint64(room.width()) * room.height() > kMaxProbeArea) return painted;
        painted.Start = estimate.normalized().topLeft();
        painted.Origin = -room.topLeft() + QPoint(1, 1);
        painted.ProbeSize = room.size() + QSize(2, 2);
        const QImage probe = Probe(painted.ProbeSize, painter.renderHints(), font, nullptr, [&](QPainter& p) {
            p.setLayoutDirection(painter.layoutDirection());
            draw(p, painted.Origin);
        });
        if (probe.isNull()) return painted;
        QRect reach;
        for (int y = 0; y < probe.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
            for (int x = 0; x < probe.width(); ++x)
                if (line[x] != 0) reach |= QRect(x, y, 1, 1);
        }
        // Pixels on the probe's edge may have had more beyond it.
        if (!reach.isEmpty() && !QRect(QPoint(1, 1), painted.ProbeSize - QSize(2, 2)).contains(reach)) return painted;
        painted.Known = true;
        painted.Reach = reach.translated(-painted.Origin);
        return painted;
    }

    // What the text leaves on its reach over the pixels of Target on Image, drawn on a
    // picture of the probe's size (so that its glyphs fall as on the probe) holding them.
    template <class Draw>
    static QImage Drawn(QPainter& painter, const QFont& font, const QColor& color, const Painted& painted,
                        const QImage& image, const QRect& target, Draw& draw) {
        QImage picture(painted.ProbeSize, image.format());
        if (picture.isNull()) return picture;
        picture.fill(0);
        const QRect reach = painted.Reach.translated(painted.Origin);
        CopyArea(image, target.topLeft(), picture, reach);
        {
            QPainter p(&picture);
            p.setRenderHints(p.renderHints(), false);
            p.setRenderHints(painter.renderHints(), true);
            p.setLayoutDirection(painter.layoutDirection());
            p.setFont(font);
            p.setPen(QPen(color));
            draw(p, painted.Origin);
        }
        return picture.copy(reach);
    }

    void ClearPainted() {
        m_painted.Clear();
        m_paintedAt.Clear();
        m_paintedBytes = 0;
    }
    static constexpr qsizetype kMaxTexts = 50000;
    static constexpr qsizetype kMaxLaid = 10000;
    enum : int { kExtent, kBlock, kCell, kLine, kLaid, kBlank, kPainted };
    struct Key {
        int FontId;
        int Kind;
        int Width;
        int Height;
        unsigned Flags;
        int Dpi;
        QString Text;
        bool operator==(const Key&) const = default;
    };
    friend std::size_t qHash(const Key& k, std::size_t seed) {
        return qHashMulti(seed, k.FontId, k.Kind, k.Width, k.Height, k.Flags, k.Dpi, k.Text);
    }

    static bool SameFont(const TZkFont& a, const TZkFont& b) {
        return a.Height == b.Height && a.Style == b.Style && a.Name == b.Name;
    }

    // A table of what is kept per key, looked up on every text a paint draws. The entries lie
    // one after another in the order they were made (a page paints its texts in the same order
    // each time), and the slots that find them are small (a part of the key's hash and the
    // entry's number), so that a look-up reads a slot and one entry instead of a chain of
    // scattered nodes.
    template <class Value>
    class Table {
    public:
        std::size_t Size() const { return m_entries.size(); }
        void Clear() {
            m_entries.clear();
            m_slots.assign(m_slots.size(), 0);
        }
        // The value kept under Key, or nullptr.
        Value* Find(const Key& key) {
            if (m_slots.empty()) return nullptr;
            const std::size_t hash = qHash(key, 0);
            const std::size_t mask = m_slots.size() - 1;
            for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
                const std::uint64_t slot = m_slots[i];
                if (!slot) return nullptr;
                if (std::uint32_t(slot >> 32) == std::uint32_t(hash >> 32)) {
                    auto& entry = m_entries[std::size_t(std::uint32_t(slot)) - 1];
                    if (entry.first == key) return &entry.second;
                }
            }
        }
        // Keeps Value under Key (not kept yet) and returns where it is kept.
        Value& Add(const Key& key, Value value) {
            if (2 * (m_entries.size() + 1) > m_slots.size()) Grow();
            m_entries.emplace_back(key, std::move(value));
            Place(qHash(key, 0), m_entries.size());
            return m_entries.back().second;
        }

    private:
        void Place(std::size_t hash, std::size_t number) {
            const std::size_t mask = m_slots.size() - 1;
            std::size_t i = hash & mask;
            while (m_slots[i]) i = (i + 1) & mask;
            m_slots[i] = std::uint64_t(std::uint32_t(hash >> 32)) << 32 | std::uint64_t(number);
        }
        void Grow() {
            m_slots.assign(std::max<std::size_t>(1024, 2 * m_slots.size()), 0);
            for (std::size_t n = 0; n < m_entries.size(); ++n) Place(qHash(m_entries[n].first, 0), n + 1);
        }
        std::deque<std::pair<Key, Value>> m_entries;
        std::vector<std::uint64_t> m_slots; // (hash's high half << 32) | entry number + 1; 0 free
    };

    template <class Compute>
    QRect Measure(const Key& key, Compute&& compute) {
        return Measure(m_texts, key, std::forward<Compute>(compute));
    }
    template <class Compute>
    static QRect Measure(Table<QRect>& table, const Key& key, Compute&& compute) {
        if (const QRect* kept = table.Find(key)) return *kept;
        const QRect r = compute();
        if (table.Size() >= std::size_t(kMaxTexts)) table.Clear();
        table.Add(key, r);
        return r;
    }

    void Clear() {
        m_fonts.clear();
        m_texts.Clear();
        m_extents.Clear();
        m_static.clear();
        m_lines.clear();
        m_laid.clear();
        m_blank.clear();
        ClearPainted();
        m_last = nullptr;
        m_fontPainter = nullptr;
    }

    std::vector<std::unique_ptr<Font>> m_fonts;
    Font* m_last = nullptr;
    int m_nextId = 0;
    Table<QRect> m_texts;
    Table<QRect> m_extents;
    static constexpr qsizetype kMaxStatic = 20000;
    QHash<std::pair<int, QString>, Laid> m_static;
    QHash<Key, std::optional<QPointF>> m_lines;
    QHash<Key, LaidText> m_laid;
    QHash<Key, bool> m_blank;
    Table<Painted> m_painted;
    Table<Painted> m_paintedAt;
    qsizetype m_paintedBytes = 0;
    QImage m_scratch;
    const QPainter* m_fontPainter = nullptr;
    int m_fontSet = -1;
    const QPainter* m_probedPainter = nullptr;
    const QPaintDevice* m_probedDevice = nullptr;
};

TZkCanvas::TextCache& TZkCanvas::Texts() const {
    if (!m_texts) m_texts = std::make_unique<TextCache>();
    return *m_texts;
}

void InstallFontSubstitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitutions(QStringLiteral("Arial"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Arial Black"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Small Fonts"),
                                   {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    });
}

QString TextAsShown(const QString& text, unsigned flags) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (!(flags & dtNoPrefix) && c == QLatin1Char('&')) {
            if (i + 1 == text.size()) continue;
            c = text[++i];
        }
        if ((flags & dtSingleLine) && (c == QLatin1Char('\r') || c == QLatin1Char('\n'))) c = QLatin1Char(' ');
        out += c;
    }
    return out;
}

TArcAngles ArcAnglesOf(const TRect& r, TPoint start, TPoint end) {
    const TRect n = Normalized(r);
    TArcAngles a;
    a.Start = ParametricAngle(n, start);
    double span = ParametricAngle(n, end) - a.Start;
    while (span <= 0) span += 360;
    a.Span = span;
    return a;
}

TZkCanvas::TZkCanvas() : TZkCanvas(TZkCanvasSizes{}) {}

TZkCanvas::TZkCanvas(const TZkCanvasSizes& sizes)
    : ConduitMargin(sizes.ConduitMargin), HookRadius(sizes.HookRadius), ConduitPenWidth(sizes.ConduitPenWidth),
      PinSize(sizes.PinSize) {
    InstallFontSubstitutions();
}

TZkCanvas::~TZkCanvas() = default;

TPoint TZkCanvas::FloatToPixel(const TFloatPoint& p) const {
    return {Saturate(RoundProduct(p.X, Zoom) + OffsetX), Saturate(RoundProduct(p.Y, Zoom) + OffsetY)};
}

TRect TZkCanvas::FloatRectToPixel(const TFloatRect& r) const {
    const TPoint tl = FloatToPixel({r.Left, r.Top});
    const TPoint br = FloatToPixel({r.Right, r.Bottom});
    return {tl.X, tl.Y, br.X, br.Y};
}

TPoint TZkCanvas::GridToPixel(const TPoint& p) const {
    return {Saturate(std::int64_t(p.X) * Zoom + OffsetX), Saturate(std::int64_t(p.Y) * Zoom + OffsetY)};
}

TRect TZkCanvas::GridRectToPixel(const TRect& r) const {
    const TPoint tl = GridToPixel(r.TopLeft());
    const TPoint br = GridToPixel(r.BottomRight());
    return {tl.X, tl.Y, br.X, br.Y};
}

void TZkCanvas::InvalidateRect(const TRect& rect, bool erase) {
    if (m_window) m_window->InvalidateRect(rect, erase);
}

void TZkCanvas::InvalidateWindow() {
    if (m_window) m_window->InvalidateWindow();
}

void TZkCanvas::MoveTo(std::int32_t x, std::int32_t y) { m_penPos = {x, y}; }

void TZkCanvas::LineTo(std::int32_t x, std::int32_t y) {
    const TPoint from = m_penPos;
    m_penPos = {x, y};
    if (!m_painter || from == m_penPos) return;
    // A wide line is stroked with round ends; its picture is copied instead (one-pixel lines
    // have a fast path of their own).
    if (Pen.Width > 1 && Pen.Style == TPenStyle::Solid) {
        const TPoint ends[2] = {from, m_penPos};
        const QRect box = BoxOf(ends, Pen.Width + 2);
        const QPoint a(from.X - box.left(), from.Y - box.top());
        const QPoint b(x - box.left(), y - box.top());
        ShapePictures::Key key;
        key.V = {1, a.x(), a.y(), b.x(), b.y()};
        if (ShapeCopied(*m_painter, *this, false, box, key, [&](QPainter& p) { p.drawLine(a, b); })) return;
    }
    Prepare(*m_painter, *this, false);
    m_painter->drawLine(from.X, from.Y, x, y);
}

void TZkCanvas::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    TZkCanvas::MoveTo(x1, y1);
    TZkCanvas::LineTo(x2, y2);
}

void TZkCanvas::Polyline(std::span<const TPoint> points) {
    if (!m_painter || points.size() < 2) return;
    Prepare(*m_painter, *this, false);
    m_painter->drawPolyline(PolygonOf(points));
}

void TZkCanvas::Polygon(std::span<const TPoint> points) {
    if (!m_painter || points.size() < 2) return;
    // Small polygons (the arrows of pins) are copied from their picture.
    if (points.size() <= ShapePictures::Key::kMaxPoints) {
        const QRect box = BoxOf(points, Pen.Width + 2);
        ShapePictures::Key key;
        key.V[0] = 2 + int(points.size());
        QPoint shape[ShapePictures::Key::kMaxPoints];
        for (std::size_t i = 0; i < points.size(); ++i) {
            shape[i] = QPoint(points[i].X - box.left(), points[i].Y - box.top());
            key.V[1 + 2 * i] = shape[i].x();
            key.V[2 + 2 * i] = shape[i].y();
        }
        if (ShapeCopied(*m_painter, *this, true, box, key,
                        [&](QPainter& p) { p.drawPolygon(shape, int(points.size()), Qt::OddEvenFill); }))
            return;
    }
    Prepare(*m_painter, *this, true);
    m_painter->drawPolygon(PolygonOf(points), Qt::OddEvenFill);
}

void TZkCanvas::Rectangle(const TRect& r) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    // Small rectangles (the frames of blocks) are copied from their picture.
    const QRect outline = OutlineOf(n);
    const QRect box = outline.adjusted(-Pen.Width - 2, -Pen.Width - 2, Pen.Width + 2, Pen.Width + 2);
    const QRect shape = outline.translated(-box.topLeft());
    ShapePictures::Key key;
    key.V = {kRectangleShape, shape.left(), shape.top(), shape.width(), shape.height()};
    if (ShapeCopied(*m_painter, *this, true, box, key, [&](QPainter& p) { p.drawRect(shape); })) return;
    Prepare(*m_painter, *this, true);
    m_painter->drawRect(outline);
}

void TZkCanvas::FillRect(const TRect& r) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    const QBrush& brush = Tools().BrushOf(Brush);
    if (brush.style() == Qt::NoBrush) return;
    SourceOver(*m_painter);
    if (!FillOpaque(*m_painter, AreaOf(n), brush)) m_painter->fillRect(AreaOf(n), brush);
}

void TZkCanvas::FrameRect(const TRect& r) {
    const TRect n = Normalized(r);
    const QColor color = Visible(Brush.Color);
    if (!m_painter || n.IsEmpty() || Brush.Style == TBrushStyle::Clear || !color.isValid()) return;
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen(color);
    pen.setWidth(1);
    pen.setCapStyle(Qt::SquareCap);
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(OutlineOf(n));
}

void TZkCanvas::RoundRect(const TRect& r, std::int32_t cornerWidth, std::int32_t cornerHeight) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    Prepare(*m_painter, *this, true);
    m_painter->drawRoundedRect(OutlineOf(n), std::max(0, cornerWidth) / 2.0, std::max(0, cornerHeight) / 2.0,
                               Qt::AbsoluteSize);
}

void TZkCanvas::Ellipse(const TRect& r) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    // Small ellipses (hooks, round pins) are copied from their picture.
    const QRect outline = OutlineOf(n);
    const QRect box = outline.adjusted(-Pen.Width - 2, -Pen.Width - 2, Pen.Width + 2, Pen.Width + 2);
    const QRect shape = outline.translated(-box.topLeft());
    ShapePictures::Key key;
    key.V = {3, shape.left(), shape.top(), shape.width(), shape.height()};
    if (ShapeCopied(*m_painter, *this, true, box, key, [&](QPainter& p) { p.drawEllipse(shape); })) return;
    Prepare(*m_painter, *this, true);
    m_painter->drawEllipse(outline);
}

void TZkCanvas::Arc(const TRect& r, TPoint start, TPoint end) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    const TArcAngles a = ArcAnglesOf(n, start, end);
    Prepare(*m_painter, *this, false);
    m_painter->drawArc(OutlineOf(n), int(std::lround(a.Start * 16)), int(std::lround(a.Span * 16)));
}

void TZkCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) {
    const QColor c = Visible(color);
    if (!m_painter || !c.isValid()) return;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(x, y, 1, 1), c);
}

void TZkCanvas::TextOut(std::int32_t x, std::int32_t y, const QString& text) {
    if (!m_painter || text.isEmpty()) return;
    TextCache& texts = Texts();
    SourceOver(*m_painter);
    const QBrush& back = Tools().BrushOf(Brush);
    if (back.style() != Qt::NoBrush) m_painter->fillRect(QRect(QPoint(x, y), texts.Extent(Font, text)), back);
    const QColor color = Visible(Font.Color);
    if (!color.isValid()) return;
    const bool plain = PlainLine(text, dtNoPrefix);
    const auto draw = [&](QPainter& p, QPoint at) {
        if (plain) {
            const TextCache::Laid& laid = texts.Static(Font, text);
            p.drawStaticText(QPointF(at.x(), at.y() + laid.Shift), laid.Text);
        } else {
            p.drawText(QPoint(at.x(), at.y() + texts.Get(Font).Metrics.ascent()), text);
        }
    };
    int unused = 0;
    if (texts.PaintCopied(
            *m_painter, Font, color, QSize(), kAtAPoint, text, QPoint(x, y), [] { return 0; }, unused,
            [&] { return QRect(QPoint(0, 0), texts.Extent(Font, text)); }, draw))
        return;
    texts.SetFont(*m_painter, Font);
    m_painter->setPen(Tools().TextPenOf(color));
    if (plain) {
        const TextCache::Laid& laid = texts.Static(Font, text);
        const QPointF at(x, y + laid.Shift);
        if (!texts.StaticBlank(*m_painter, Font, text, at)) m_painter->drawStaticText(at, laid.Text);
        return;
    }
    draw(*m_painter, QPoint(x, y));
}

std::int32_t TZkCanvas::DrawText(const QString& text, TRect& rect, unsigned flags) {
    const auto height = [&] { return TextBlockExtent(text, rect.Width(), flags).height(); };
    if (flags & dtCalcRect) {
        const QSize size = TextBlockExtent(text, rect.Width(), flags);
        rect.Right = rect.Left + size.width();
        rect.Bottom = rect.Top + size.height();
        return size.height();
    }
    if (!m_painter || text.isEmpty()) return height();
    TextCache& texts = Texts();
    const int qtFlags = QtTextFlags(flags);
    const QRect area = AreaOf(rect);
    SourceOver(*m_painter);
    const QBrush& back = Tools().BrushOf(Brush);
    if (back.style() != Qt::NoBrush) {
        texts.SetFont(*m_painter, Font);
        QRect cell = texts.Cell(*m_painter, Font, area, qtFlags, text);
        if (!(flags & dtNoClip)) cell = cell.intersected(area);
        m_painter->fillRect(cell, back);
    }
    const QColor color = Visible(Font.Color);
    if (!color.isValid()) return height();
    int copied = 0;
    if (texts.PaintCopied(
            *m_painter, Font, color, area.size(), qtFlags, text, area.topLeft(), height, copied,
            [&] {
                const QRect whole(QPoint(0, 0), area.size());
                return whole.normalized().united(texts.Cell(*m_painter, Font, whole, qtFlags, text));
            },
            [&](QPainter& p, QPoint at) { p.drawText(QRect(at, area.size()), qtFlags, text); }))
        return copied;
    const std::int32_t textHeight = height();
    texts.SetFont(*m_painter, Font);
    m_painter->setPen(Tools().TextPenOf(color));
    // A plain line of text is laid out once and drawn where drawText would put it.
    if (PlainLine(text, flags)) {
        if (const std::optional<QPointF> at = texts.LineAt(*m_painter, Font, area, qtFlags, text)) {
            const QPointF point = QPointF(area.topLeft()) + *at;
            if (!texts.StaticBlank(*m_painter, Font, text, point))
                m_painter->drawStaticText(point, texts.Static(Font, text).Text);
            return textHeight;
        }
    }
    // Otherwise the text is drawn as drawText draws it, from the layout kept for it. Texts
    // drawText treats apart are left to it: prefixes, line breaks, tabs, blanks at the ends,
    // text laid out right to left, and underlines and strike-outs (drawn after the glyphs).
    const Qt::LayoutDirection direction = m_painter->layoutDirection();
    const bool leftToRight = direction == Qt::LeftToRight || (direction == Qt::LayoutDirectionAuto && !text.isRightToLeft());
    if (leftToRight && PlainLine(text, flags) && !(Font.Style & (fsUnderline | fsStrikeOut))) {
        const TextCache::LaidText& laid = texts.LaidOut(*m_painter, Font, area, qtFlags, text);
        const int lines = laid.Layout->lineCount();
        // What the probe found holds here when every line starts far enough right and down.
        bool probed = laid.Clip && std::size_t(lines) == laid.Ink.size() && m_painter->renderHints() == laid.Hints &&
                      Probeable(*m_painter);
        for (int i = 0; probed && i < lines; ++i) {
            const QPointF at =
                QPointF(area.left() + laid.X[std::size_t(i)], area.top() + laid.Y) + laid.Layout->lineAt(i).position();
            probed = at.x() >= laid.Margin && at.y() >= laid.Margin;
        }
        // The clip is set only around the lines that reach across its edge, in line order.
        bool clipped = false;
        for (int i = 0; i < lines; ++i) {
            const std::uint8_t ink = probed ? laid.Ink[std::size_t(i)] : std::uint8_t(TextCache::LaidText::kAcross);
            if (ink == TextCache::LaidText::kNothing) continue;
            const bool clip = laid.Clip && ink == TextCache::LaidText::kAcross;
            const QPointF at(area.left() + laid.X[std::size_t(i)], area.top() + laid.Y);
            if (clip && probed && laid.ClipPixels &&
                texts.DrawThroughScratch(*m_painter, laid.Layout->lineAt(i), at, area, laid))
                continue;
            if (clip != clipped) {
                if (clip) {
                    m_painter->save();
                    m_painter->setClipRect(QRectF(area), Qt::IntersectClip);
                } else {
                    m_painter->restore();
                }
                clipped = clip;
            }
            laid.Layout->lineAt(i).draw(m_painter, at);
        }
        if (clipped) m_painter->restore();
        return textHeight;
    }
    m_painter->drawText(area, qtFlags, text);
    return textHeight;
}

void TZkCanvas::DrawFocusRect(const TRect& r) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    // Every other pixel of the frame, each once (inverting one twice would undo it).
    std::set<std::pair<int, int>> pixels;
    auto add = [&](int x, int y) {
        if (((x + y) & 1) == 0) pixels.insert({x, y});
    };
    for (int x = n.Left; x < n.Right; ++x) {
        add(x, n.Top);
        add(x, n.Bottom - 1);
    }
    for (int y = n.Top; y < n.Bottom; ++y) {
        add(n.Left, y);
        add(n.Right - 1, y);
    }
    QPolygon points;
    points.reserve(qsizetype(pixels.size()));
    for (const auto& [x, y] : pixels) points.append(QPoint(x, y));
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen(Qt::black);
    pen.setWidth(1);
    m_painter->setPen(pen);
    m_painter->drawPoints(points);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TZkCanvas::StretchDraw(const TRect& r, const QImage& image) {
    if (!m_painter || image.isNull()) return;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(AreaOf(Normalized(r)), image);
}

void TZkCanvas::Draw(std::int32_t x, std::int32_t y, const QImage& image) {
    if (!m_painter || image.isNull()) return;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(QPoint(x, y), image);
}

void TZkCanvas::IntersectClipRect(const TRect& r) {
    SavedClip saved;
    if (m_painter) {
        saved.enabled = m_painter->hasClipping();
        if (saved.enabled) saved.region = m_painter->clipRegion();
        m_painter->setClipRect(AreaOf(Normalized(r)), saved.enabled ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    m_clips.push_back(std::move(saved));
}

void TZkCanvas::RestoreClip() {
    if (m_clips.empty()) return;
    SavedClip saved = std::move(m_clips.back());
    m_clips.pop_back();
    if (!m_painter) return;
    if (saved.enabled)
        m_painter->setClipRegion(saved.region);
    else
        m_painter->setClipping(false);
}

TRect TZkCanvas::ClipRect() const {
    if (!m_painter || !m_painter->device()) return {};
    const QPaintDevice* device = m_painter->device();
    QRect area(0, 0, device->width(), device->height());
    if (m_painter->hasClipping()) area = area.intersected(m_painter->clipBoundingRect().toAlignedRect());
    if (area.isEmpty()) return {};
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

QSize TZkCanvas::TextExtent(const QString& text) const { return Texts().Extent(Font, text); }

QSize TZkCanvas::TextBlockExtent(const QString& text, std::int32_t width, unsigned flags) const {
    return Texts().BlockExtent(Font, text, width, flags);
}

TZkCanvasBinding::TZkCanvasBinding(TZkCanvas& canvas, QPainter* painter) : m_canvas(canvas), m_saved(canvas.m_painter) {
    m_canvas.m_painter = painter;
    if (m_canvas.m_texts) m_canvas.m_texts->ForgetPainter();
}

TZkCanvasBinding::~TZkCanvasBinding() {
    m_canvas.m_painter = m_saved;
    if (m_canvas.m_texts) m_canvas.m_texts->ForgetPainter();
}
