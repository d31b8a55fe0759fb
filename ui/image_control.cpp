#include "ui/image_control.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include "ui/scaling.h"

namespace ui {

image_control::image_control(QWidget* parent) : QWidget(parent) {
    set_canvas_dpi(96);
}

image_control::~image_control() = default;

void image_control::set_canvas_dpi(int dots_per_inch) {
    font_ = QFont(QStringLiteral("MS Shell Dlg 2"));
    font_.setPixelSize(mul_div(8, dots_per_inch, 72));
    font_.setStyleStrategy(QFont::NoAntialias);
    font_.setHintingPreference(QFont::PreferFullHinting);
}

qt_canvas& image_control::canvas() {
    if (!canvas_) {
        bitmap_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        bitmap_.fill(palette().color(QPalette::Window));
        canvas_ =
            std::make_unique<qt_canvas>(bitmap_, font_, palette().color(QPalette::WindowText));
    }
    return *canvas_;
}

void image_control::paintEvent(QPaintEvent* event) {
    if (bitmap_.isNull())
        return;
    QPainter p(this);
    p.drawImage(event->rect().topLeft(), bitmap_, event->rect());
}

}  // namespace ui
