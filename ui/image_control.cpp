#include "ui/image_control.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>

#include "picture/diagram_picture.h"
#include "widgets/accessible_factory.h"

namespace ui {

namespace {

// The image to assistive technologies: a picture with the control's name and description.
class image_accessible final : public QAccessibleWidget {
  public:
    explicit image_accessible(image_control* image)
        : QAccessibleWidget(image, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return static_cast<const image_control*>(widget())->description();
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

image_control::image_control(QWidget* parent) : QWidget(parent) {
    widgets::install_accessible_factory<image_control, image_accessible>();
    set_canvas_dpi(96);
}

void image_control::set_description_source(std::function<QString()> source) {
    describe_ = std::move(source);
    description_changed();
}

QString image_control::description() const {
    return describe_ ? describe_() : QString();
}

void image_control::description_changed() {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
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

void image_control::restore_bitmap(const QImage& bitmap) {
    if (canvas_)
        canvas_->finish();
    bitmap_ = bitmap;
    update();
}

void image_control::paintEvent(QPaintEvent* event) {
    if (bitmap_.isNull())
        return;
    QPainter p(this);
    p.drawImage(event->rect().topLeft(), bitmap_, event->rect());
    if (hasFocus()) {
        // The focus frame: two pixels of the highlight colour along the edge, over the bitmap
        // as shown only while the control has the focus; the bitmap itself (and every picture
        // taken from it) never holds it.
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

}  // namespace ui
