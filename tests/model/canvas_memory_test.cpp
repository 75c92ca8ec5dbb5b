// What a canvas keeps to draw faster is bounded in bytes, all its tables together: a page of
// ever new texts and shapes costs no more memory than the bound.
#include "model/diagram/canvas.h"
#include "model/diagram/shape_pictures.h"
#include "model/diagram/text_cache.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>

namespace {

// The bytes the process's heap holds (0 where the allocator does not tell, as under a sanitizer).
std::int64_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return std::int64_t(m.uordblks + m.hblkhd);
}

// A text of about 1,000 characters, of words, that no other number gives.
QString LongText(int n) {
    QString text = QStringLiteral("texto%1").arg(n);
    for (int word = 0; text.size() < 1000; ++word) text += QStringLiteral(" p%1x%2").arg(word).arg(n % 97);
    return text;
}

TEST(CanvasMemory, AllTablesTogetherKeepAtMostTheirBytes) {
    constexpr std::int64_t kBound = TZkTextCache::kMaxBytes + TZkShapePictures::kMaxBytes;
    ASSERT_LE(kBound, std::int64_t(33) << 20) << "about 32 MB per canvas";
    TZkCanvas canvas;
    QImage image(420, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const std::int64_t before = HeapInUse();
    std::int64_t peak = 0;
    std::int64_t mostKept = 0;
    const auto sample = [&] {
        peak = std::max(peak, HeapInUse() - before);
        mostKept = std::max<std::int64_t>(mostKept, canvas.KeptBytes());
    };
    {
        QPainter painter(&image);
        TZkCanvasBinding binding(canvas, &painter);
        canvas.Font = {QStringLiteral("Arial"), 11, 0, clBlack};
        // Long texts measured, and drawn at a point and laid out in a rectangle with their
        // background, on a clipped painter (drawn, not copied from pictures).
        canvas.IntersectClipRect({0, 0, 420, 300});
        for (int n = 0; n < 1200; ++n) {
            const QString text = LongText(n);
            canvas.TextExtent(text);
            canvas.Brush = {RGBColor(0, 255, 0), TBrushStyle::Solid};
            TRect block{0, 0, 400, 2000};
            canvas.DrawText(text, block, dtWordBreak | dtNoPrefix);
            canvas.Brush.Style = TBrushStyle::Clear;
            canvas.TextOut(0, 250, text);
            if (n % 50 == 0) sample();
        }
        canvas.RestoreClip();
        // Short texts copied from what they left on the picture before, at many places.
        for (int n = 0; n < 3000; ++n) {
            TRect line{40 + n % 300, 40 + n % 200, 100 + n % 300, 56 + n % 200};
            canvas.DrawText(QStringLiteral("T%1").arg(n), line, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix);
            if (n % 100 == 0) sample();
        }
        // Shapes of every size up to 60 x 60 pixels, each kept as a picture.
        canvas.Pen = {clBlack, 1, TPenStyle::Solid, TPenMode::Copy};
        canvas.Brush = {RGBColor(0, 0, 255), TBrushStyle::Solid};
        for (int w = 1; w <= 60; ++w) {
            for (int h = 1; h <= 60; ++h) canvas.Ellipse({100, 100, 100 + w, 100 + h});
            sample();
        }
    }
    EXPECT_LE(mostKept, kBound);
    EXPECT_GT(mostKept, kBound / 2) << "the tables were filled";
    // The heap holds the kept tables and little more: some slack for the painter and the
    // allocator's own records.
    EXPECT_LE(peak, kBound + (std::int64_t(10) << 20)) << "the heap grew by " << peak / 1024 << " KB";
}

} // namespace
