#pragma once

// Paints a script of canvas calls under a chosen painter state, on a raster picture or on a
// recording replayed magnified (as a printer draws at its resolution), so that a canvas can be
// compared pixel for pixel with the reference canvas (tests/model/reference_canvas.h).

#include "model/diagram/canvas.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTransform>

#include <functional>
#include <optional>
#include <string>

struct PaintState {
    QImage::Format Format = QImage::Format_ARGB32_Premultiplied;
    QSize Size{160, 120};
    qreal Ratio = 1;       // the picture's device pixel ratio
    bool Recorded = false; // on a QPicture, replayed kMagnified times larger (a printer's device)
    QTransform Transform;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    bool OpaqueBackground = false;
    qreal Opacity = 1;
    bool Antialiasing = false;
    std::optional<QRect> Clip;

    static constexpr int kMagnified = 3;

    std::string Describe() const {
        std::string s = Recorded ? "recorded" : "format " + std::to_string(int(Format));
        s += ", ratio " + std::to_string(Ratio) + ", shift " + std::to_string(Transform.dx()) + "," +
             std::to_string(Transform.dy()) + (Transform.isScaling() ? ", scaled" : "");
        if (Direction != Qt::LeftToRight) s += Direction == Qt::RightToLeft ? ", right to left" : ", direction auto";
        if (OpaqueBackground) s += ", opaque background";
        if (Opacity != 1) s += ", opacity " + std::to_string(Opacity);
        if (Antialiasing) s += ", anti-aliased";
        if (Clip) s += ", clipped";
        return s;
    }
};

using CanvasScript = std::function<void(TZkCanvas&)>;

// The picture Script leaves through Canvas on a fresh background under State.
inline QImage PaintedUnder(TZkCanvas& canvas, const PaintState& state, const CanvasScript& script) {
    const auto background = [](QPainter& p, QSize size) {
        p.fillRect(QRect(QPoint(0, 0), size), QColor(250, 250, 240));
        p.fillRect(QRect(20, 0, 7, size.height()), QColor(0, 160, 255));
        p.fillRect(QRect(0, 50, size.width(), 5), QColor(255, 200, 0));
    };
    const auto prepare = [&](QPainter& p) {
        p.setTransform(state.Transform);
        p.setLayoutDirection(state.Direction);
        if (state.OpaqueBackground) {
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(QColor(120, 255, 120));
        }
        p.setOpacity(state.Opacity);
        p.setRenderHint(QPainter::Antialiasing, state.Antialiasing);
        if (state.Clip) p.setClipRect(*state.Clip);
    };
    if (state.Recorded) {
        QPicture picture;
        picture.setBoundingRect(QRect(QPoint(0, 0), state.Size)); // the device's size, as a printer's page
        {
            QPainter p(&picture);
            prepare(p);
            TZkCanvasBinding binding(canvas, &p);
            script(canvas);
        }
        QImage image(state.Size * PaintState::kMagnified, QImage::Format_RGB32);
        QPainter p(&image);
        background(p, image.size());
        p.scale(PaintState::kMagnified, PaintState::kMagnified);
        picture.play(&p);
        return image;
    }
    QImage image(state.Size * state.Ratio, state.Format);
    image.setDevicePixelRatio(state.Ratio);
    {
        QPainter p(&image);
        background(p, state.Size);
    }
    QPainter p(&image);
    prepare(p);
    TZkCanvasBinding binding(canvas, &p);
    script(canvas);
    return image;
}

// How many pixels differ between two pictures (all of them when the sizes differ).
inline int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) differing += p[col] != q[col];
    }
    return differing;
}
