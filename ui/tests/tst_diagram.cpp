// The diagram as the user sees it: real pixels of Image1's bitmap after real clicks.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/image_control.h"
#include "ui/qt_canvas.h"
#include "window_test_support.h"

namespace {

const QColor black(0, 0, 0), white(255, 255, 255), gray(128, 128, 128), red(255, 0, 0),
    blue(0, 0, 255);

// Where a point of the store lands: value by its own size, scales from the ranges.
struct mapping {
    long double sx, sy;
    int x(double moment) const { return int(std::nearbyint(0.1L * 624 + moment * sx)); }
    int y(double force) const { return int(std::nearbyint(0.9L * 523 - force * sy)); }
};

mapping mapping_of_store() {
    double mmin = moments[0], mmax = moments[0], nmin = axial_forces[0], nmax = axial_forces[0];
    for (std::size_t i = 0; i < moments.size(); ++i) {
        mmin = std::min(mmin, moments[i]);
        mmax = std::max(mmax, moments[i]);
        nmin = std::min(nmin, axial_forces[i]);
        nmax = std::max(nmax, axial_forces[i]);
    }
    return {double((624 * 0.8L) / (mmax - mmin)), double((523 * 0.8L) / (nmax - nmin))};
}

}  // namespace

class tst_diagram : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    void set_inputs(const QStringList& v) {
        QLineEdit* edits[] = {form->Edit2, form->Edit3, form->Edit4, form->Edit5,
                              form->Edit6, form->Edit7, form->Edit8};
        for (int i = 0; i < 7; ++i)
            edits[i]->setText(v[i]);
    }
    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }
    const QImage& bitmap() const { return form->Image1->bitmap(); }

  private slots:
    void initTestCase() { ui_test::quiet_offscreen_notes(); }
    void init() {
        text::set_decimal_separator(u'.');
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void background_and_border() {
        click();
        const QImage& img = bitmap();
        QCOMPARE(img.size(), QSize(624, 523));
        for (int x : {0, 300, 623}) {
            QCOMPARE(img.pixelColor(x, 0), black);
            QCOMPARE(img.pixelColor(x, 522), black);
        }
        for (int y : {0, 200, 522}) {
            QCOMPARE(img.pixelColor(0, y), black);
            QCOMPARE(img.pixelColor(623, y), black);
        }
        QCOMPARE(img.pixelColor(1, 1), white);
        QCOMPARE(img.pixelColor(622, 521), white);
        QCOMPARE(img.pixelColor(610, 10), white);
    }

    void grid_lines_cover_their_pixels() {
        click();
        const QImage& img = bitmap();
        // The second horizontal line (tN = N0 / 5) runs over columns 62..561.
        const mapping m = mapping_of_store();
        const int y = m.y(axial_forces[30] / 5);
        int gray_count = 0;
        for (int x = 62; x <= 561; ++x) {
            const QColor c = img.pixelColor(x, y);
            QVERIFY2(c == gray || c == red || c == blue, qPrintable(QStringLiteral("x %1").arg(x)));
            gray_count += c == gray;
        }
        QVERIFY(gray_count > 480);
        // The last vertical line (tM = Mmax) stands right of the horizontal lines' end: rows
        // 53..471 are gray, row 52 (its end) is not.
        double mmax = moments[0];
        for (std::size_t i = 0; i < moments.size(); ++i)
            mmax = std::max(mmax, moments[i]);
        const int x = m.x(mmax);
        QVERIFY(x >= 562);
        int vertical_gray = 0;
        for (int yy = 53; yy <= 471; ++yy)
            vertical_gray += img.pixelColor(x, yy) == gray;
        QVERIFY(vertical_gray > 400);
        QCOMPARE(img.pixelColor(x, 52), white);
    }

    void markers_and_curve() {
        click();
        const QImage& img = bitmap();
        const mapping m = mapping_of_store();
        for (int i : {3, 15, 25}) {
            const int x = m.x(moments[std::size_t(i)]), y = m.y(axial_forces[std::size_t(i)]);
            int reds = 0;
            for (int dx = -2; dx <= 1; ++dx) {
                for (int dy = -2; dy <= 1; ++dy) {
                    const QColor c = img.pixelColor(x + dx, y + dy);
                    QVERIFY(c == red || c == blue);
                    reds += c == red;
                }
            }
            QVERIFY(reds >= 8);
            // The curve runs through the point, over its marker.
            QCOMPARE(img.pixelColor(x, y), blue);
            QVERIFY(img.pixelColor(x + 3, y + 3) != red);
            QVERIFY(img.pixelColor(x - 3, y - 3) != red);
        }
        // The curve's last pixel is left out: the last marker's centre stays red.
        QCOMPARE(img.pixelColor(m.x(moments[30]), m.y(axial_forces[30])), red);
        // Between two points the curve is blue all the way.
        const int x0 = m.x(moments[15]), y0 = m.y(axial_forces[15]);
        const int x1 = m.x(moments[16]), y1 = m.y(axial_forces[16]);
        const int mx = (x0 + x1) / 2;
        bool found = false;
        for (int yy = std::min(y0, y1) - 1; yy <= std::max(y0, y1) + 1; ++yy) {
            found = found || img.pixelColor(mx, yy) == blue;
        }
        QVERIFY(found);
    }

    void titles_and_labels_are_drawn_in_the_text_colour() {
        click();
        const QImage& img = bitmap();
        auto has_text_pixels = [&](QRect r) {
            for (int x = r.left(); x <= r.right(); ++x) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    if (img.pixelColor(x, y) == black)
                        return true;
                }
            }
            return false;
        };
        QVERIFY(has_text_pixels(QRect(37, 32, 25, 13)));    // "Axial"
        QVERIFY(has_text_pixels(QRect(287, 491, 40, 13)));  // "Moment"
        QVERIFY(has_text_pixels(QRect(40, 465, 21, 13)));   // "0" left of the lowest line
    }

    void second_calculation_leaves_no_trace() {
        TForm1 fresh;
        fresh.show();
        QTest::mouseClick(fresh.Button1, Qt::LeftButton);
        const QImage expected = fresh.Image1->bitmap();
        set_inputs({"300", "800", "40", "2000", "30", "400", "12"});
        click();
        set_inputs({"500", "600", "35", "5024", "14.3", "300", "30"});
        click();
        QCOMPARE(bitmap(), expected);
    }

    void equal_moments_leave_only_the_background() {
        set_inputs({"1", "2", "1", "0", "1", "300", "1"});
        const QString message = ui_test::run_expecting_box([&] { click(); }).text;
        QCOMPARE(message, QStringLiteral("Floating point division by zero."));
        QCOMPARE(form->Edit9->text(), QStringLiteral("0.000"));
        QCOMPARE(form->Memo1->toPlainText(),
                 QStringLiteral("0.000000E+000,0.000000E+000\n2.000000E-003,0.000000E+000"));
        const QImage& img = bitmap();
        QCOMPARE(img.pixelColor(0, 0), black);
        for (int y = 1; y < 522; y += 7) {
            for (int x = 1; x < 623; x += 7)
                QCOMPARE(img.pixelColor(x, y), white);
        }
    }

    // The canvas's own pixel rules, on a small bitmap.
    void canvas_pixel_rules() {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        ui::qt_canvas c(img, QFont(), Qt::black);
        c.set_pen_color(plot::red);
        c.set_brush_color(plot::blue);
        c.rectangle(2, 2, 6, 6);  // columns 2..5, rows 2..5
        QCOMPARE(img.pixelColor(2, 2), red);
        QCOMPARE(img.pixelColor(5, 5), red);
        QCOMPARE(img.pixelColor(3, 3), blue);
        QCOMPARE(img.pixelColor(4, 4), blue);
        QCOMPARE(img.pixelColor(6, 6), white);
        QCOMPARE(img.pixelColor(6, 2), white);
        c.set_brush_clear();
        c.rectangle(10, 10, 15, 15);
        QCOMPARE(img.pixelColor(10, 10), red);
        QCOMPARE(img.pixelColor(12, 12), white);
        QCOMPARE(img.pixelColor(14, 14), red);
        QCOMPARE(img.pixelColor(15, 15), white);
        c.set_pen_color(plot::gray);
        c.move_to(1, 18);
        c.line_to(8, 18);  // columns 1..7
        c.finish();
        QCOMPARE(img.pixelColor(1, 18), gray);
        QCOMPARE(img.pixelColor(7, 18), gray);
        QCOMPARE(img.pixelColor(8, 18), white);
        c.move_to(18, 19);
        c.line_to(18, 12);  // rows 19 up to 13
        c.finish();
        QCOMPARE(img.pixelColor(18, 19), gray);
        QCOMPARE(img.pixelColor(18, 13), gray);
        QCOMPARE(img.pixelColor(18, 12), white);
        c.move_to(12, 8);
        c.line_to(7, 8);  // columns 12 down to 8
        c.finish();
        QCOMPARE(img.pixelColor(12, 8), gray);
        QCOMPARE(img.pixelColor(8, 8), gray);
        QCOMPARE(img.pixelColor(7, 8), white);
        c.move_to(16, 4);
        c.line_to(11, 1);  // a slanted line backwards: its start drawn, its end left out
        c.finish();
        QCOMPARE(img.pixelColor(16, 4), gray);
        QCOMPARE(img.pixelColor(11, 1), white);
        // A polyline: every vertex but the last is drawn, in the line's colour; the last end
        // pixel keeps what it had, even where it was drawn over before.
        c.set_pen_color(plot::blue);
        c.move_to(1, 15);
        c.line_to(5, 15);
        c.line_to(5, 11);
        c.line_to(1, 11);
        c.set_pen_color(plot::red);
        c.line_to(1, 14);
        c.finish();
        QCOMPARE(img.pixelColor(5, 15), blue);
        QCOMPARE(img.pixelColor(5, 11), blue);
        QCOMPARE(img.pixelColor(1, 11), red);
        QCOMPARE(img.pixelColor(1, 14), white);
        QCOMPARE(img.pixelColor(1, 15), blue);
        // Far outside: clipped, no crash.
        c.move_to(-2147483647 - 1, -2147483647 - 1);
        c.line_to(2147483647, 2147483647);
        c.rectangle(2147483645, 5, -2147483647 - 1, 7);
        c.text_out(2147483647, 2147483647, u"x");
        c.text_out(-2147483647 - 1, 3, u"x");
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_diagram)

#include "tst_diagram.moc"
