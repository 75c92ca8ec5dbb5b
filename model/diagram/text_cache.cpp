#include "model/diagram/text_cache.h"

#include "model/diagram/canvas_pixels.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace text_cache_detail {

using canvas_pixels::Blank;
using canvas_pixels::CopyArea;
using canvas_pixels::Holds;
using canvas_pixels::Put;
using canvas_pixels::Take;

// Qt's drawText flags for DrawText's dt* flags.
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

// Whether C is written right to left, or is a mark that sets the direction of what follows.
bool TurnsDirection(QChar c) {
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI: return true;
    default: return false;
    }
}

// Text that lays out as one run of glyphs and is drawn as glyphs only: no control characters
// (line breaks, tabs, the separator drawText splits length variants at), no "&" taken as a
// prefix, no blank at either end (drawText aligns by the advance with blanks, the laid-out text
// by its width without them), no underline or strike-out (a laid-out text draws those lines one
// pixel longer than drawText), nothing written right to left nor a mark that turns the
// direction (drawText orders such a line by the painter's direction, a laid-out text by its
// own), and no character the font's own face lacks (Holds: a glyph from a fallback font gives
// the line that font's ascent, and a text laid out apart puts every glyph of it elsewhere than
// drawText at a point does).
template <class Holds>
bool PlainLine(const QString& text, std::uint8_t style, unsigned flags, Holds&& holds) {
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace() || (style & (fsUnderline | fsStrikeOut)))
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x9c || (c == QLatin1Char('&') && !(flags & dtNoPrefix))) return false;
        // Every right-to-left letter and direction mark lies beyond the Latin, Greek, Cyrillic
        // and Armenian letters.
        if (c.unicode() >= 0x0590 && TurnsDirection(c)) return false;
        if (!holds(c)) return false;
    }
    return true;
}

// The flags a text drawn at a point is kept under (no rectangle's flags are all set).
constexpr int kAtAPoint = -1;

// What a text leaves on a picture is worked out once on a small clear picture of its own (a
// probe) and used wherever the text is drawn again: a text that leaves nothing is not drawn,
// and a clipped line whose pixels all lie inside its clip is drawn without it (setting a clip
// costs the raster engine work over the whole height of the picture). This holds only where
// the glyphs fall on the same pixels as on the probe, the probe lying a whole number of pixels
// away: a raster picture without a transform, at the probe's resolution and pixel ratio, with the same render
// hints, drawn in source-over at full opacity without an opaque background, and at a point
// far enough right and down that no glyph position there is negative (the engine rounds
// negative positions the other way); and only for glyphs drawn from Qt's glyph cache
// (DrawnFromOutlines).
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
           device->logicalDpiY() == kProbe.logicalDpiY() && device->devicePixelRatio() == 1.0;
}

// Whether Qt draws the glyphs of Font from their outlines on every call instead of from its
// glyph cache, on a painter that does not scale: above 64 pixels (QT_MAX_CACHED_GLYPH_SIZE can
// lower that). FreeType gives a face's outlines slightly otherwise by the glyphs the face loaded
// before (for smaller texts too), so the pixels of such a text depend on what was drawn before
// it: nothing found on a probe or kept from an earlier drawing holds for it, and it is drawn
// each time.
bool DrawnFromOutlines(const QFont& font) {
    static const int kMaxCached = [] {
        const int asked = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return asked > 0 ? std::min(asked, 64) : 64;
    }();
    return font.pixelSize() > kMaxCached;
}

// Room around a text on its probe, and how far from the picture's left and top edges a text
// must be drawn for its probe to hold: more than any glyph reaches beyond its advance.
int ProbeMargin(const QFont& font) { return 2 * std::max(1, font.pixelSize()) + 8; }

// Where drawText puts a line of the given advance across an area of the given width: by its
// advance, not its bounding rectangle (which takes in what a last italic glyph overhangs).
qreal LineLeft(int qtFlags, qreal areaWidth, qreal advance) {
    if (qtFlags & Qt::AlignRight) return areaWidth - advance;
    if (qtFlags & Qt::AlignHCenter) return (areaWidth - advance) / 2;
    return 0;
}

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

class TextTables {
public:
    // The pen text is drawn with: QPainter::setPen(colour) makes the same pen anew each time.
    const QPen& TextPenOf(const QColor& color) {
        if (color.rgba() != m_textKey || m_textPen.color() != color) {
            m_textKey = color.rgba();
            m_textPen = QPen(color);
        }
        return m_textPen;
    }

    void DrawAt(QPainter& painter, const TZkFont& font, const QColor& color, QPoint at, const QString& text) {
        // A plain text is drawn laid out once (on a picture of the screen, the painter in its
        // plain state). Found only when it is drawn: mostly it is copied.
        std::optional<bool> known;
        const auto plain = [&] {
            if (!known) known = Laidable(painter) && Plain(text, font, dtNoPrefix);
            return *known;
        };
        const auto draw = [&](QPainter& p, QPoint point) {
            if (plain()) {
                const Laid& laid = Static(font, text);
                p.drawStaticText(QPointF(point.x(), point.y() + laid.Shift), laid.Text);
            } else {
                p.drawText(QPoint(point.x(), point.y() + Get(font).Metrics.ascent()), text);
            }
        };
        int unused = 0;
        if (PaintCopied(
                painter, font, color, QSize(), kAtAPoint, text, at, [] { return 0; }, unused,
                [&] { return QRect(QPoint(0, 0), Extent(font, text)); }, draw))
            return;
        SetFont(painter, font);
        painter.setPen(TextPenOf(color));
        if (plain()) {
            const Laid& laid = Static(font, text);
            const QPointF point(at.x(), at.y() + laid.Shift);
            if (!StaticBlank(painter, font, text, point)) painter.drawStaticText(point, laid.Text);
            return;
        }
        draw(painter, at);
    }

    std::int32_t DrawIn(QPainter& painter, const TZkFont& font, const QColor& color, const QRect& area, unsigned flags,
                        const QString& text, TTextCallback<std::int32_t> height) {
        const int qtFlags = QtTextFlags(flags);
        int copied = 0;
        if (PaintCopied(
                painter, font, color, area.size(), qtFlags, text, area.topLeft(), height, copied,
                [&] {
                    const QRect whole(QPoint(0, 0), area.size());
                    return whole.normalized().united(Cell(painter, font, whole, qtFlags, text));
                },
                [&](QPainter& p, QPoint at) { p.drawText(QRect(at, area.size()), qtFlags, text); }))
            return copied;
        const std::int32_t textHeight = height();
        SetFont(painter, font);
        painter.setPen(TextPenOf(color));
        // A printer, a PDF file or a recording gets drawText itself, and so does a painter in a
        // state that would draw a laid-out text otherwise.
        if (!Laidable(painter)) {
            painter.drawText(area, qtFlags, text);
            return textHeight;
        }
        // A plain line of text is laid out once and drawn where drawText would put it.
        const bool plain = Plain(text, font, flags);
        if (plain) {
            if (const std::optional<QPointF> at = LineAt(painter, font, area, qtFlags, text)) {
                const QPointF point = QPointF(area.topLeft()) + *at;
                if (!StaticBlank(painter, font, text, point)) painter.drawStaticText(point, Static(font, text).Text);
                return textHeight;
            }
        }
        // Otherwise the text is drawn as drawText draws it, from the layout kept for it. Texts
        // drawText treats apart are left to it: prefixes, line breaks, tabs, blanks at the ends,
        // underlines and strike-outs, and characters the font's face lacks.
        if (plain) {
            // Held here: the table it came from may be cleared while the lines are drawn.
            const std::shared_ptr<const LaidText> kept = LaidOut(painter, font, area, qtFlags, text);
            const LaidText& laid = *kept;
            const int lines = laid.Layout->lineCount();
            // What the probe found holds here when every line starts far enough right and down.
            bool probed = laid.Clip && std::size_t(lines) == laid.Ink.size() && painter.renderHints() == laid.Hints &&
                          Probeable(painter);
            for (int i = 0; probed && i < lines; ++i) {
                const QPointF at =
                    QPointF(area.left() + laid.X[std::size_t(i)], area.top() + laid.Y) + laid.Layout->lineAt(i).position();
                probed = at.x() >= laid.Margin && at.y() >= laid.Margin;
            }
            // The clip is set only around the lines that reach across its edge, in line order.
            bool clipped = false;
            for (int i = 0; i < lines; ++i) {
                const std::uint8_t ink = probed ? laid.Ink[std::size_t(i)] : std::uint8_t(LaidText::kAcross);
                if (ink == LaidText::kNothing) continue;
                const bool clip = laid.Clip && ink == LaidText::kAcross;
                const QPointF at(area.left() + laid.X[std::size_t(i)], area.top() + laid.Y);
                if (clip && probed && laid.ClipPixels && DrawThroughScratch(painter, laid.Layout->lineAt(i), at, area, laid))
                    continue;
                if (clip != clipped) {
                    if (clip) {
                        painter.save();
                        painter.setClipRect(QRectF(area), Qt::IntersectClip);
                    } else {
                        painter.restore();
                    }
                    clipped = clip;
                }
                laid.Layout->lineAt(i).draw(&painter, at);
            }
            if (clipped) painter.restore();
            return textHeight;
        }
        painter.drawText(area, qtFlags, text);
        return textHeight;
    }

    struct Font {
        TZkFont Key; // colour left at its default
        QFont Made;
        QFontMetrics Metrics;
        int Id;
        // Drawn from the outlines of its face (DrawnFromOutlines).
        bool Outlined = false;
        // The font's own face, and which of the first 256 characters it holds (a bit each).
        QRawFont Face;
        std::array<std::uint64_t, 4> Latin{};
        bool Holds(QChar c) const {
            const char16_t u = c.unicode();
            if (u < 256) return (Latin[u >> 6] >> (u & 63)) & 1;
            return !c.isSurrogate() && Face.supportsCharacter(c);
        }
    };

    // PlainLine for Font.
    bool Plain(const QString& text, const TZkFont& font, unsigned flags) {
        const Font& f = Get(font);
        return PlainLine(text, f.Key.Style, flags, [&f](QChar c) { return f.Holds(c); });
    }

    const Font& Get(const TZkFont& font) {
        if (m_last && SameFont(m_last->Key, font)) return *m_last;
        for (const auto& f : m_fonts)
            if (SameFont(f->Key, font)) return *(m_last = f.get());
        if (m_fonts.size() >= kMaxFonts) Clear();
        TZkFont key = font;
        key.Color = TZkFont().Color;
        QFont made = MakeFont(font);
        auto f = std::make_unique<Font>(
            Font{key, made, QFontMetrics(made), m_nextId++, DrawnFromOutlines(made), QRawFont::fromFont(made), {}});
        for (char16_t u = 0; u < 256; ++u)
            if (f->Face.supportsCharacter(QChar(u))) f->Latin[u >> 6] |= std::uint64_t(1) << (u & 63);
        m_fonts.push_back(std::move(f));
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
    // Font's, made for the painter's device) and a pen that is not clear.
    QRect Cell(QPainter& painter, const TZkFont& font, const QRect& area, int qtFlags, const QString& text) {
        const Font& f = Get(font);
        const QPaintDevice* device = painter.device();
        const int dpi = device ? device->logicalDpiX() * 4096 + device->logicalDpiY() : 0;
        // The painter's direction turns the alignment round.
        const unsigned how = unsigned(qtFlags) | (unsigned(painter.layoutDirection()) << 30);
        const QRect cell = Measure({f.Id, kCell, area.width(), area.height(), how, dpi, text}, [&] {
            // QPainter measures nothing while its pen is clear (the empty rectangle it answers
            // then would be kept for good): measured with the pen a text is drawn with.
            if (painter.pen().style() == Qt::NoPen) painter.setPen(TextPenOf(QColor(Qt::black)));
            return painter.boundingRect(QRect(QPoint(0, 0), area.size()), qtFlags, text);
        });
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
        MakeRoom(kEntryBytes + TextBytes(text) + kStaticBytes + kStaticCharBytes * text.size());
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
        if (f.Outlined || at.x() < margin || at.y() < margin || !Probeable(painter)) return false;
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
        MakeRoom(kEntryBytes + TextBytes(text));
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
        bool oneLine = bounds.height() < 1.5 * QFontMetricsF(f.Made).height();
        // drawText aligns the line by its advance, its bounding rectangle by its width, which
        // takes in what the last glyph overhangs its advance (a large italic letter's): right
        // or centred, the line lies that much or half of it right of the rectangle's corner.
        qreal left = bounds.left();
        if (oneLine && (qtFlags & (Qt::AlignRight | Qt::AlignHCenter))) {
            QTextLayout layout(text, painter.font());
            QTextOption option;
            option.setTextDirection(painter.layoutDirection());
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid()) line.setLineWidth(qreal(0x01000000));
            layout.endLayout();
            oneLine = layout.lineCount() == 1;
            left = LineLeft(qtFlags, area.width(), oneLine ? layout.lineAt(0).horizontalAdvance() : 0);
        }
        // Only at a whole pixel across: there the laid-out glyphs fall where drawText puts
        // them, between pixels they take other sub-pixel positions.
        const bool wholePixel = left == std::floor(left);
        if (oneLine && wholePixel && ((qtFlags & Qt::TextDontClip) || whole.contains(bounds)))
            at = QPointF(left, bounds.top());
        MakeRoom(kEntryBytes + TextBytes(text));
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
    std::shared_ptr<const LaidText> LaidOut(QPainter& painter, const TZkFont& font, const QRect& area, int qtFlags,
                                            const QString& text) {
        const Font& f = Get(font);
        const QPaintDevice* device = painter.device();
        const int dpi = device ? device->logicalDpiX() * 4096 + device->logicalDpiY() : 0;
        const Qt::LayoutDirection direction = painter.layoutDirection();
        const Key key{f.Id, kLaid, area.width(), area.height(), unsigned(qtFlags) | (unsigned(direction) << 30), dpi, text};
        if (const auto it = m_laid.constFind(key); it != m_laid.cend()) return it.value();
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
        auto made = std::make_shared<LaidText>();
        LaidText& laid = *made;
        if (qtFlags & Qt::AlignBottom)
            laid.Y = area.height() - height;
        else if (qtFlags & Qt::AlignVCenter)
            laid.Y = (area.height() - height) / 2;
        auto across = [&](qreal w) { return LineLeft(qtFlags, area.width(), w); };
        for (int i = 0; i < layout->lineCount(); ++i) laid.X.push_back(across(layout->lineAt(i).horizontalAdvance()));
        const QRectF box(across(width), laid.Y, width, height);
        laid.Clip = clips && !QRectF(QPointF(0, 0), QSizeF(area.size())).contains(box);
        if (laid.Clip && !f.Outlined && Probeable(painter)) ProbeLines(painter, *layout, area.size(), laid);
        laid.Layout = std::move(layout);
        MakeRoom(kEntryBytes + TextBytes(text) + kLayoutBytes + kLayoutCharBytes * text.size() +
                 qsizetype(laid.X.size() * (sizeof(qreal) + 1)));
        m_laid.insert(key, made);
        return made;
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
        QImage* image = m_target.Writable(painter);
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
    // a text Qt draws from outlines, a text too close to the picture's edges, or a text that
    // meets ever new backgrounds.
    // Estimate (called only for a new text, with Font set on the painter): roughly where the
    // text's pixels lie relative to the anchor; the reach is looked for this much and a margin
    // around it. Area and Flags: how a text in a rectangle is drawn. ValueOf: a number that
    // depends on no more than the text, the font, the area's size and the flags, found once
    // and handed back in Value when the text was copied.
    template <class ValueOf, class Estimate, class Draw>
    bool PaintCopied(QPainter& painter, const TZkFont& font, const QColor& color, QSize area, int flags, const QString& text,
                     QPoint anchor, ValueOf&& valueOf, int& value, Estimate&& estimate, Draw&& draw) {
        QImage* image = m_target.Writable(painter);
        if (!image || !ProbeableNow(painter)) return false;
        const Font& f = Get(font);
        if (f.Outlined) return false;
        const int state =
            int(painter.renderHints().toInt()) | int(painter.layoutDirection()) << 16 | int(image->format()) << 20;
        const Key key{f.Id, kPainted, area.width(), area.height(), unsigned(flags), state, text};
        // Texts at a point (pins' names: few, drawn often) are kept apart from texts in a rectangle.
        Table<Painted>& table = flags == kAtAPoint ? m_paintedAt : m_painted;
        Painted* kept = table.Find(key);
        if (!kept) {
            SetFont(painter, font);
            Painted made = Probed(painter, f.Made, estimate(), draw);
            made.Value = valueOf();
            MakeRoom(kEntryBytes + TextBytes(text) + qsizetype(sizeof(Painted)));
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
        painted.Kept.KeepAndPut(*image, target, rgba, after, m_bytes);
        if (m_bytes > kMaxBytes) ClearTables(); // too much kept: start afresh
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
    qsizetype Bytes() const { return m_bytes; }

    void ForgetPainter() {
        m_fontPainter = nullptr;
        m_probedPainter = nullptr;
        m_target.Forget();
    }

    // Whether a text laid out apart from the painter draws there as drawText draws it: on a
    // picture of the screen, the painter in its plain state.
    bool Laidable(const QPainter& painter) { return canvas_pixels::PlainState(painter) && m_target.Screen(painter); }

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
    static constexpr qsizetype kMaxBytes = TZkTextCache::kMaxBytes;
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

    // What the tables keep, in bytes: what they keep is let go all at once when it would grow
    // past kMaxBytes. An entry is counted as its key and its text, the slot and node that find
    // it, and what it holds: a laid-out text, a static text (their glyphs), a text's pixels
    // (KeptDrawing counts them). Measured: a static text takes about 450 bytes and 12 per
    // character, a laid-out one about 900 and 35 per character.
    static constexpr qsizetype kEntryBytes = 160;
    static constexpr qsizetype kStaticBytes = 512;
    static constexpr qsizetype kStaticCharBytes = 14;
    static constexpr qsizetype kLayoutBytes = 1024;
    static constexpr qsizetype kLayoutCharBytes = 40;
    static qsizetype TextBytes(const QString& text) { return 2 * text.size() + 40; }
    void MakeRoom(qsizetype bytes) {
        if (m_bytes + bytes > kMaxBytes) ClearTables();
        m_bytes += bytes;
    }
    // Everything but the fonts (which callers hold while they measure and draw).
    void ClearTables() {
        m_texts.Clear();
        m_extents.Clear();
        m_static.clear();
        m_lines.clear();
        m_laid.clear();
        m_blank.clear();
        m_painted.Clear();
        m_paintedAt.Clear();
        m_bytes = 0;
    }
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
            m_slots = {};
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
    QRect Measure(Table<QRect>& table, const Key& key, Compute&& compute) {
        if (const QRect* kept = table.Find(key)) return *kept;
        const QRect r = compute();
        MakeRoom(kEntryBytes + TextBytes(key.Text));
        table.Add(key, r);
        return r;
    }

    void Clear() {
        m_fonts.clear();
        ClearTables();
        m_last = nullptr;
        m_fontPainter = nullptr;
    }

    std::vector<std::unique_ptr<Font>> m_fonts;
    Font* m_last = nullptr;
    int m_nextId = 0;
    Table<QRect> m_texts;
    Table<QRect> m_extents;
    QHash<std::pair<int, QString>, Laid> m_static;
    QHash<Key, std::optional<QPointF>> m_lines;
    QHash<Key, std::shared_ptr<const LaidText>> m_laid;
    QHash<Key, bool> m_blank;
    Table<Painted> m_painted;
    Table<Painted> m_paintedAt;
    qsizetype m_bytes = 0;
    QImage m_scratch;
    const QPainter* m_fontPainter = nullptr;
    int m_fontSet = -1;
    const QPainter* m_probedPainter = nullptr;
    const QPaintDevice* m_probedDevice = nullptr;
    canvas_pixels::TPaintTarget m_target;
    QRgb m_textKey = 0;
    QPen m_textPen = QPen(QColor(Qt::black));
};

} // namespace text_cache_detail

using text_cache_detail::TextTables;

TZkTextCache::TZkTextCache() : m(std::make_unique<TextTables>()) {}
TZkTextCache::~TZkTextCache() = default;

QSize TZkTextCache::Extent(const TZkFont& font, const QString& text) { return m->Extent(font, text); }

QSize TZkTextCache::BlockExtent(const TZkFont& font, const QString& text, std::int32_t width, unsigned flags) {
    return m->BlockExtent(font, text, width, flags);
}

QRect TZkTextCache::Cell(QPainter& painter, const TZkFont& font, const QRect& area, unsigned flags, const QString& text) {
    m->SetFont(painter, font);
    return m->Cell(painter, font, area, text_cache_detail::QtTextFlags(flags), text);
}

void TZkTextCache::DrawAt(QPainter& painter, const TZkFont& font, const QColor& color, QPoint at, const QString& text) {
    m->DrawAt(painter, font, color, at, text);
}

std::int32_t TZkTextCache::DrawIn(QPainter& painter, const TZkFont& font, const QColor& color, const QRect& area,
                                  unsigned flags, const QString& text, TTextCallback<std::int32_t> height) {
    return m->DrawIn(painter, font, color, area, flags, text, height);
}

void TZkTextCache::ForgetPainter() { m->ForgetPainter(); }

qsizetype TZkTextCache::Bytes() const { return m->Bytes(); }
