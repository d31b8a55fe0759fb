/*
 * Renders one diagram either into a raster image or onto an SVG canvas, measuring text with the
 * same font metrics in both. Font substitutes are registered first, since the canvas font's family
 * is resolved through them. The raster path fills a bitmap and then runs plot::draw_diagram on it
 * through a qt_canvas; the SVG path only prepares a canvas, and the caller runs the drawing on it.
 */
#include "picture/diagram_picture.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "picture/qt_canvas.h"
#include "plot/diagram.h"
#include "plot/pixels.h"
#include "qtext/utf16.h"

namespace picture {

QFont canvas_font(int dots_per_inch) {
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    // Set in pixels, not points, because svg_font_of reads pixelSize(), which is -1 for a font
    // sized in points.
    font.setPixelSize(plot::mul_div(8, dots_per_inch, 72));
    // Grayscale smoothing, as the desktop draws text: without it the 11-pixel glyphs lose
    // strokes ("Moment" reads "Mament"). Lines and markers stay aliased (qt_canvas).
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QImage fresh_bitmap(QSize size, QColor face) {
    // A zero or negative side would give a null image, on which no painter can begin.
    QImage image(std::max(size.width(), 1), std::max(size.height(), 1), QImage::Format_RGB32);
    image.fill(face);
    return image;
}

void draw_bitmap(QImage& image, const QFont& font, QColor text_color,
                 std::span<const double> moments, std::span<const double> axial_forces,
                 std::int32_t n, char16_t separator) {
    qt_canvas canvas(image, font, text_color);
    struct finish_after {
        qt_canvas& c;
        // Runs on return and on a throw alike, before canvas is destroyed, and restores the end
        // pixel that the last line may still owe.
        ~finish_after() { c.finish(); }
    } finish{canvas};
    plot::draw_diagram(canvas, image.width(), image.height(), moments, axial_forces, n, separator);
}

plot::svg_font svg_font_of(const QFont& font) {
    // Measured on a bitmap, as the canvas measures: its default resolution is 96 dpi.
    auto device = std::make_shared<QImage>(1, 1, QImage::Format_RGB32);
    auto metrics = std::make_shared<QFontMetrics>(font, device.get());
    QStringList families{QFontInfo(font).family()};
    for (const QString& s : QFont::substitutes(font.family())) {
        // If the font resolves to Carlito, the list becomes 'Carlito', 'Liberation Sans', 'DejaVu
        // Sans', sans-serif, with Carlito named once.
        if (!families.contains(s, Qt::CaseInsensitive))
            families << s;
    }
    std::string list;
    for (QString f : families) {
        f.remove(QLatin1Char('\'')).remove(QLatin1Char('\\'));  // kept out of the CSS string
        list += '\'';
        list += f.toStdString();
        list += "', ";
    }
    // Left unquoted, as CSS takes a quoted name for a font family, not the generic keyword.
    list += "sans-serif";
    return {std::move(list), font.pixelSize(), metrics->ascent(), metrics->height(),
            [device, metrics](std::u16string_view s) {
                return std::int32_t(metrics->horizontalAdvance(qtext::to_qstring(s)));
            }};
}

plot::svg_canvas svg_canvas_for(std::int32_t width, std::int32_t height, const QFont& font,
                                QColor text_color) {
    const plot::rgb text{std::uint8_t(text_color.red()), std::uint8_t(text_color.green()),
                         std::uint8_t(text_color.blue())};
    return plot::svg_canvas(width, height, svg_font_of(font), text);
}

void install_font_substitutes() {
    const QStringList family = {QStringLiteral("Carlito"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), family);
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg 2"), family);
}

}  // namespace picture
