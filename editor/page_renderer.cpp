/*
 * Paints a page for printing or image export and saves images as BMP or JPEG. RenderPage builds a
 * canvas scaled to the print geometry, lends it to the page and its controls through
 * PageCanvasSwap, and switches to colour scheme 0. It then draws the frame, title block and macro
 * band as the options and page kind ask, and finally lets the page paint itself. RenderPageImage
 * runs this over a white RGB32 image. Both save functions encode into memory and hand the bytes to
 * SaveFileBytes, passing its reason out through the optional pointer.
 */
#include "editor/page_renderer.h"

#include "editor/logging.h"
#include "editor/title_block.h"
#include "model/base/rounding.h"
#include "model/diagram/element_colors.h"
#include "model/files/page_source.h"
#include "platform/file_saver.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace {

// Hands the page and its children to a canvas for a scope, and back to what they had.
class PageCanvasSwap {
public:
    // Records the page's canvas and that of each child that is a TZkControl before repointing
    // them; the destructor restores them on every exit, exceptions included. Other children are
    // untouched.
    PageCanvasSwap(TZkPageSource& page, TZkCanvas& canvas) : m_page(page), m_saved(page.Canvas) {
        for (int i = 0; i < page.Count(); ++i)
            if (auto* child = dynamic_cast<TZkControl*>(page.GetChild(i))) m_children.push_back({child, child->Canvas});
        page.SetCanvas(&canvas);
        for (auto& [child, saved] : m_children) child->Canvas = &canvas;
    }
    ~PageCanvasSwap() {
        m_page.SetCanvas(m_saved);
        for (auto& [child, saved] : m_children) child->Canvas = saved;
    }
    // Not copyable, so the restore happens exactly once.
    PageCanvasSwap(const PageCanvasSwap&) = delete;
    PageCanvasSwap& operator=(const PageCanvasSwap&) = delete;

private:
    TZkPageSource& m_page;
    TZkCanvas* m_saved;
    std::vector<std::pair<TZkControl*, TZkCanvas*>> m_children;
};

// O is the outer rectangle and P the inner one. Marks split each side into thirds: for P from 0 to
// 300, dx is 100, giving ticks at 100 and 200 between O and P, top and bottom.
void DrawFrame(TZkCanvas& c, const TPrintGeometry& g) {
    const TRect& P = g.P;
    const TRect& O = g.O;
    c.Pen = {clBlack, 1, TPenStyle::Solid, TPenMode::Copy};
    // A clear brush keeps the rectangles from filling over each other.
    c.Brush = {clWhite, TBrushStyle::Clear};
    c.Rectangle(O);
    c.Rectangle(P);
    const int dx = RoundToInt((P.Right - P.Left) / 3.0);
    const int dy = RoundToInt((P.Bottom - P.Top) / 3.0);
    for (int x : {P.Left + dx, P.Left + 2 * dx}) {
        c.Line(x, O.Top, x, P.Top);
        c.Line(x, P.Bottom, x, O.Bottom);
    }
    for (int y : {P.Top + dy, P.Top + 2 * dy}) {
        c.Line(O.Left, y, P.Left, y);
        c.Line(P.Right, y, O.Right, y);
    }
    // Restores a solid brush for the drawing that follows.
    c.Brush.Style = TBrushStyle::Solid;
}

void DrawMacroBand(TZkCanvas& c, const TPrintGeometry& g) {
    TRect band{g.P.Left + 2, g.O.Top + 2, g.P.Right - 2, g.P.Top - 2};
    // The font height is the band height minus 4, so a band of 4 or less would give no usable
    // font; a band 20 high gets a font of 16.
    if (band.Height() <= 4) return;
    c.Font = TZkFont{QStringLiteral("Arial"), band.Height() - 4, fsBold, ElementColor(ekSheet, false)};
    c.Brush.Style = TBrushStyle::Clear;
    c.DrawText(QStringLiteral("MACRO"), band, dtSingleLine | dtVCenter | dtLeft | dtNoPrefix);
    c.Brush.Style = TBrushStyle::Solid;
}

} // namespace

TZkCanvasSizes ScaledCanvasSizes(const TZkCanvasSizes& sizes, int z) {
    // z is in tenths: z = 15 turns a pin size of 4 into 6.
    auto scale = [z](int v) { return std::int32_t(RoundToInt(z * v / 10.0)); };
    return {scale(sizes.ConduitMargin), scale(sizes.HookRadius), scale(sizes.ConduitPenWidth), scale(sizes.PinSize)};
}

void RenderPage(QPainter& painter, TZkPageSource& page, const TPrintGeometry& g, const TZkCanvasSizes& editorSizes,
                const TPageRenderOptions& options) {
    TZkCanvas canvas(ScaledCanvasSizes(editorSizes, g.z));
    canvas.OffsetX = g.ox;
    canvas.OffsetY = g.oy;
    canvas.Zoom = g.z;
    TZkCanvasBinding binding(canvas, &painter);
    // Locals are destroyed in reverse order, so the colour scheme is restored first, then the
    // page's canvases, and only then does the binding to the painter end.
    PageCanvasSwap swap(page, canvas);
    const ScopedColorScheme scheme(0);
    if (options.Border) DrawFrame(canvas, g);
    // Anchored at P's bottom-right corner, scaled by the same z / 10.
    if (options.Seal) DrawTitleBlock(canvas, {g.P.Right, g.P.Bottom}, g.z / 10.0, page.Header);
    if (page.Kind == TZkPageSource::KindMacroPage) DrawMacroBand(canvas, g);
    page.Paint();
}

QImage RenderPageImage(TZkPageSource& page, const TPrintGeometry& g, const TZkCanvasSizes& editorSizes,
                       const TPageRenderOptions& options) {
    QImage image(g.W, g.H, QImage::Format_RGB32);
    if (image.isNull()) {
        qCWarning(lcEditor) << "No memory for a page image of" << g.W << "x" << g.H;
        return {};
    }
    image.fill(Qt::white);
    QPainter painter;
    if (!painter.begin(&image)) {
        qCWarning(lcEditor) << "Cannot paint on the page image";
        return {};
    }
    RenderPage(painter, page, g, editorSizes, options);
    // A failed end also yields a null image instead of a partly painted one.
    if (!painter.end()) return {};
    return image;
}

// Reason is set only when saving fails, not when encoding fails.
bool SaveBitmapFile(const QImage& image, const QString& fileName, QString* reason) {
    if (image.isNull()) return false;
    // Encoded in memory, then written through the one checked writer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image)) {
        qCWarning(lcEditor) << "Cannot encode" << fileName << writer.errorString();
        return false;
    }
    QString why;
    if (!SaveFileBytes(fileName, bytes, &why)) {
        qCWarning(lcEditor) << "Cannot save" << fileName << why;
        if (reason) *reason = why;
        return false;
    }
    return true;
}

namespace {

// mgr is the first member, so the err pointer libjpeg passes back can be cast to JpegError to
// reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's error_exit must not return, so control goes back to the setjmp in EncodeJpeg.
void JpegErrorExit(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    qCWarning(lcEditor) << "JPEG:" << text;
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// The whole encode in a function of plain data only, so the long jump of an error skips no
// destructor.
bool EncodeJpeg(const QImage& rgb, int quality, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegErrorExit;
    // setjmp returns 0 the first time and nonzero after the long jump, which then frees the
    // compressor and reports failure.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output buffer; the caller releases it with free.
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    // Three RGB components per pixel, which matches the RGB888 image SaveJpegFile passes in.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // constScanLine gives the start of each row, so any padding at row ends is never read.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool SaveJpegFile(const QImage& image, const QString& fileName, int quality, QString* reason) {
    if (image.isNull()) return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        qCWarning(lcEditor) << "No memory to convert the page image";
        return false;
    }
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool encoded = EncodeJpeg(rgb, quality, &data, &size);
    // The bytes are copied into the QByteArray before the libjpeg buffer is freed.
    const QByteArray bytes =
        encoded && data ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)) : QByteArray();
    std::free(data);
    // An empty result covers both a failed encode and a missing buffer.
    if (bytes.isEmpty()) return false;
    QString why;
    if (!SaveFileBytes(fileName, bytes, &why)) {
        qCWarning(lcEditor) << "Cannot save" << fileName << why;
        if (reason) *reason = why;
        return false;
    }
    return true;
}
