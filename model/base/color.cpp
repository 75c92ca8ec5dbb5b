#include "model/base/color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor ThemeColor(std::uint32_t index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 5: return palette.color(QPalette::Base);
    case 8: return palette.color(QPalette::Text);
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);
    default: return palette.color(QPalette::WindowText);
    }
}

} // namespace

QColor ColorToQColor(TColor color) {
    if (color == clNone || color == clDefault) return {};
    const auto bits = std::uint32_t(color);
    if ((bits & 0xFF000000u) == 0xFF000000u) return ThemeColor(bits & 0xFFu);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color) { return RGBColor(color.red(), color.green(), color.blue()); }
