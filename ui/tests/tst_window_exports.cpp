// The results leave the window: Image1's context menu, the list's "Save List As CSV...", the
// files they write and the readout over the diagram, on the real window.
#include <unistd.h>

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QXmlStreamReader>
#include <memory>

#include "plot/diagram.h"
#include "recording_canvas.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/exports.h"
#include "ui/image_control.h"
#include "window_test_support.h"

using ui_test::box_seen;
using ui_test::run_expecting_box;

namespace {

struct segment {
    double x0, y0, x1, y1;
    friend bool operator==(const segment&, const segment&) = default;
};

// The line segments of the SVG's paths ("M x y L x y L x y ..."), in document order.
std::vector<segment> svg_segments(const QByteArray& svg, bool* parsed) {
    std::vector<segment> out;
    QXmlStreamReader xml(svg);
    const QRegularExpression number(QStringLiteral("[ML]?(-?[0-9.]+) (-?[0-9.]+)"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("path"))
            continue;
        const QString d = xml.attributes().value(QLatin1String("d")).toString();
        double px = 0, py = 0;
        bool first = true;
        for (auto it = number.globalMatch(d); it.hasNext();) {
            const auto m = it.next();
            const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
            if (!first)
                out.push_back({px, py, x, y});
            first = false;
            px = x;
            py = y;
        }
    }
    *parsed = !xml.hasError();
    return out;
}

// The segments the drawing asks for, at pixel centres as the SVG writes them.
std::vector<segment> recorded_segments(const plot::testing::recording_canvas& c) {
    std::vector<segment> out;
    double x = 0, y = 0;
    for (const auto& call : c.calls) {
        if (call.kind == plot::testing::op::move_to) {
            x = call.a + 0.5;
            y = call.b + 0.5;
        } else if (call.kind == plot::testing::op::line_to) {
            out.push_back({x, y, call.a + 0.5, call.b + 0.5});
            x = call.a + 0.5;
            y = call.b + 0.5;
        }
    }
    return out;
}

QImage png_image(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class tst_window_exports : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;

    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

  private slots:
    void initTestCase() { ui_test::quiet_offscreen_notes(); }

    void init() {
        text::set_decimal_separator(u'.');
        // The dialogs open in the scratch folder, never in a home folder of unknown contents.
        ui::set_last_save_folder(dir.path());
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void items_are_disabled_until_a_calculation_has_drawn() {
        for (QAction* a : {form->copy_picture_action, form->save_picture_action,
                           form->save_report_action, form->save_list_action}) {
            QVERIFY(!a->isEnabled());
        }
        QVERIFY(form->picture_png().isEmpty());
        click();
        for (QAction* a : {form->copy_picture_action, form->save_picture_action,
                           form->save_report_action, form->save_list_action}) {
            QVERIFY(a->isEnabled());
        }
        // A failing calculation that changed the store takes them away again; one that failed
        // at reading changed nothing and keeps them.
        form->Edit2->setText(QStringLiteral("x"));
        QVERIFY(run_expecting_box([&] { click(); }).shown);
        QVERIFY(form->save_report_action->isEnabled());
        form->Edit2->setText(QStringLiteral("0"));
        QVERIFY(run_expecting_box([&] { click(); }).shown);
        QVERIFY(!form->save_report_action->isEnabled());
        QVERIFY(!form->copy_picture_action->isEnabled());
    }

    void picture_on_the_clipboard_and_in_png_is_the_bitmap() {
        click();
        const QImage bitmap = form->Image1->bitmap();
        form->copy_picture_action->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr && data->hasImage());
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32),
                 bitmap);
        QCOMPARE(png_image(data->data(QStringLiteral("image/png"))), bitmap);

        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(ui::save_or_report(path, form->picture_png()));  // what the action saves
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(png_image(f.readAll()), bitmap);
    }

    void svg_parses_and_has_the_drawings_lines() {
        click();
        const QImage& bitmap = form->Image1->bitmap();
        bool parsed = false;
        const std::vector<segment> svg = svg_segments(form->picture_svg(), &parsed);
        QVERIFY(parsed);
        plot::testing::recording_canvas recording;
        plot::draw_diagram(recording, bitmap.width(), bitmap.height(), moments.values(),
                           axial_forces.values(), step_count, u'.');
        const std::vector<segment> expected = recorded_segments(recording);
        QVERIFY(expected.size() > 12);
        QVERIFY(svg == expected);

        const QString path = dir.filePath(QStringLiteral("picture.svg"));
        QVERIFY(ui::save_or_report(path, form->picture_svg()));
        QVERIFY(QFileInfo(path).size() > 1000);
    }

    void report_is_one_page_with_the_ratio_and_the_list() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        click();
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(ui::save_or_report(path, form->report_pdf()));
        QProcess info, text;
        info.start(QStringLiteral("pdfinfo"), {path});
        info.waitForFinished();
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        text.waitForFinished();
        const QString t = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(t.contains(QStringLiteral("3.349")));
        QVERIFY(t.contains(QStringLiteral("0.000000E+000,7.988160E+002")));
        QVERIFY(t.contains(QStringLiteral("7.304400E+003,9.530441E-001")));
    }

    void csv_is_the_command_line_tools() {
        form->Edit6->setText(QStringLiteral("14,3"));
        text::set_decimal_separator(u',');
        click();
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QVERIFY(ui::save_or_report(path, form->list_csv()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QProcess cli;
        cli.start(QStringLiteral(PMM_CLI_PATH),
                  {QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--separator"),
                   QStringLiteral(","), QStringLiteral("--fcu"), QStringLiteral("14,3")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(saved, cli.readAllStandardOutput());
        QVERIFY(saved.startsWith("step;N_kN;M_kNm\n0;0,000000E+000;7,988160E+002\n"));
    }

    void unwritable_folder_gives_the_box_and_no_file() {
        click();
        const QString path = geteuid() == 0 ? QStringLiteral("/proc/pmm_B500_H600.csv")
                                            : QStringLiteral("/pmm_B500_H600.csv");
        const box_seen seen =
            run_expecting_box([&] { QVERIFY(!ui::save_or_report(path, form->list_csv())); });
        QVERIFY(seen.shown);
        QVERIFY2(seen.text.startsWith(QStringLiteral("Cannot save \"") + path),
                 qPrintable(seen.text));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(form->Memo1->line_count(), std::size_t(31));  // nothing on screen lost
    }

    void default_names_tell_the_section_and_the_folder_is_remembered() {
        click();
        ui::set_last_save_folder(dir.path());
        QString proposed;
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [&proposed, poll] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (d == nullptr)
                return;
            poll->stop();
            poll->deleteLater();
            proposed = d->selectedFiles().value(0);
            d->reject();  // Escape's way out: nothing is written
        });
        poll->start();
        form->save_report_action->trigger();
        QCOMPARE(proposed, dir.filePath(QStringLiteral("pmm_B500_H600.pdf")));
        QVERIFY(!QFileInfo::exists(proposed));
    }

    void tool_tip_at_a_marker_shows_its_point() {
        click();
        const QImage& bitmap = form->Image1->bitmap();
        const plot::marker_placement place(bitmap.width(), bitmap.height(), moments.values(),
                                           axial_forces.values(), 31);
        const QPoint at(place.x(moments[1]), place.y(axial_forces[1]));
        QCOMPARE(form->readout_at(at),
                 QStringLiteral("Step 1\nN = 2.434800E+002 kN\nM = 8.677144E+002 kN\u00b7m"));
        QHelpEvent help(QEvent::ToolTip, at, form->Image1->mapToGlobal(at));
        QApplication::sendEvent(form->Image1, &help);
        QCOMPARE(QToolTip::text(), form->readout_at(at));
        // Far from every point: no readout; hovering draws nothing into the picture.
        const QImage before = form->Image1->bitmap();
        QVERIFY(form->readout_at(QPoint(5, 5)).isEmpty());
        QCOMPARE(form->Image1->bitmap(), before);
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_window_exports)

#include "tst_window_exports.moc"
