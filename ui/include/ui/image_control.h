// The image area of the main window: shows its bitmap 1:1 at the top-left corner.
//
// The bitmap does not exist until the first drawing asks for the canvas; it is then made at the
// control's size of that moment and keeps that size for good (a later resize or rescale of the
// window does not follow it). Until then the control is transparent and the panel's face shows.
//
// To assistive technologies the control is a picture (role Graphic) named by its accessible
// name, described by what its description source says when asked (empty without a source).
//
// While it has the keyboard focus a frame two pixels wide in the palette's highlight colour is
// drawn along its edge, over the bitmap as shown; without the focus it shows the bitmap alone.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "picture/qt_canvas.h"

namespace ui {

class image_control : public QWidget {
    Q_OBJECT
  public:
    explicit image_control(QWidget* parent = nullptr);
    ~image_control() override;

    // The canvas of the bitmap, creating both at first use. The canvas keeps its pen and brush.
    picture::qt_canvas& canvas();
    // The bitmap as drawn so far (null before the first drawing).
    const QImage& bitmap() const { return bitmap_; }
    // Puts back a bitmap taken from bitmap() earlier (the same size), ending any drawing.
    void restore_bitmap(const QImage& bitmap);
    // The canvas font: 8 points at `dots_per_inch`, in the substitute of the dialog typeface,
    // smoothed in grayscale and fully hinted (whole-pixel advances, so a label measured by
    // text_width ends where its glyphs end).
    void set_canvas_dpi(int dots_per_inch);

    // Where the accessible description comes from; it is asked each time it is read and must
    // not throw.
    void set_description_source(std::function<QString()> source);
    QString description() const;
    // Tells assistive technologies that the description has changed.
    void description_changed();

    // A drawing onto the canvas, from its making to its end: however the drawing ends (a
    // failure included), the painting is finished and the control shown again.
    class drawing {
      public:
        explicit drawing(image_control& image) : image_(image) {}
        ~drawing() {
            image_.canvas().finish();
            image_.update();
        }
        drawing(const drawing&) = delete;
        drawing& operator=(const drawing&) = delete;

      private:
        image_control& image_;
    };

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage bitmap_;
    QFont font_;
    std::unique_ptr<picture::qt_canvas> canvas_;
    std::function<QString()> describe_;
};

}  // namespace ui
