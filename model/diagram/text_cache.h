#pragma once

// What a canvas keeps of the texts it measures and draws: the fonts made for the TZkFonts drawn
// with, the measures of texts already laid out, texts laid out once and drawn where
// QPainter::drawText puts them, and what a text left on the pixels it met before. A page repeats
// a few fonts and many texts on every paint, and laying text out is the dearest part of
// painting it. Every text is drawn with exactly the pixels QPainter::drawText gives it: a text
// with a character the font's own face lacks is never laid out apart from drawText, and a text
// Qt draws from outlines (above 64 pixels) is drawn each time, never copied.

#include "model/diagram/canvas.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

class QPainter;
namespace text_cache_detail {
class TextTables;
}

// A call of a callable the caller keeps alive for the call's length (nothing is allocated).
template <class Result>
class TTextCallback {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TTextCallback>>>
    TTextCallback(F&& f) // NOLINT: made from a lambda at the call
        : m_object(&f),
          m_call([](const void* object) -> Result { return (*static_cast<const std::remove_reference_t<F>*>(object))(); }) {}
    Result operator()() const { return m_call(m_object); }

private:
    const void* m_object;
    Result (*m_call)(const void*);
};

// The drawing calls take the painter the canvas is bound to, and set its font and pen as
// they need: ForgetPainter tells the cache that the painter is a new one (or was changed
// by others), so that nothing is taken for set on it.
class TZkTextCache {
public:
    TZkTextCache();
    ~TZkTextCache();
    TZkTextCache(const TZkTextCache&) = delete;
    TZkTextCache& operator=(const TZkTextCache&) = delete;

    // Width (advance) and height of one line of Font, no prefix processing.
    QSize Extent(const TZkFont& font, const QString& text);
    // Size of Text laid out by DrawText's Flags in a rectangle Width pixels wide.
    QSize BlockExtent(const TZkFont& font, const QString& text, std::int32_t width, unsigned flags);

    // QPainter::boundingRect of Text in Area with DrawText's Flags and Font, on Painter's device,
    // as measured with a pen that is not clear (the painter's font becomes Font's; a clear pen
    // becomes a black one).
    QRect Cell(QPainter& painter, const TZkFont& font, const QRect& area, unsigned flags, const QString& text);

    // Text in Font and Color with its top-left corner at At: drawText at the font's ascent below
    // it.
    void DrawAt(QPainter& painter, const TZkFont& font, const QColor& color, QPoint at, const QString& text);
    // Text in Font and Color laid out in Area by DrawText's Flags: drawText(Area, ...). Returns
    // what Height returns, which is called only where it is not known from before (it depends on
    // no more than the text, the font, the area's size and the flags).
    std::int32_t DrawIn(QPainter& painter, const TZkFont& font, const QColor& color, const QRect& area, unsigned flags,
                        const QString& text, TTextCallback<std::int32_t> height);

    // A new binding: the painter's font and device are no longer known.
    void ForgetPainter();

    // What the tables keep, in bytes (as counted: an estimate of the memory they take). They
    // are emptied at once when they would keep more than kMaxBytes.
    static constexpr qsizetype kMaxBytes = 28 << 20;
    qsizetype Bytes() const;

private:
    std::unique_ptr<text_cache_detail::TextTables> m;
};
