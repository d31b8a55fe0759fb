// The diagram as the user sees it: real pixels of Image1's bitmap after real clicks.
#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "picture/qt_canvas.h"
#include "plot/diagram.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/image_control.h"
#include "ui/scaling.h"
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

// Passes every call on to `to` and counts the markers and segments that reach it; keeps the
// text cells drawn, measured by `to`.
class counting_canvas final : public plot::canvas {
  public:
    explicit counting_canvas(plot::canvas& to) : to_(to) {}
    std::int64_t rectangles = 0, lines = 0;
    std::vector<QRect> text_cells;

    void set_pen_color(plot::rgb c) override { to_.set_pen_color(c); }
    void set_brush_color(plot::rgb c) override { to_.set_brush_color(c); }
    void set_brush_clear() override { to_.set_brush_clear(); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        ++rectangles;
        to_.rectangle(x1, y1, x2, y2);
    }
    void move_to(std::int32_t x, std::int32_t y) override { to_.move_to(x, y); }
    void line_to(std::int32_t x, std::int32_t y) override {
        ++lines;
        to_.line_to(x, y);
    }
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override {
        // A cell far outside the bitmap (wrapped coordinates) is kept clipped to a range where
        // QRect's own int arithmetic cannot overflow; only cells on the bitmap matter.
        static constexpr std::int64_t far = 1 << 20;
        const auto clip = [](std::int64_t v) { return std::clamp<std::int64_t>(v, -far, far); };
        const std::int64_t left = clip(x), top = clip(y);
        const std::int64_t right = clip(std::int64_t(x) + to_.text_width(s));
        const std::int64_t bottom = clip(std::int64_t(y) + to_.text_height(s));
        text_cells.emplace_back(int(left), int(top), int(right - left), int(bottom - top));
        to_.text_out(x, y, s);
    }
    std::int32_t text_width(std::u16string_view s) override { return to_.text_width(s); }
    std::int32_t text_height(std::u16string_view s) override { return to_.text_height(s); }

  private:
    plot::canvas& to_;
};

struct drawing {
    QImage bitmap;
    std::int64_t rectangles = 0, lines = 0;
    std::vector<QRect> text_cells;
    QString failure;
};

// The diagram of a store on a fresh image control of `width` x `height` with the window's canvas
// font at `dpi`: Image1 as the window makes it.
drawing draw_store(const QList<double>& moments, const QList<double>& forces, int width, int height,
                   plot::calls which, int dpi = 96) {
    ui::image_control image;
    image.set_canvas_dpi(dpi);
    image.resize(width, height);
    counting_canvas c(image.canvas());
    drawing d;
    try {
        plot::draw_diagram(c, width, height, moments, forces, std::int32_t(moments.size() - 1),
                           u'.', which);
    } catch (const arith::Exception& e) {
        d.failure = QString::fromLatin1(e.class_name());
    }
    image.canvas().finish();
    d.bitmap = image.bitmap();
    d.rectangles = c.rectangles;
    d.lines = c.lines;
    d.text_cells = std::move(c.text_cells);
    return d;
}

// Where two bitmaps of one size first differ, or an empty text.
QString first_difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return QStringLiteral("pixel (%1, %2): %3 vs %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixelColor(x, y).name(), b.pixelColor(x, y).name());
            }
        }
    }
    return {};
}

// The store of a calculation of the window's initial inputs with `steps` steps.
std::pair<QList<double>, QList<double>> calculated(std::int32_t steps) {
    struct no_list final : calc::calculation_sink {
        void rebar_ratio(double, std::u16string_view) override {}
        void list_emptied() override {}
        bool point(std::int32_t, const calc::point&, std::u16string_view) override { return true; }
    } sink;
    calc::growable_array forces, moments;
    std::int32_t n = 0;
    const std::u16string steps_text = QString::number(steps).toStdU16String();
    calc::input_texts texts = calc::initial_texts;
    texts.steps = steps_text;
    calc::run_calculation(texts, u'.', {forces, moments, n}, sink);
    const auto list = [](std::span<const double> v) { return QList<double>(v.begin(), v.end()); };
    return {list(moments.values()), list(forces.values())};
}

}  // namespace

class tst_diagram : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    void set_inputs(const QStringList& v) {
        widgets::edit_box* edits[] = {form->Edit2, form->Edit3, form->Edit4, form->Edit5,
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

    // Text is smoothed in grayscale: its pixels are shades between the text colour (black) and
    // the white background, without the colour fringes of subpixel smoothing, and its stems
    // reach close to the text colour.
    void titles_and_labels_are_drawn_in_the_text_colour() {
        click();
        const QImage& img = bitmap();
        auto darkest_shade = [&](QRect r) {
            int darkest = 255;
            for (int x = r.left(); x <= r.right(); ++x) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.red() != c.green() || c.green() != c.blue())
                        return -1;
                    darkest = std::min(darkest, c.red());
                }
            }
            return darkest;
        };
        for (const QRect r : {QRect(37, 32, 25, 13),      // "Axial"
                              QRect(287, 491, 40, 13),    // "Moment"
                              QRect(40, 465, 21, 13)}) {  // "0" left of the lowest line
            const int darkest = darkest_shade(r);
            QVERIFY2(darkest >= 0 && darkest <= 64, qPrintable(QString::number(darkest)));
        }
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

    // The calls the drawing leaves out change no pixel: drawn with every call and without the
    // calls left out, the bitmaps are the same pixel for pixel, text included.
    void calls_left_out_change_no_pixel_data() {
        QTest::addColumn<QList<double>>("store_moments");
        QTest::addColumn<QList<double>>("forces");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("leaves_out");  // whether the data has calls to leave out

        const QList<double> example_m{300e6, 400e6, 20e6}, example_f{0, 1e6, 2.5e6};
        QTest::newRow("worked example") << example_m << example_f << 624 << 523 << false;
        // 62.5, 562.5, 312.5 and 52.5, 472.5 to the even neighbour; 63.5, 571.5, 53.5, 481.5 up.
        QTest::newRow("625 wide") << example_m << example_f << 625 << 523 << false;
        QTest::newRow("635 x 535") << example_m << example_f << 635 << 535 << false;
        QTest::newRow("525 high") << example_m << example_f << 624 << 525 << false;
        for (const std::int32_t steps : {30, 10000, 1000000}) {
            const auto [m, f] = calculated(steps);
            QTest::addRow("calculation, %d steps", steps) << m << f << 624 << 523 << (steps > 30);
        }

        constexpr int many = 50000;
        QList<double> m, f;
        // Steep: the force climbs over the height while the moment barely moves, the ends
        // setting the moment's range.
        for (int i = 0; i <= many; ++i) {
            m << (i == 0 ? 0 : i == many ? 1000 : 500 + 5 * std::sin(i * 0.001));
            f << i * 10.0;
        }
        QTest::newRow("steep") << m << f << 624 << 523 << true;
        // Flat: the same with the axes swapped.
        QTest::newRow("flat") << f << m << 624 << 523 << true;

        // Negative values, a loop around the origin running off the left and bottom edges.
        m.clear();
        f.clear();
        for (int i = 0; i <= many; ++i) {
            const double t = i * 4e-4;
            m << 2e8 * std::cos(t) * (1 + 0.3 * std::sin(3 * t)) - 5e7;
            f << 1.5e6 * std::sin(t) - 2e5;
        }
        QTest::newRow("negative values, clipped") << m << f << 624 << 523 << true;

        // No two steps in a row on one pixel: every call drawn, more than the drawing keeps
        // for the curve.
        m.clear();
        f.clear();
        for (int i = 0; i < 70000; ++i) {
            m << (i % 3) * 1e8 + (i % 7) * 1e7;
            f << (i % 5) * 1e6;
        }
        QTest::newRow("zigzag") << m << f << 624 << 523 << false;

        // sx = sy = 1: x = 10 + moment runs past the int32 maximum and wraps to the minimum,
        // so segments cross the whole range and the bitmap with it.
        m.clear();
        f.clear();
        for (int i = 0; i <= 8000; ++i) {
            m << 2147483600.0 + i * 0.01;
            f << i * 0.01;
        }
        QTest::newRow("wrapping past the int32 limits") << m << f << 100 << 100 << true;

        // sx = 800: 100 + 800 moment has low 32 bits on the bitmap though the value is beyond
        // 2^49.
        m.clear();
        f.clear();
        const double p40 = std::ldexp(1.0, 40);
        for (int i = 0; i <= 5000; ++i) {
            const double t = i / 5000.0;
            m << p40 + std::ldexp(std::round(t * 4096), -12);
            f << t * t;
        }
        QTest::newRow("values whose low 32 bits land on the bitmap")
            << m << f << 1000 << 1000 << true;
    }
    void calls_left_out_change_no_pixel() {
        QFETCH(QList<double>, store_moments);
        QFETCH(QList<double>, forces);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, leaves_out);
        const drawing every = draw_store(store_moments, forces, width, height, plot::calls::every);
        const drawing changing =
            draw_store(store_moments, forces, width, height, plot::calls::changing);
        QCOMPARE(changing.failure, QString());
        QCOMPARE(every.failure, QString());
        QCOMPARE(every.rectangles, store_moments.size() + 1);  // background and a marker a step
        QCOMPARE(every.lines, 12 + store_moments.size() - 1);  // grid and a segment a step
        QCOMPARE(changing.rectangles < every.rectangles, leaves_out);
        QCOMPARE(changing.lines < every.lines, leaves_out);
        const QString difference = first_difference(changing.bitmap, every.bitmap);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Text is smoothed in shades of the text colour over the background; every pixel outside
    // the text cells keeps one of the five colours of the diagram, unblended.
    void text_alone_is_smoothed() {
        const auto [m, f] = calculated(30);
        const drawing d = draw_store(m, f, 624, 523, plot::calls::changing);
        QCOMPARE(d.failure, QString());
        QCOMPARE(d.text_cells.size(), std::size_t(14));
        const QColor five[] = {black, white, gray, red, blue};
        int shaded = 0;
        for (int y = 0; y < d.bitmap.height(); ++y) {
            for (int x = 0; x < d.bitmap.width(); ++x) {
                const QColor c = d.bitmap.pixelColor(x, y);
                const bool plain = std::find(std::begin(five), std::end(five), c) != std::end(five);
                const bool in_text = std::any_of(d.text_cells.begin(), d.text_cells.end(),
                                                 [&](const QRect& r) { return r.contains(x, y); });
                if (!in_text) {
                    QVERIFY2(plain, qPrintable(QStringLiteral("(%1, %2) is %3 outside the text")
                                                   .arg(x)
                                                   .arg(y)
                                                   .arg(c.name())));
                }
                shaded += in_text && !plain;
            }
        }
        QVERIFY(shaded > 100);  // the glyphs' edges in shades between text and background

        // Drawn with the same font unsmoothed, as before, no pixel outside the text differs.
        QImage aliased(624, 523, QImage::Format_RGB32);
        QFont font(QStringLiteral("MS Shell Dlg 2"));
        font.setPixelSize(11);
        font.setStyleStrategy(QFont::NoAntialias);
        font.setHintingPreference(QFont::PreferFullHinting);
        picture::qt_canvas canvas(aliased, font, Qt::black);
        counting_canvas counted(canvas);
        plot::draw_diagram(counted, 624, 523, m, f, 30, u'.');
        canvas.finish();
        std::vector<QRect> cells = d.text_cells;
        cells.insert(cells.end(), counted.text_cells.begin(), counted.text_cells.end());
        for (int y = 0; y < aliased.height(); ++y) {
            for (int x = 0; x < aliased.width(); ++x) {
                if (std::none_of(cells.begin(), cells.end(),
                                 [&](const QRect& r) { return r.contains(x, y); })) {
                    QCOMPARE(d.bitmap.pixel(x, y), aliased.pixel(x, y));
                }
            }
        }
    }

    // The titles keep clear of every label at the window's resolutions: their text cells, as the
    // canvas measures them, meet no other text cell. At 96 dpi they stand where they always did.
    void titles_clear_the_labels_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QPoint>("axial");  // where "Axial" starts; none: only clear of labels
        for (const int dpi : {96, 120, 144, 192, 288})
            QTest::addRow("%d dpi", dpi) << dpi << (dpi == 96 ? QPoint(37, 32) : QPoint());
    }
    void titles_clear_the_labels() {
        QFETCH(int, dpi);
        QFETCH(QPoint, axial);
        const auto [m, f] = calculated(30);
        // The window's image at that resolution, as apply_dpi scales it.
        const int width = ui::mul_div(624, dpi, 96), height = ui::mul_div(523, dpi, 96);
        const drawing d = draw_store(m, f, width, height, plot::calls::changing, dpi);
        QCOMPARE(d.failure, QString());
        QCOMPARE(d.text_cells.size(), std::size_t(14));  // 12 labels, "Axial", "Moment"
        if (!axial.isNull())
            QCOMPARE(d.text_cells[12].topLeft(), axial);
        for (const std::size_t title : {std::size_t(12), std::size_t(13)}) {
            for (std::size_t k = 0; k < 12; ++k) {
                QVERIFY2(!d.text_cells[title].intersects(d.text_cells[k]),
                         qPrintable(QStringLiteral("title %1 meets label %2 at %3 dpi")
                                        .arg(title)
                                        .arg(k)
                                        .arg(dpi)));
            }
            QVERIFY(QRect(0, 0, width, height).contains(d.text_cells[title]));
        }
    }

    // The canvas's own pixel rules, on a small bitmap.
    void canvas_pixel_rules() {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        picture::qt_canvas c(img, QFont(), Qt::black);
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
