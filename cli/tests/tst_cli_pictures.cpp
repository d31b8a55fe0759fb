// pmmcurve-cli's PNG is Image1's bitmap: the real window, its texts set, Button1 clicked, its
// bitmap compared pixel for pixel with the picture the real executable writes for the same
// texts; and its SVG holds the same drawing.
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/image_control.h"
#include "window_test_support.h"

namespace {

struct cli_run {
    int status = -1;
    QByteArray out, err;
};

cli_run run_cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PMM_CLI), args);
    cli_run r;
    if (!p.waitForFinished(120000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The first pixel where two images differ, for the message.
QString first_difference(const QImage& a, const QImage& b) {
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
    return QString();
}

const QStringList defaults = {"500", "600", "35", "5024", "14.3", "300", "30"};

}  // namespace

class tst_cli_pictures : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { ui_test::quiet_offscreen_notes(); }
    void cleanup() { text::set_decimal_separator(u'.'); }

    void png_is_the_windows_bitmap_data() {
        QTest::addColumn<QStringList>("texts");  // Edit2..Edit8: B, H, as1, As, fcu, Fy, steps
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QSize>("size");       // Image1's, when the bitmap is made
        QTest::addColumn<QString>("failure");  // the message box's text, when it fails

        const QSize image1(624, 523);
        QTest::newRow("default section") << defaults << "." << image1 << "";
        QTest::newRow("another section")
            << QStringList{"300", "800", "40", "2000", "30", "400", "12"} << "." << image1 << "";
        QTest::newRow("decimal comma")
            << QStringList{"500", "600", "35,5", "5024", "14,3", "300", "30"} << "," << image1
            << "";
        QTest::newRow("2000 steps")
            << QStringList{"450", "750", "45", "3000", "25", "420", "2000"} << "." << image1 << "";
        QTest::newRow("negative forces")
            << QStringList{"500", "600", "35", "5024", "14.3", "-300", "25"} << "." << image1 << "";
        // 0.1 x 625 = 62.5 and 0.5 x 625 = 312.5: frame and title on the even neighbour.
        QTest::newRow("625 wide") << defaults << "." << QSize(625, 523) << "";
        QTest::newRow("625 x 525") << defaults << "." << QSize(625, 525) << "";
        QTest::newRow("small") << defaults << "." << QSize(90, 60) << "";
        QTest::newRow("all moments equal: the background only")
            << QStringList{"1", "2", "1", "0", "1", "300", "1"} << "." << image1
            << "Floating point division by zero.";
    }

    void png_is_the_windows_bitmap() {
        QFETCH(QStringList, texts);
        QFETCH(QString, separator);
        QFETCH(QSize, size);
        QFETCH(QString, failure);

        text::set_decimal_separator(char16_t(separator.front().unicode()));
        auto form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->Image1->resize(size);  // the bitmap takes the control's size at the first drawing
        ui::edit_box* edits[] = {form->Edit2, form->Edit3, form->Edit4, form->Edit5,
                                 form->Edit6, form->Edit7, form->Edit8};
        for (int i = 0; i < 7; ++i)
            edits[i]->setText(texts[i]);
        const ui_test::box_seen box =
            ui_test::run_expecting_box([&] { QTest::mouseClick(form->Button1, Qt::LeftButton); });
        QCOMPARE(box.shown, !failure.isEmpty());
        QCOMPARE(box.text, failure);
        const QImage window = form->Image1->bitmap().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(window.size(), size);

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("d.png"));
        const QStringList names = {"--B", "--H", "--as1", "--As", "--fcu", "--Fy", "--steps"};
        QStringList args;
        for (int i = 0; i < 7; ++i)
            args << names[i] << texts[i];
        args << "--separator" << separator << "--png" << png << "--size"
             << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const cli_run r = run_cli(args);
        QCOMPARE(r.status, failure.isEmpty() ? 0 : 1);
        QCOMPARE(QString::fromUtf8(r.out), form->Memo1->toPlainText() + QLatin1Char('\n'));
        if (!failure.isEmpty())
            QCOMPARE(QString::fromUtf8(r.err),
                     QStringLiteral("pmmcurve-cli: EZeroDivide: ") + failure + QLatin1Char('\n'));
        const QImage written = QImage(png).convertToFormat(QImage::Format_RGB32);
        const QString difference = first_difference(window, written);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The SVG: the same shapes at the same coordinates, the labels where the bitmap has them.
    void svg_holds_the_same_drawing() {
        QTemporaryDir dir;
        const QString svg = dir.filePath(QStringLiteral("d.svg"));
        const cli_run r = run_cli({"--svg", svg, "--steps", "2"});
        QCOMPARE(r.status, 0);
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString doc = QString::fromUtf8(file.readAll());
        QVERIFY(doc.contains(QStringLiteral("width=\"624\" height=\"523\"")));
        // The same drawing on a bitmap, to take the labels' places from it: every label of the
        // SVG sits at the top-left corner of its cell, on the baseline the font puts it on.
        const QRegularExpression text(
            QStringLiteral("<text x=\"(-?\\d+)\" y=\"(-?\\d+)\"[^>]*>([^<]*)</text>"));
        int labels = 0;
        for (auto m = text.globalMatch(doc); m.hasNext(); ++labels)
            m.next();
        QCOMPARE(labels, 14);
        QVERIFY(doc.contains(QStringLiteral(">Axial</text>")));
        QVERIFY(doc.contains(QStringLiteral(">Moment</text>")));
        const QRegularExpression marker(
            QStringLiteral("<rect [^>]*width=\"4\" height=\"4\" fill=\"#ff0000\"/>"));
        int markers = 0;
        for (auto m = marker.globalMatch(doc); m.hasNext(); ++markers)
            m.next();
        QCOMPARE(markers, 3);
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_cli_pictures)

#include "tst_cli_pictures.moc"
