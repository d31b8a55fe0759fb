// pmmcurve-pictures.so: the pictures of pmmcurve-cli (cli/pictures.h), drawn as the window draws
// Image1: the same canvas on a QImage, under a QGuiApplication on the offscreen platform, made
// with the first drawer; and its calculation sheets, the window's report (picture/report.h).
// The tool loads it only when a picture or a report is asked for.
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "arith/errors.h"
#include "cli/pictures.h"
#include "picture/diagram_picture.h"
#include "picture/qt_canvas.h"
#include "picture/report.h"
#include "plot/diagram.h"
#include "plot/load_marks.h"

namespace {

// Qt's own notes (a missing runtime folder, ...) are not the tool's output.
void quiet_qt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        const std::string line = "pmmcurve-cli: Qt: " + message.toStdString() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

calc::failure failure_of(const arith::Exception& e) {
    return {e.class_name(), e.message()};
}

// The application, the canvas font at 96 dpi and the colours of Image1 under the application's
// palette.
class drawer final : public cli::picture_drawer {
  public:
    drawer() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(quiet_qt);
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        picture::install_font_substitutes();
        font_ = picture::canvas_font(96);
        face_ = QGuiApplication::palette().color(QPalette::Window);
        text_ = QGuiApplication::palette().color(QPalette::WindowText);
    }

    cli::drawn_pictures draw(bool png, bool svg, std::int32_t width, std::int32_t height,
                             std::span<const double> moments, std::span<const double> forces,
                             std::int32_t n, char16_t separator,
                             std::span<const plot::load_mark> marks) override {
        cli::drawn_pictures p;
        try {
            QImage image;
            {
                std::lock_guard lock(drawing_);
                if (png) {
                    image = picture::fresh_bitmap(QSize(width, height), face_);
                    if (image.isNull()) {  // its memory could not be had: no picture
                        p.failure = calc::out_of_memory_failure();
                        return p;
                    }
                    try {
                        picture::draw_bitmap(image, font_, text_, moments, forces, n, separator);
                        if (!marks.empty()) {  // on the drawn bitmap, as the window adds them
                            picture::qt_canvas canvas(image, font_, text_);
                            struct finish_after {
                                picture::qt_canvas& c;
                                ~finish_after() { c.finish(); }
                            } finish{canvas};
                            plot::draw_load_marks_on(canvas, width, height, moments, forces, n,
                                                     marks, plot::load_mark_size);
                        }
                    } catch (const arith::Exception& e) {
                        p.failure = failure_of(e);
                    }
                }
                if (svg) {
                    plot::svg_canvas canvas = picture::svg_canvas_for(width, height, font_, text_);
                    try {
                        plot::draw_diagram(canvas, width, height, moments, forces, n, separator);
                        plot::draw_load_marks_on(canvas, width, height, moments, forces, n, marks,
                                                 plot::load_mark_size);
                    } catch (const arith::Exception& e) {
                        p.failure = failure_of(e);
                    }
                    p.svg = canvas.document();
                }
            }
            if (png) {  // encoded outside the lock
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                if (!image.save(&buffer, "PNG"))
                    p.error = "cannot encode the picture as PNG";
                p.png.assign(bytes.constData(), std::size_t(bytes.size()));
            }
        } catch (const std::bad_alloc&) {
            p = {};
            p.failure = calc::out_of_memory_failure();
        }
        return p;
    }

    cli::drawn_report report(const worksheet::sheet_source& source) override {
        cli::drawn_report out;
        try {
            QByteArray pdf;
            {
                std::lock_guard lock(drawing_);
                pdf = picture::report_pdf(source);
            }
            if (pdf.isEmpty())
                out.error = "cannot make the report as PDF";
            out.pdf.assign(pdf.constData(), std::size_t(pdf.size()));
        } catch (const arith::Exception& e) {
            out = {};
            out.failure = failure_of(e);
        } catch (const std::bad_alloc&) {
            out = {};
            out.failure = calc::out_of_memory_failure();
        }
        return out;
    }

  private:
    int argc_ = 1;
    char name_[13] = "pmmcurve-cli";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
    QFont font_;
    QColor face_, text_;
    std::mutex drawing_;  // one drawing at a time; encoding runs in parallel
};

}  // namespace

extern "C" __attribute__((visibility("default"))) cli::picture_drawer*
pmmcurve_make_picture_drawer_4() {
    return new drawer();
}
