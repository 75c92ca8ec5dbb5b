// Painting the page must not change a pixel: the editor's picture of a page holding every
// element kind, at a few zooms and with a selection, against reference pictures made by the
// painting code before its caches were added. Set VEXA_WRITE_PAINT_REFERENCES=1 to write the
// references anew (only after a change meant to alter what the page looks like).

#include "bench/bench_page.h"
#include "tests/editor/ui/editor_fixture.h"

#include <QDir>
#include <QImage>

namespace {

class PaintPixels : public EditorFixture {
protected:
    PaintPixels() {
        for (int g = 0; g < 30; ++g) bench::detail::AddGroup(*editor.PageSource, g);
        PageBuilder b(*editor.PageSource);
        b.MacroIn(QStringLiteral("ENTRADA"), 3, 40, 1);
        b.MacroOut(QStringLiteral("SAIDA"), 30, 40, 2);
        b.TextBox(QStringLiteral("Texto && prefixo\r\nsegunda linha"), {3, 44, 30, 52});
        editor.PageSource->SetCanvas(&editor.Canvas());
    }

    static QString Reference(const std::string& name) {
        return QStringLiteral(VEXA_TEST_SOURCE_DIR "/tests/editor/ui/data/") + QString::fromStdString(name) +
               QStringLiteral(".png");
    }

    QImage Shown() {
        Flush();
        editor.Repaint();
        return editor.ScreenImage().convertToFormat(QImage::Format_RGB32);
    }

    // The picture matches its reference pixel for pixel (or becomes it, when asked).
    ::testing::AssertionResult Matches(const std::string& name) {
        const QImage shown = Shown();
        const QString file = Reference(name);
        if (qEnvironmentVariableIntValue("VEXA_WRITE_PAINT_REFERENCES") == 1) {
            if (!shown.save(file)) return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
            return ::testing::AssertionSuccess();
        }
        const QImage expected = QImage(file).convertToFormat(QImage::Format_RGB32);
        if (expected.isNull()) return ::testing::AssertionFailure() << "no reference " << file.toStdString();
        if (expected.size() != shown.size())
            return ::testing::AssertionFailure() << name << ": size differs from the reference";
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != expected.pixel(x, y)) {
                    if (!differing++) first = {x, y};
                }
        if (!differing) return ::testing::AssertionSuccess();
        const QString saved = QDir::temp().filePath(QString::fromStdString(name) + QStringLiteral("-shown.png"));
        shown.save(saved);
        return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at (" << first.x()
                                             << ", " << first.y() << "); the picture is in " << saved.toStdString();
    }
};

TEST_F(PaintPixels, EveryElementKindAtEachZoomWithAndWithoutASelection) {
    for (const int zoom : {1, 2, 5, 10}) {
        while (editor.SelCount()) editor.Deselect(editor.Selected(0));
        editor.SetZoom(zoom);
        editor.SetHorzPosition(0);
        editor.SetVertPosition(0);
        EXPECT_TRUE(Matches("paint_zoom" + std::to_string(zoom)));
        // One element selected, then several (the multiple selection paints its own marks).
        editor.SelectOnly(a);
        EXPECT_TRUE(Matches("paint_zoom" + std::to_string(zoom) + "_one"));
        for (int i = 0; i < editor.PageSource->Count(); i += 7)
            if (auto* control = ZkAsControl(editor.PageSource->GetChild(i))) editor.Select(control);
        ASSERT_GT(editor.SelCount(), 1);
        EXPECT_TRUE(Matches("paint_zoom" + std::to_string(zoom) + "_many"));
    }
}

TEST_F(PaintPixels, ScrolledPictureAndARepaintAfterAnEdit) {
    editor.SetZoom(5);
    editor.SetHorzPosition(300);
    editor.SetVertPosition(120);
    EXPECT_TRUE(Matches("paint_scrolled"));
    // A second paint of the same page reuses what the first one cached: same pixels.
    EXPECT_TRUE(Matches("paint_scrolled"));
    a->MoveTo({a->Bounds.Left + 40, a->Bounds.Top + 20});
    EXPECT_TRUE(Matches("paint_scrolled_moved"));
}

} // namespace
