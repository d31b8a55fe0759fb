// pmmcurve-cli's PNG is Image1's bitmap: the real window, its texts set, Button1 clicked, its
// bitmap compared pixel for pixel with the picture the real executable writes for the same
// texts; and its SVG holds the same drawing.
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/image_control.h"
#include "window_test_support.h"

namespace {

// A status of -1 means that the process did not end by itself: it ran out of time or crashed. The
// tests compare with 0, 1 or 3, so -1 cannot pass for a result.
struct cli_run {
    int status = -1;
    QByteArray out, err;
};

// Runs the executable as a separate process and collects its output once it has ended. PMM_CLI is
// the path set by the build; it has to be a string literal for QStringLiteral.
cli_run run_cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PMM_CLI), args);
    cli_run r;
    // After two minutes the result goes back with status -1 and no output. QProcess kills a
    // process that is still running when p is destroyed, so none is left behind.
    if (!p.waitForFinished(120000))
        return r;
    // exitCode means something only after a normal exit, so a crash is turned into -1 instead of
    // being read as a code.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The first pixel where two images differ, for the message.
QString first_difference(const QImage& a, const QImage& b) {
    // The sizes come first because the loops below run over a's width and height and would read
    // outside a smaller b. A picture that could not be loaded is 0x0 and is reported here too.
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 and %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
        }
    }
    // An empty string means that the pictures are equal; the callers test for just that and
    // otherwise print the text.
    return QString();
}

// B, H, as1, As, fcu, Fy and steps, the order of Edit2 to Edit8 and of the names lists below. The
// tests pair them by index, so the orders must stay the same.
const QStringList defaults = {"500", "600", "35", "5024", "14.3", "300", "30"};

}  // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, which then runs once per row and reads its columns with QFETCH.
class tst_cli_pictures : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { ui_test::quiet_offscreen_notes(); }
    // The decimal separator is global to the process and some rows set it to ",". Qt Test calls
    // cleanup after each row, also after a failed one, so the next window starts from "." again.
    void cleanup() { text::set_decimal_separator(u'.'); }

    void png_is_the_windows_bitmap_data() {
        QTest::addColumn<QStringList>("texts");  // Edit2..Edit8: B, H, as1, As, fcu, Fy, steps
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QSize>("size");       // Image1's, when the bitmap is made
        QTest::addColumn<QString>("failure");  // the message box's text, when it fails
        QTest::addColumn<QString>("failure_class");

        // The size used by the rows that do not test another one. Each row's size is given both to
        // the control and, through --size, to the tool.
        const QSize image1(624, 523);
        QTest::newRow("default section") << defaults << "." << image1 << ""
                                         << "";
        QTest::newRow("another section")
            << QStringList{"300", "800", "40", "2000", "30", "400", "12"} << "." << image1 << ""
            << "";
        QTest::newRow("decimal comma")
            << QStringList{"500", "600", "35,5", "5024", "14,3", "300", "30"} << "," << image1 << ""
            << "";
        QTest::newRow("2000 steps")
            << QStringList{"450", "750", "45", "3000", "25", "420", "2000"} << "." << image1 << ""
            << "";
        QTest::newRow("negative forces")
            << QStringList{"500", "600", "35", "5024", "14.3", "-300", "25"} << "." << image1 << ""
            << "";
        // 0.1 x 625 = 62.5 and 0.5 x 625 = 312.5: frame and title on the even neighbour.
        QTest::newRow("625 wide") << defaults << "." << QSize(625, 523) << ""
                                  << "";
        // The height is now an odd multiple of five as well: 0.1 x 525 = 52.5 and 0.5 x 525 =
        // 262.5 also fall halfway between two pixels.
        QTest::newRow("625 x 525") << defaults << "." << QSize(625, 525) << ""
                                   << "";
        QTest::newRow("small") << defaults << "." << QSize(90, 60) << ""
                               << "";
        // With B = 1, fcu = 1 and no steel, M = N (H - N) / 2. One step gives N = 0 and N = 2, and
        // with H = 2 both moments are 0, so the diagram's range of moments is 0.
        QTest::newRow("all moments equal: the background only")
            << QStringList{"1", "2", "1", "0", "1", "300", "1"} << "." << image1
            << "Floating point division by zero."
            << "EZeroDivide";
        // Moments 0, 1.25e-314 N*mm and 0: the scale 0.8 W / range exceeds a double.
        QTest::newRow("scale beyond a double: the background only")
            << QStringList{"1", "1e-155", "0", "0", "1", "300", "2"} << "." << image1
            << "Floating point overflow."
            << "EOverflow";
    }

    void png_is_the_windows_bitmap() {
        QFETCH(QStringList, texts);
        QFETCH(QString, separator);
        QFETCH(QSize, size);
        QFETCH(QString, failure);
        QFETCH(QString, failure_class);

        // Set before the window is made and its texts are read, since "14,3" is a number only
        // under ",". The tool runs in its own process and is given the same separator as an
        // argument.
        text::set_decimal_separator(char16_t(separator.front().unicode()));
        auto form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->Image1->resize(size);  // the bitmap takes the control's size at the first drawing
        // The boxes in the order of the texts column, so that one index serves the box, the text
        // and the name of the option.
        widgets::edit_box* edits[] = {form->Edit2, form->Edit3, form->Edit4, form->Edit5,
                                      form->Edit6, form->Edit7, form->Edit8};
        for (int i = 0; i < 7; ++i)
            edits[i]->setText(texts[i]);
        // The click runs inside run_expecting_box, which reports whether a message box came up and
        // with what text. Without a failure the text must be empty, so both comparisons hold for
        // all rows.
        const ui_test::box_seen box =
            ui_test::run_expecting_box([&] { QTest::mouseClick(form->Button1, Qt::LeftButton); });
        QCOMPARE(box.shown, !failure.isEmpty());
        QCOMPARE(box.text, failure);
        // Both pictures are brought to RGB32, so a difference of pixel format or alpha channel
        // between the control's bitmap and the loaded file does not count as a difference of the
        // drawing.
        const QImage window = form->Image1->bitmap().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(window.size(), size);

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("d.png"));
        const QStringList names = {"--B", "--H", "--as1", "--As", "--fcu", "--Fy", "--steps"};
        QStringList args;
        for (int i = 0; i < 7; ++i)
            args << names[i] << texts[i];
        // The options go in with the texts as typed, not as numbers, so the tool has to read them
        // just as the window does.
        args << "--separator" << separator << "--png" << png << "--size"
             << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const cli_run r = run_cli(args);
        // A failed drawing ends with status 1, yet the points and the picture are still compared
        // below: both programs must keep what they had before the failure.
        QCOMPARE(r.status, failure.isEmpty() ? 0 : 1);
        // The memo's plain text has no line break after its last line, while the tool ends its
        // last line with one; the break is added for the comparison.
        QCOMPARE(QString::fromUtf8(r.out), form->Memo1->toPlainText() + QLatin1Char('\n'));
        if (!failure.isEmpty())
            QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("pmmcurve-cli: ") + failure_class +
                                                   QStringLiteral(": ") + failure +
                                                   QLatin1Char('\n'));
        // Loaded after the process has ended, so the file is complete. If it is missing the image
        // is null, and first_difference reports the sizes.
        const QImage written = QImage(png).convertToFormat(QImage::Format_RGB32);
        const QString difference = first_difference(window, written);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The SVG holds the drawing of the PNG: its grid lines, markers and curve run over the
    // PNG's gray, red and blue pixels, and each of its texts over the PNG's text pixels.
    void svg_holds_the_same_drawing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QSize>("size");
        // One marker per point, which is the number of steps plus one: 30 steps give 31, 2 give 3
        // and 12 give 13.
        QTest::addColumn<int>("markers");
        QTest::newRow("default section") << QStringList{} << QSize(624, 523) << 31;
        QTest::newRow("three points, 625 wide")
            << QStringList{"--steps", "2", "--size", "625x523"} << QSize(625, 523) << 3;
        QTest::newRow("another section, small")
            << QStringList{"--B",   "300", "--H",     "800", "--As",   "2000",
                           "--fcu", "30",  "--steps", "12",  "--size", "300x250"}
            << QSize(300, 250) << 13;
    }

    void svg_holds_the_same_drawing() {
        QFETCH(QStringList, args);
        QFETCH(QSize, size);
        QFETCH(int, markers);
        QTemporaryDir dir;
        const QString svg = dir.filePath(QStringLiteral("d.svg"));
        const QString png = dir.filePath(QStringLiteral("d.png"));
        // One run writes both files, so the SVG and the PNG come from the same calculation and the
        // same size.
        const cli_run r = run_cli(args + QStringList{"--svg", svg, "--png", png});
        QCOMPARE(r.status, 0);
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString doc = QString::fromUtf8(file.readAll());
        const QImage bitmap = QImage(png).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(bitmap.size(), size);
        QVERIFY(doc.contains(
            QStringLiteral("width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height())));
        // A coordinate belongs to the pixel it lies in: 62.5 is in pixel 62. floor also sends -0.5
        // to -1, outside the picture, where a plain cast to int would give 0.
        const auto colour = [&](double x, double y) {
            return QColor(bitmap.pixel(int(std::floor(x)), int(std::floor(y))));
        };

        // Paths: every vertex but the last is drawn on the bitmap in the path's colour, or in
        // a colour drawn over it later.
        const QRegularExpression path(
            QStringLiteral("<path d=\"([^\"]*)\" fill=\"none\" stroke=\"(#[0-9a-f]{6})\"/>"));
        // Takes the vertices out of the path data one by one: a letter M or L, then x and y,
        // either of which may be negative or have decimals.
        const QRegularExpression vertex(QStringLiteral("[ML](-?[0-9.]+) (-?[0-9.]+)"));
        int paths = 0, curve_vertices = 0;
        for (auto m = path.globalMatch(doc); m.hasNext(); ++paths) {
            const QRegularExpressionMatch p = m.next();
            const QColor stroke(p.captured(2));
            QList<QPointF> points;
            for (auto v = vertex.globalMatch(p.captured(1)); v.hasNext();) {
                const QRegularExpressionMatch q = v.next();
                points << QPointF(q.captured(1).toDouble(), q.captured(2).toDouble());
            }
            // At least two vertices, so that the loop below, which leaves out the last, checks at
            // least one pixel of the path.
            QVERIFY(points.size() >= 2);
            // The curve is told from the grid by its pure blue stroke. Its vertices are added up
            // and must equal the number of markers: one vertex per calculated point.
            if (stroke == QColor(0, 0, 255))
                curve_vertices += int(points.size());
            for (int k = 0; k + 1 < points.size(); ++k) {
                const QColor c = colour(points[k].x(), points[k].y());
                // Only the gray grid may be covered, by black, red or blue drawn after it. The
                // curve gets no such allowance: a vertex of it that is not blue fails.
                const bool expected =
                    c == stroke || (stroke == QColor(128, 128, 128) &&
                                    (c == Qt::black || c == Qt::red || c == Qt::blue));
                QVERIFY2(expected, qPrintable(QStringLiteral("%1 at %2, %3 is %4")
                                                  .arg(p.captured(2))
                                                  .arg(points[k].x())
                                                  .arg(points[k].y())
                                                  .arg(c.name())));
            }
        }
        // The count also guards the pattern itself: a path written with other attributes would not
        // match, would go unchecked above, and shows up here as a missing one.
        QCOMPARE(paths, 13);  // twelve grid lines and the curve
        QCOMPARE(curve_vertices, markers);

        // Markers: 4 x 4 squares of red, or blue where the curve crosses them.
        const QRegularExpression marker(QStringLiteral(
            "<rect x=\"(-?\\d+)\" y=\"(-?\\d+)\" width=\"4\" height=\"4\" fill=\"#ff0000\"/>"));
        int marker_count = 0;
        for (auto m = marker.globalMatch(doc); m.hasNext(); ++marker_count) {
            const QRegularExpressionMatch q = m.next();
            const int x = q.captured(1).toInt(), y = q.captured(2).toInt();
            for (int dx = 0; dx < 4; ++dx) {
                for (int dy = 0; dy < 4; ++dy) {
                    // A marker at the edge can lie partly outside the picture. Those pixels do not
                    // exist and are passed over, while the part inside must still have the right
                    // colour.
                    if (!bitmap.rect().contains(x + dx, y + dy))
                        continue;
                    const QColor c = colour(x + dx, y + dy);
                    QVERIFY2(c == Qt::red || c == Qt::blue,
                             qPrintable(QStringLiteral("marker at %1, %2").arg(x).arg(y)));
                }
            }
        }
        // Without this count a document in which the pattern found no square would pass the loop
        // untested.
        QCOMPARE(marker_count, markers);

        // Texts: the bitmap has text pixels on the baseline's line of the text cell (smoothed
        // text: darker than the grid's gray, not always pure black).
        const QRegularExpression text(
            QStringLiteral("<text x=\"(-?\\d+)\" y=\"(-?\\d+)\" fill=\"#000000\">([^<]*)</text>"));
        int texts = 0;
        for (auto m = text.globalMatch(doc); m.hasNext(); ++texts) {
            const QRegularExpressionMatch q = m.next();
            const int x = q.captured(1).toInt(), baseline = q.captured(2).toInt();
            bool inked = false;
            // Looks through a strip 6 pixels wide per character and 8 rows high above the
            // baseline, and stops at the first dark pixel. The grid's gray of 128 is not below the
            // limit of 100, so a grid line behind the text is not enough.
            for (int dx = 0; dx < 6 * int(q.captured(3).size()) && !inked; ++dx) {
                for (int dy = 1; dy <= 8 && !inked; ++dy)
                    inked = bitmap.rect().contains(x + dx, baseline - dy) &&
                            qGray(colour(x + dx, baseline - dy).rgb()) < 100;
            }
            QVERIFY2(inked, qPrintable(q.captured(3)));
        }
        // As with the paths, the number shows that the pattern matched the texts at all; an empty
        // search would otherwise pass.
        QCOMPARE(texts, 14);
    }

    // --marks: the window's Save Picture As for the same worksheet, its loads marked: the same
    // pixels (PNG) and the same bytes (SVG). Loads ok and not, tension, beyond N0 (at the
    // edge, with its arrow) and one whose text does not read (no mark).
    void marks_are_the_windows_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<QStringList>>("loads");  // name, N, M
        QTest::addColumn<QString>("separator");
        QTest::newRow("the worked example's loads")
            << defaults
            << QList<QStringList>{{"C1", "2434.8", "1084.936031"},
                                  {"C2", "2191.32", "1200"},
                                  {"", "500", "300"},
                                  {"T", "-100", "10"},
                                  {"big", "8000", "5"},
                                  {"x", "abc", "1"}}
            << ".";
        // Loads with decimal commas, so the separator has to survive the way through the worksheet
        // as well as the typed numbers.
        QTest::newRow("decimal comma, few steps")
            << QStringList{"400", "700", "40", "3000", "20", "360", "6"}
            << QList<QStringList>{{"A", "1500,5", "400"}, {"B", "100", "900,25"}} << ",";
        QTest::newRow("no loads: the diagram alone") << defaults << QList<QStringList>{} << ".";
    }
    void marks_are_the_windows() {
        QFETCH(QStringList, texts);
        QFETCH(QList<QStringList>, loads);
        QFETCH(QString, separator);
        QTemporaryDir dir;
        // The worksheet, as the tool writes it.
        const QString sheet = dir.filePath(QStringLiteral("w.pmmcurve"));
        const QStringList names = {"--B", "--H", "--as1", "--As", "--fcu", "--Fy", "--steps"};
        QStringList save;
        for (int i = 0; i < 7; ++i)
            save << names[i] << texts[i];
        save << "--separator" << separator;
        // N and M go to the tool as one argument. Under a decimal comma they are parted by ";", as
        // in "1500,5;400", because a second comma could not be told from the decimal one.
        const QString between = separator == QLatin1String(",") ? ";" : ",";
        for (const QStringList& l : loads)
            save << "--load" << l[1] + between + l[2];
        save << "--save-worksheet" << sheet;
        // Only a normal exit is asked for here, whatever the code, since the rows include loads
        // that do not hold and one that does not read. What matters is the worksheet, which is
        // opened below.
        QVERIFY(run_cli(save).status >= 0);

        text::set_decimal_separator(char16_t(separator.front().unicode()));
        auto form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The window reads the worksheet that the tool wrote, so both sides start from the same
        // file. A message box here would mean that the window had something to report about it,
        // and the test stops.
        const ui_test::box_seen box =
            ui_test::run_expecting_box([&] { QVERIFY(form->open_worksheet_file(sheet)); });
        QVERIFY(!box.shown);
        // The window's PNG is decoded and compared by pixels, so the way the file is packed does
        // not matter. The SVG is plain text and is compared byte for byte below.
        const QImage window_png =
            QImage::fromData(form->picture_png()).convertToFormat(QImage::Format_RGB32);
        const QByteArray window_svg = form->picture_svg();

        const QString png = dir.filePath(QStringLiteral("d.png"));
        const QString svg = dir.filePath(QStringLiteral("d.svg"));
        // No --separator is given: the tool has to take it from the worksheet, which the row with
        // decimal commas depends on.
        const cli_run r = run_cli({"--worksheet", sheet, "--png", png, "--svg", svg, "--marks"});
        // Status 3 is accepted beside 0, as both leave the two files to compare; the 1 of a failed
        // calculation is not. Standard error is printed if the check fails.
        QVERIFY2(r.status == 0 || r.status == 3, r.err.constData());
        const QImage written = QImage(png).convertToFormat(QImage::Format_RGB32);
        const QString difference = first_difference(window_png, written);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), window_svg);
        // Without --marks the same files are the diagram alone.
        const cli_run plain = run_cli({"--worksheet", sheet, "--png", png, "--svg", svg});
        QVERIFY(plain.status == 0 || plain.status == 3);
        // The second run has overwritten the PNG, but the marked picture is still in memory. The
        // two must be equal without loads and must differ with them, which shows that the marks
        // were really drawn.
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32) == written, loads.isEmpty());
    }

    // A drawing that fails: with --marks, the same files and message as without (what was
    // drawn before the failure, no marks).
    void marks_after_a_failed_drawing() {
        QTemporaryDir dir;
        // The section whose moments are both 0, as in the table of the window test, with one load
        // to mark. Fy is left out: As is 0, so it adds nothing to the forces.
        const QStringList section = {"--B", "1",     "--H", "2",       "--as1", "1",      "--As",
                                     "0",   "--fcu", "1",   "--steps", "1",     "--load", "1,1"};
        // The first index is the run, 0 without and 1 with --marks; the second is the file, 0 for
        // the PNG and 1 for the SVG.
        QByteArray files[2][2];
        cli_run runs[2];
        for (int k = 0; k < 2; ++k) {
            // The run's number is in the file names, so the second run cannot write over the first
            // one's files or be compared with itself.
            const QString png = dir.filePath(QStringLiteral("d%1.png").arg(k));
            const QString svg = dir.filePath(QStringLiteral("d%1.svg").arg(k));
            runs[k] = run_cli(section + QStringList{"--png", png, "--svg", svg} +
                              (k == 1 ? QStringList{"--marks"} : QStringList{}));
            for (int f = 0; f < 2; ++f) {
                QFile file(f == 0 ? png : svg);
                QVERIFY(file.open(QIODevice::ReadOnly));
                files[k][f] = file.readAll();
            }
        }
        QCOMPARE(runs[1].status, 1);
        QCOMPARE(runs[1].err, QByteArray("pmmcurve-cli: EZeroDivide: Floating point division by "
                                         "zero.\n"));
        QCOMPARE(runs[1].out, runs[0].out);
        // Two empty files would be equal too, so the comparison below says something only if there
        // is content.
        QVERIFY(!files[1][0].isEmpty());
        // The PNG can be compared by bytes here because the same program writes it twice, unlike
        // the comparisons with the window, which go by pixels.
        QCOMPARE(files[1][0], files[0][0]);
        QCOMPARE(files[1][1], files[0][1]);
    }

    // A batch row's sheet names the row as its member, unless the title block gives one.
    void batch_sheets_name_their_row_as_member_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("members");  // of the rows' sheets, in the table's order
        // The second row of the table has no name and is called "3": it stands on the third line
        // of the file, with the header counted as the first.
        QTest::newRow("the rows' names") << QStringList{} << QStringList{"C1 north", "3"};
        QTest::newRow("a member given")
            << QStringList{"--title-block", "member=Grid B"} << QStringList{"Grid B", "Grid B"};
    }
    void batch_sheets_name_their_row_as_member() {
        QFETCH(QStringList, extra);
        QFETCH(QStringList, members);
        // The PDF's text is read with an external program. Where it is not installed the test is
        // skipped, not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        QFile table(dir.filePath(QStringLiteral("t.csv")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("name,B,H\nC1 north,400,500\n,500,600\n");
        // Closed before the tool starts, so that the buffered text is on disk when the other
        // process reads it.
        table.close();
        // Only the path is made up here; the folder does not exist yet, and the tool has to create
        // it for the sheets.
        const QString reports = dir.filePath(QStringLiteral("reports"));
        const cli_run r =
            run_cli(QStringList{"--batch", table.fileName(), "--reports", reports} + extra);
        QCOMPARE(r.status, 0);
        // In the order of the members column. The files keep the rows' names even when the title
        // block gives a member, so the same two are read for both rows of data.
        const QStringList files = {"C1 north.pdf", "3.pdf"};
        for (qsizetype k = 0; k < files.size(); ++k) {
            QProcess p;
            // Page 1 alone is turned into text (-f 1 -l 1), and the final "-" sends it to standard
            // output instead of a file.
            p.start(
                QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), reports + QLatin1Char('/') + files[k], QStringLiteral("-")});
            QVERIFY(p.waitForFinished(60000));
            const QString first = QString::fromUtf8(p.readAllStandardOutput());
            // The heading and its value are separate pieces of text on the sheet, which pdftotext
            // parts with an empty line. A failure prints the whole page.
            QVERIFY2(first.contains(QStringLiteral("Member\n\n") + members[k]), qPrintable(first));
        }
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_cli_pictures)

#include "tst_cli_pictures.moc"
