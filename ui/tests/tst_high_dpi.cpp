// The window on a screen of 192 dots per inch (offscreen, a screen of 2560 x 1600 configured at
// that resolution): the file dialogs open at their 96-dpi size scaled as the layout is, and the
// curve's point squares and line grow with the layout as its texts and marks do. At 96 dpi the
// dialogs keep their own size and every call of the drawing goes on unchanged (the other window
// tests hold its pixels).
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "picture/diagram_picture.h"
#include "picture/qt_canvas.h"
#include "plot/diagram.h"
#include "ui/Unit1.h"
#include "ui/curve_canvas.h"
#include "ui/exports.h"
#include "ui/image_control.h"
#include "window_fixture.h"
#include "window_test_support.h"

namespace {

// The calls a drawing makes, one line each.
class recording_canvas final : public plot::canvas {
  public:
    // Calls in the order they arrive. The widening tests depend on that order as much as on the
    // coordinates, so each override appends exactly one line and the wording must match the
    // expected lists to the letter.
    std::vector<std::string> calls;
    void set_pen_color(plot::rgb c) override { calls.push_back("pen " + name(c)); }
    void set_brush_color(plot::rgb c) override { calls.push_back("brush " + name(c)); }
    void set_brush_clear() override { calls.push_back("brush clear"); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        calls.push_back("rectangle " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                        std::to_string(x2) + " " + std::to_string(y2));
    }
    void move_to(std::int32_t x, std::int32_t y) override {
        calls.push_back("move_to " + std::to_string(x) + " " + std::to_string(y));
    }
    void line_to(std::int32_t x, std::int32_t y) override {
        calls.push_back("line_to " + std::to_string(x) + " " + std::to_string(y));
    }
    // Only the position is kept; the text itself is dropped, so two calls that differ only in
    // their text compare equal.
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view) override {
        calls.push_back("text_out " + std::to_string(x) + " " + std::to_string(y));
    }
    // Measurements are answered with fixed numbers and leave no line in the list: they draw
    // nothing, and a constant keeps any layout built on them independent of the fonts installed.
    std::int32_t text_width(std::u16string_view) override { return 7; }
    std::int32_t text_height(std::u16string_view) override { return 13; }

  private:
    static std::string name(plot::rgb c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }
};

// QCOMPARE on a QStringList names the first index that differs along with both strings, which a
// plain vector of std::string would not give.
QStringList to_list(const std::vector<std::string>& calls) {
    QStringList out;
    for (const std::string& c : calls)
        out << QString::fromStdString(c);
    return out;
}

// Counts exact matches only, so a blended edge pixel is not counted. Callers convert to
// Format_RGB32 first, which leaves every pixel opaque and comparable with an opaque colour.
int count_of(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return n;
}

}  // namespace

class tst_high_dpi : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    // Declared after the form, so it would be destroyed first; cleanup() has already released the
    // window by then, and no window outlives its directory.
    QTemporaryDir dir;

    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

  private slots:
    // Runs once, before any window exists, so that the settings location is in place when the
    // first form is built.
    void initTestCase() {
        ui_test::quiet_offscreen_notes();
        ui_test::keep_settings_in(dir);
    }
    // Runs before every test and every data row, so no row sees what an earlier one did to the
    // window. The form must be active, or the focus and key presses of the dialog test would not
    // be dependable.
    void init() {
        form = ui_test::new_window(dir.path());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { form.reset(); }

    // At 192 dpi the factor is 192 / 96 = 2: the window is 896 x 580 doubled, and the button 75 x
    // 25 at (798, 539) doubled.
    void the_window_follows_the_screen() {
        QCOMPARE(form->size(), QSize(1792, 1160));
        QCOMPARE(form->Button1->geometry(), QRect(1596, 1078, 150, 50));
    }

    // Each file dialog, opened by its key, at 624 x 408 doubled, which holds what it shows.
    void file_dialogs_open_scaled_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("caption");
        const int ctrl = int(Qt::ControlModifier), ctrl_shift = ctrl | int(Qt::ShiftModifier);
        QTest::newRow("Save Picture As") << int(Qt::Key_S) << ctrl_shift << "Save Picture As";
        QTest::newRow("Save List As CSV") << int(Qt::Key_L) << ctrl_shift << "Save List As CSV";
        QTest::newRow("Open Worksheet") << int(Qt::Key_O) << ctrl << "Open Worksheet";
        QTest::newRow("Save Worksheet As") << int(Qt::Key_W) << ctrl_shift << "Save Worksheet As";
    }
    // A modal dialog runs its own event loop inside the key press, so nothing after keyClick
    // executes until the dialog closes. A timer firing in that inner loop measures the dialog and
    // dismisses it; the checks follow once keyClick has returned.
    void file_dialogs_open_scaled() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, caption);
        click();
        // Filled in by the timer. If no dialog appears, the caption stays empty and the first
        // comparison fails.
        QString seen;
        QSize size, hint;
        QTimer poll;
        poll.setInterval(2);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Ticks before the dialog is up, or while it is created but not yet shown, are
            // skipped; its size is read only once it is visible.
            if (d == nullptr || !d->isVisible())
                return;
            // Stopped before reject(), so no later tick can act on a dialog that is closing. The
            // values are copied out first because the dialog may be gone afterwards.
            poll.stop();
            seen = d->windowTitle();
            size = d->size();
            hint = d->sizeHint();
            d->reject();
        });
        // Must start before the key is sent, since keyClick does not return while the dialog is
        // open.
        poll.start();
        form->Memo1->setFocus();
        QTest::keyClick(form->Memo1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(seen, caption);
        QCOMPARE(size, QSize(1248, 816));
        // The fixed size must also hold the dialog's contents: a size hint larger in either
        // direction fails, and the message gives that hint.
        QVERIFY2(size.width() >= hint.width() && size.height() >= hint.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(hint.width()).arg(hint.height())));
    }

    // The dialog's size at each resolution, from its own and the screen's free area.
    void file_dialog_size_data() {
        QTest::addColumn<QSize>("own");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("96 dpi: its own")
            << QSize(624, 408) << 96 << QSize(800, 600) << QSize(624, 408);
        // At 96 dpi the size is not cut to the screen: 900 x 700 stays although only 800 x 600 is
        // free.
        QTest::newRow("96 dpi, larger than the screen: its own")
            << QSize(900, 700) << 96 << QSize(800, 600) << QSize(900, 700);
        // 624 x 408 times 120 / 96 = 1.25 gives 780 x 510, which exceeds the dialog's own 650 x
        // 420 in both directions.
        QTest::newRow("120 dpi") << QSize(650, 420) << 120 << QSize(2560, 1600) << QSize(780, 510);
        QTest::newRow("192 dpi") << QSize(706, 504) << 192 << QSize(2560, 1600) << QSize(1248, 816);
        // Width and height are settled separately: 1300 is wider than the scaled 1248 and is kept,
        // while the height 504 rises to 816.
        QTest::newRow("192 dpi, its own wider")
            << QSize(1300, 504) << 192 << QSize(2560, 1600) << QSize(1300, 816);
        // Above 96 dpi the free area is the limit: 1248 x 816 is cut to 1000 x 700.
        QTest::newRow("192 dpi on a small screen")
            << QSize(706, 504) << 192 << QSize(1000, 700) << QSize(1000, 700);
    }
    void file_dialog_size() {
        QFETCH(QSize, own);
        QFETCH(int, dpi);
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        QCOMPARE(ui::file_dialog_size(own, dpi, available), size);
    }

    // The curve's squares are 8 x 8 at 192 dpi (4 x 4 at 96), its line two pixels wide.
    void points_and_line_grow_with_the_layout() {
        click();
        const QImage bitmap = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Equal sizes mean one grabbed pixel per bitmap pixel, so positions computed for the
        // bitmap can be looked up directly in the grab.
        QCOMPARE(bitmap.size(), form->Image1->bitmap().size());
        // Steps run from 0 to step_count inclusive, hence one more point than there are steps.
        const plot::marker_placement place(bitmap.width(), bitmap.height(), moments.values(),
                                           axial_forces.values(), std::size_t(step_count) + 1);
        const QColor red(255, 0, 0), blue(0, 0, 255);
        for (std::int32_t i = 0; i <= step_count; ++i) {
            const QPoint c(place.x(moments[std::size_t(i)]), place.y(axial_forces[std::size_t(i)]));
            // A square from c - 4 to c + 4 with its far edge excluded covers offsets -4 to 3. A 4
            // x 4 square would reach only -2 to 1, so these corners tell the two apart.
            for (const QPoint corner :
                 {QPoint(-4, -4), QPoint(3, -4), QPoint(-4, 3), QPoint(3, 3)}) {
                const QColor p = bitmap.pixelColor(c + corner);
                // Blue is accepted too, because the curve's line can run over a corner of a
                // square.
                QVERIFY2(p == red || p == blue, qPrintable(QStringLiteral("point %1").arg(i)));
            }
        }
        // The same drawing with 1-pixel lines and 4 x 4 squares, for comparison.
        QImage thin = picture::fresh_bitmap(bitmap.size(), form->palette().color(QPalette::Window));
        {
            // Draws straight on the bitmap's canvas without the widening one in between, but with
            // the 192-dpi font, so that texts match and only squares and line differ.
            picture::qt_canvas canvas(thin, picture::canvas_font(192),
                                      form->palette().color(QPalette::WindowText));
            plot::draw_diagram(canvas, thin.width(), thin.height(), moments.values(),
                               axial_forces.values(), step_count, u'.');
            canvas.finish();
        }
        thin = thin.convertToFormat(QImage::Format_RGB32);
        const int wide_blue = count_of(bitmap, blue), thin_blue = count_of(thin, blue);
        // Twice the line width does not give exactly twice the pixels, as neighbouring segments
        // overlap where they join, so 1.7 times is enough. Multiplying first keeps the fraction:
        // 17 / 10 alone would be 1 in integers.
        QVERIFY2(wide_blue >= thin_blue * 17 / 10,
                 qPrintable(QStringLiteral("%1 against %2").arg(wide_blue).arg(thin_blue)));
        QVERIFY(count_of(bitmap, red) > count_of(thin, red));
        // The SVG is the same drawing.
        const QByteArray svg = form->picture_svg();
        QVERIFY(svg.contains("width=\"8\" height=\"8\""));
    }

    // The canvas between the drawing and the bitmap: at 96 dpi every call goes on as it came;
    // above it the squares and the curve's segments grow, nothing else changes.
    void curve_canvas_calls_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("96") << 96
                            << QStringList{
                                   "pen 255,0,0",   "brush 255,0,0",     "rectangle 98 48 102 52",
                                   "pen 0,0,255",   "brush 0,0,255",     "move_to 10 10",
                                   "line_to 20 12", "line_to 21 30",     "pen 128,128,128",
                                   "brush clear",   "rectangle 0 0 4 4", "line_to 40 40"};
        // The square grows about its centre (100, 50): half of 4 is 2, times 1.5 is 3, giving 97
        // to 103 and 47 to 53. The line takes two strokes. A flat segment is repeated one pixel
        // lower, a steep one a pixel to the right, and the unshifted stroke comes last so that the
        // pen ends where the next segment starts.
        QTest::newRow("144") << 144
                             << QStringList{
                                    "pen 255,0,0",   "brush 255,0,0",     "rectangle 97 47 103 53",
                                    "pen 0,0,255",   "brush 0,0,255",     "move_to 10 10",
                                    "move_to 10 11", "line_to 20 13",     "move_to 10 10",
                                    "line_to 20 12", "move_to 21 12",     "line_to 22 30",
                                    "move_to 20 12", "line_to 21 30",     "pen 128,128,128",
                                    "brush clear",   "rectangle 0 0 4 4", "line_to 40 40"};
        QTest::newRow("192") << 192
                             << QStringList{
                                    "pen 255,0,0",   "brush 255,0,0",     "rectangle 96 46 104 54",
                                    "pen 0,0,255",   "brush 0,0,255",     "move_to 10 10",
                                    "move_to 10 11", "line_to 20 13",     "move_to 10 10",
                                    "line_to 20 12", "move_to 21 12",     "line_to 22 30",
                                    "move_to 20 12", "line_to 21 30",     "pen 128,128,128",
                                    "brush clear",   "rectangle 0 0 4 4", "line_to 40 40"};
        // Three strokes per segment: shifted by +1, by -1, then unshifted. The square's half side
        // is 2 x 3 = 6, so it spans 94 to 106.
        QTest::newRow("288") << 288
                             << QStringList{
                                    "pen 255,0,0",     "brush 255,0,0", "rectangle 94 44 106 56",
                                    "pen 0,0,255",     "brush 0,0,255", "move_to 10 10",
                                    "move_to 10 11",   "line_to 20 13", "move_to 10 9",
                                    "line_to 20 11",   "move_to 10 10", "line_to 20 12",
                                    "move_to 21 12",   "line_to 22 30", "move_to 19 12",
                                    "line_to 20 30",   "move_to 20 12", "line_to 21 30",
                                    "pen 128,128,128", "brush clear",   "rectangle 0 0 4 4",
                                    "line_to 40 40"};
    }
    void curve_canvas_calls() {
        QFETCH(int, dpi);
        QFETCH(QStringList, calls);
        recording_canvas out;
        ui::curve_canvas c(out, dpi);
        c.set_pen_color(plot::red);
        c.set_brush_color(plot::red);
        c.rectangle(98, 48, 102, 52);
        c.set_pen_color(plot::blue);
        c.set_brush_color(plot::blue);
        c.move_to(10, 10);
        // Ten across and two down, so its extra strokes are shifted vertically; the next segment,
        // one across and eighteen down, has them shifted sideways.
        c.line_to(20, 12);
        c.line_to(21, 30);
        c.set_pen_color(plot::gray);
        c.set_brush_clear();
        // Also 4 x 4, yet it must pass unchanged: size alone does not make a rectangle one of the
        // curve's squares. The grey line after it likewise stays a single stroke.
        c.rectangle(0, 0, 4, 4);
        c.line_to(40, 40);
        QCOMPARE(to_list(out.calls), calls);
    }
};

// A screen of 2560 x 1600 pixels at 192 dots per inch.
int main(int argc, char** argv) {
    // The pixel sizes expected above rest on these numbers: 192 gives the factor 2, and 2560 x
    // 1600 has room for a 1248 x 816 dialog.
    return ui_test::run_on_screen<tst_high_dpi>(argc, argv, 2560, 1600, 192);
}

#include "tst_high_dpi.moc"
