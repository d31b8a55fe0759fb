#include "ui/image_control.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include "picture/diagram_picture.h"

namespace ui {

image_control::image_control(QWidget* parent) : QWidget(parent) {
    set_canvas_dpi(96);
}

image_control::~image_control() = default;

void image_control::set_canvas_dpi(int dots_per_inch) {
    font_ = picture::canvas_font(dots_per_inch);
}

picture::qt_canvas& image_control::canvas() {
    if (!canvas_) {
        bitmap_ = picture::fresh_bitmap(size(), palette().color(QPalette::Window));
        canvas_ = std::make_unique<picture::qt_canvas>(bitmap_, font_,
                                                       palette().color(QPalette::WindowText));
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
