// The results leave the window: Image1's context menu, the list's "Save List As CSV...", the
// files they write and the readout over the diagram, on the real window.
#include <unistd.h>

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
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
#include "ui/check_loads.h"
#include "ui/exports.h"
#include "ui/image_control.h"
#include "ui/title_block_dialog.h"
#include "window_fixture.h"
#include "window_test_support.h"

using ui_test::box_seen;
using ui_test::run_expecting_box;

namespace {

// These tests drive the real window: they press Button1, trigger the export actions or their keys,
// and compare what comes out with the bitmap, with a recorded drawing or with the command-line
// tool's output. Calls that open a dialog or menu block in an event loop of their own, so each
// test starts a 5 ms timer first, and the timer finds the open widget, reads it and closes it.
// Results exist only after a calculation, so the exporting tests click before they export. Every
// test gets a fresh window, while the temporary folder, the settings kept in it and the global
// result arrays are shared.
struct segment {
    double x0, y0, x1, y1;
    friend bool operator==(const segment&, const segment&) = default;
};

// The line segments of the SVG's paths ("M x y L x y L x y ..."), in document order.
std::vector<segment> svg_segments(const QByteArray& svg, bool* parsed) {
    std::vector<segment> out;
    QXmlStreamReader xml(svg);
    // Each match is one point with an optional letter in front: "M0.5 2.5 L10.5 2.5" gives two
    // matches. The letter is not captured, so a path is read as one unbroken polyline and must
    // have its only M at the start.
    const QRegularExpression number(QStringLiteral("[ML]?(-?[0-9.]+) (-?[0-9.]+)"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("path"))
            continue;
        const QString d = xml.attributes().value(QLatin1String("d")).toString();
        // The pen starts afresh for each path, so the last point of one path is never joined to
        // the first point of the next.
        double px = 0, py = 0;
        bool first = true;
        for (auto it = number.globalMatch(d); it.hasNext();) {
            const auto m = it.next();
            const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
            // The first point only places the pen; a path of n points gives n - 1 segments, and a
            // path of one point gives none.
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
    // A move only places the pen and a line adds one segment, so the result has the same shape as
    // svg_segments() gives. A recorded line from (10, 20) to (12, 20) becomes {10.5, 20.5, 12.5,
    // 20.5}.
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

// Answers the next save dialog as a user would: picks the filter whose text starts with
// `filter` (empty: leaves the one proposed), then types `name` into the folder shown and
// accepts; an empty name cancels. Waits for the dialog while it lives; tells its caption.
class save_dialog_answer {
  public:
    // The constructor only starts the timer and returns. The object must therefore be made before
    // the call that opens the dialog and must live until that call returns, because the dialog's
    // own event loop is what runs the timer.
    save_dialog_answer(const QString& filter, const QString& name) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this, filter, name] {
            // A report asks for its title block first: taken as it is filled in.
            if (auto* t = qobject_cast<ui::title_block_dialog*>(QApplication::activeModalWidget()))
                t->accept();
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (d == nullptr)
                return;
            // Stopped before the dialog is answered, so one object answers one file dialog and its
            // caption stays that of the first.
            poll_.stop();
            caption_ = d->windowTitle();
            for (const QString& f : d->nameFilters()) {
                // Every string starts with an empty one, so without the isEmpty() test an empty
                // filter would select each filter in turn and end on the last instead of keeping
                // the proposed one.
                if (!filter.isEmpty() && f.startsWith(filter))
                    d->selectNameFilter(f);
            }
            if (name.isEmpty()) {
                d->reject();
                return;
            }
            // The full path is built from the folder the dialog shows, so the file lands there
            // whatever the process's working directory is.
            d->selectFile(QDir(d->directory()).filePath(name));
            // QFileDialog's accept() is protected while QDialog's is public. The call is virtual,
            // so the file dialog's own handling of the name still runs.
            static_cast<QDialog*>(d)->accept();  // the Save button
        });
        poll_.start();
    }
    // The timer's lambda holds `this`; a copy would not be the object that the lambda writes the
    // caption to.
    save_dialog_answer(const save_dialog_answer&) = delete;
    save_dialog_answer& operator=(const save_dialog_answer&) = delete;
    // Empty until a file dialog has been met, which lets a test check that none was opened.
    QString caption() const { return caption_; }

  private:
    QTimer poll_;
    QString caption_;
};

// What a saved file holds, by its first bytes: "png", "svg" or "" for anything else.
QString picture_kind(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives "missing", which differs from every expected kind and
    // from the "" of an unknown content.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    // The "<svg" tag has to begin within these bytes, after the XML declaration; 200 bytes leave
    // room for a comment or a doctype line between them.
    const QByteArray start = f.read(200);
    // The eight bytes of the PNG signature. The hex escape ends before the P, since P is not a hex
    // digit.
    if (start.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (start.startsWith("<?xml") && start.contains("<svg"))
        return QStringLiteral("svg");
    return {};
}

using ui_test::png_image;

}  // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around every test function and every
// data row, so no row sees the texts or results of another row's window. Slots ending in _data
// supply the rows for the slot of the same name without that ending.
class tst_window_exports : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    // Shared by all the tests and by the settings, so each test that writes here uses a file name
    // of its own.
    QTemporaryDir dir;

    // A calculation that fails shows a box, so clicks expected to fail are wrapped in
    // run_expecting_box().
    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

  private slots:
    void initTestCase() {
        // Both calls come before the first window is made in init(), so that even the first window
        // reads its settings from the temporary folder.
        ui_test::quiet_offscreen_notes();
        ui_test::keep_settings_in(dir);
    }

    void init() {
        form = ui_test::new_window(dir.path());
        // Mouse and key events are sent to the window right after this, so it has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // The window is destroyed here and not at the next init(), so its destructor runs within the
    // test that used it.
    void cleanup() { form.reset(); }

    void items_are_disabled_until_a_calculation_has_drawn() {
        for (QAction* a : {form->copy_picture_action, form->save_picture_action,
                           form->save_report_action, form->save_list_action}) {
            QVERIFY(!a->isEnabled());
        }
        // Before a calculation the picture is an empty byte array, not an image of an empty
        // diagram.
        QVERIFY(form->picture_png().isEmpty());
        click();
        for (QAction* a : {form->copy_picture_action, form->save_picture_action,
                           form->save_report_action, form->save_list_action}) {
            QVERIFY(a->isEnabled());
        }
        // A failing calculation that changed the store takes them away again; one that failed
        // at reading changed nothing and keeps them.
        form->Edit2->setText(QStringLiteral("x"));
        // "x" is not a number, so the calculation stops at reading and the earlier results stay.
        // The "0" below can be read and fails later, after the store has changed, so the items go.
        QVERIFY(run_expecting_box([&] { click(); }).shown);
        QVERIFY(form->save_report_action->isEnabled());
        form->Edit2->setText(QStringLiteral("0"));
        QVERIFY(run_expecting_box([&] { click(); }).shown);
        QVERIFY(!form->save_report_action->isEnabled());
        QVERIFY(!form->copy_picture_action->isEnabled());
    }

    void picture_on_the_clipboard_and_in_png_is_the_bitmap() {
        click();
        // Held by value, so the expected picture stays what it was before the copy action runs.
        const QImage bitmap = form->Image1->bitmap();
        form->copy_picture_action->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr && data->hasImage());
        // Comparing two QImages takes the pixel format into account, and the clipboard may hand
        // the picture back in another one. Without the conversion equal pixels could compare as
        // different.
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32),
                 bitmap);
        // The clipboard offers the PNG bytes beside the plain image, and a program may paste
        // either, so both are checked.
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
        // The same drawing code runs again on a canvas that only records calls. Width, height and
        // values must be those of the window's picture, or every coordinate would differ.
        plot::testing::recording_canvas recording;
        plot::draw_diagram(recording, bitmap.width(), bitmap.height(), moments.values(),
                           axial_forces.values(), step_count, u'.');
        const std::vector<segment> expected = recorded_segments(recording);
        // Two empty lists would be equal, so a minimum number of lines is required before the
        // comparison means anything.
        QVERIFY(expected.size() > 12);
        // Order counts as well as position: a line drawn earlier or later than in the recording
        // makes the lists unequal.
        QVERIFY(svg == expected);

        const QString path = dir.filePath(QStringLiteral("picture.svg"));
        QVERIFY(ui::save_or_report(path, form->picture_svg()));
        QVERIFY(QFileInfo(path).size() > 1000);
    }

    void report_is_the_summary_and_the_list() {
        // pdfinfo, used below, comes in the same package, so looking for one of the two programs
        // is enough.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        click();
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(ui::save_or_report(path, form->report_pdf()));
        QProcess info, text;
        info.start(QStringLiteral("pdfinfo"), {path});
        info.waitForFinished();
        // The summary page, then the point table (picture/report.h).
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
        // "-layout" keeps the cells of a table row on one text line, which the patterns below rely
        // on, and "-" sends the text to standard output instead of a file.
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished();
        const QString t = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(t.contains(QStringLiteral("3.349")));
        // N and M of a point in columns of their own.
        QVERIFY(t.contains(
            QRegularExpression(QStringLiteral("0\\s+0.000000E\\+000\\s+7.988160E\\+002"))));
        QVERIFY(t.contains(
            QRegularExpression(QStringLiteral("30\\s+7.304400E\\+003\\s+9.530441E-001"))));
    }

    void csv_is_the_command_line_tools() {
        form->Edit6->setText(QStringLiteral("14,3"));
        // Set before the click, because the calculation reads "14,3" from the box and needs the
        // comma as decimal separator. The setting belongs to the program and not to the form.
        text::set_decimal_separator(u',');
        click();
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QVERIFY(ui::save_or_report(path, form->list_csv()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QProcess cli;
        // The tool gets the same separator and the same text for the one changed value; everything
        // else stays at the defaults, which must therefore agree between the window and the tool.
        cli.start(QStringLiteral(PMM_CLI_PATH),
                  {QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--separator"),
                   QStringLiteral(","), QStringLiteral("--fcu"), QStringLiteral("14,3")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(saved, cli.readAllStandardOutput());
        // With a comma as decimal separator the fields are divided by semicolons, so
        // "0;0,000000E+000;7,988160E+002" has three fields and not five.
        QVERIFY(saved.startsWith("step;N_kN;M_kNm\n0;0,000000E+000;7,988160E+002\n"));
    }

    void unwritable_folder_gives_the_box_and_no_file() {
        click();
        // Root may create files in "/", so for root the path lies in /proc, where not even root
        // can create one. Other users are refused in "/" itself.
        const QString path = geteuid() == 0 ? QStringLiteral("/proc/pmm_B500_H600.csv")
                                            : QStringLiteral("/pmm_B500_H600.csv");
        // The box is modal, so save_or_report() returns false only after the helper has closed it.
        // The QVERIFY inside leaves just the lambda when it fails.
        const box_seen seen =
            run_expecting_box([&] { QVERIFY(!ui::save_or_report(path, form->list_csv())); });
        QVERIFY(seen.shown);
        QVERIFY2(seen.text.startsWith(QStringLiteral("Cannot save \"") + path),
                 qPrintable(seen.text));
        QVERIFY(!QFileInfo::exists(path));
        // One line for each of the points 0 to 30.
        QCOMPARE(form->Memo1->line_count(), std::size_t(31));  // nothing on screen lost
    }

    void default_names_tell_the_section_and_the_folder_is_remembered() {
        click();
        // Set before the dialog opens, since the proposed path is built from the remembered
        // folder.
        ui::set_last_save_folder(dir.path());
        QString proposed;
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [&proposed, poll] {
            // The report asks for its title block first.
            if (auto* t = qobject_cast<ui::title_block_dialog*>(QApplication::activeModalWidget()))
                t->accept();
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (d == nullptr)
                return;
            poll->stop();
            // The timer is running this very lambda, so it is deleted later by the event loop and
            // not at once.
            poll->deleteLater();
            // value(0) gives an empty string when nothing is selected, where an index would fail;
            // the comparison below then reports it.
            proposed = d->selectedFiles().value(0);
            d->reject();  // Escape's way out: nothing is written
        });
        poll->start();
        // Returns only when the dialogs are closed, so `proposed` is filled in by the next line.
        form->save_report_action->trigger();
        QCOMPARE(proposed, dir.filePath(QStringLiteral("pmm_B500_H600.pdf")));
        QVERIFY(!QFileInfo::exists(proposed));
    }

    // Save Report As PDF... asks for the title block every time, filled in with the last one and
    // the report's date; OK remembers it for later runs (the date excepted), Cancel saves nothing.
    void report_asks_for_the_title_block_and_remembers_it() {
        // Fixes the date the report takes as today. It must be set before the action fills in the
        // title block.
        qputenv("SOURCE_DATE_EPOCH", "1797417000");  // 2026-12-16 10:30 UTC
        click();
        const QString path = dir.filePath(QStringLiteral("titled.pdf"));
        QStringList prefilled;
        bool file_dialog_seen = false;
        // Plays one whole save: with `ok` it fills in and accepts the title block and then the
        // file dialog, without it the title block is cancelled. It returns when the action has
        // finished, so the captured locals can be checked straight after.
        const auto answer = [&](bool ok) {
            auto* poll = new QTimer(this);
            poll->setInterval(5);
            connect(poll, &QTimer::timeout, this, [&, ok, poll] {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* t = qobject_cast<ui::title_block_dialog*>(modal)) {
                    // Read before any text is changed, so the list holds what the window proposed,
                    // as "project=..." and so on in the order of the boxes.
                    prefilled.clear();
                    for (QLineEdit* box : t->boxes)
                        prefilled << box->objectName() + QLatin1Char('=') + box->text();
                    if (!ok) {
                        // No file dialog should follow a cancel, so the timer ends here. After an
                        // accept it keeps running, because the next tick has to find the file
                        // dialog.
                        poll->stop();
                        poll->deleteLater();
                        t->reject();
                        return;
                    }
                    t->findChild<QLineEdit*>(QStringLiteral("project"))
                        ->setText(QStringLiteral("Depot"));
                    t->findChild<QLineEdit*>(QStringLiteral("member"))
                        ->setText(QStringLiteral("C1"));
                    t->accept();
                } else if (auto* d = qobject_cast<QFileDialog*>(modal)) {
                    file_dialog_seen = true;
                    poll->stop();
                    poll->deleteLater();
                    d->selectFile(path);
                    static_cast<QDialog*>(d)->accept();  // as the Save button does
                }
            });
            poll->start();
            form->save_report_action->trigger();
        };
        answer(true);
        // The date is the last box, and its text comes from the environment variable set above.
        QCOMPARE(prefilled.last(), QStringLiteral("date=2026-12-16"));
        QVERIFY(file_dialog_seen);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(form->report_title.project, std::u16string(u"Depot"));
        // Read from the settings and not from the form, which shows that the fields would outlast
        // this window. The date is left out so that an old one is not proposed later.
        const formats::title_block kept = ui::remembered_title_block();
        QCOMPARE(kept.member, std::u16string(u"C1"));
        QVERIFY(kept.date.empty());
        // A later run's window starts with the fields; a later save shows them, and Cancel there
        // writes nothing.
        form = std::make_unique<TForm1>();
        // The old window is gone by now, so the project checked next can only have come from the
        // settings.
        form->show();
        QCOMPARE(form->report_title.project, std::u16string(u"Depot"));
        click();
        // The first save left this file behind; without removing it the last check could not tell
        // whether the cancelled save wrote anything.
        QFile::remove(path);
        file_dialog_seen = false;
        answer(false);
        QCOMPARE(prefilled.mid(0, 2),
                 (QStringList{QStringLiteral("project=Depot"), QStringLiteral("member=C1")}));
        QVERIFY(!file_dialog_seen);
        QVERIFY(!QFileInfo::exists(path));
        // The environment belongs to the whole process, so the fixed date is taken away again for
        // the tests that follow.
        qunsetenv("SOURCE_DATE_EPOCH");
    }

    // The window's report is the command-line tool's, byte for byte, for the same texts, loads,
    // title block and date, and the screen's resolution changes nothing in it.
    void report_is_the_command_line_tools_at_every_resolution() {
        // The tool started below inherits this variable. It is given no date on its command line,
        // so this is how its report gets the date that the form is given directly.
        qputenv("SOURCE_DATE_EPOCH", "1797417000");
        form->Edit6->setText(QStringLiteral("14,3"));
        text::set_decimal_separator(u',');
        click();
        form->check_loads();
        // Each row is an empty first text followed by the two numbers of a load, in the order of
        // the tool's "--load" option: 2434,8 and then 1084,936031.
        QVERIFY(form->loads_dialog()->model().append(
            {{QString(), QStringLiteral("2434,8"), QStringLiteral("1084,936031")},
             {QString(), QStringLiteral("2191,32"), QStringLiteral("1200")}}));
        form->loads_dialog()->hide();
        // The fields are set by position: project, member, calculated_by, checked_by, revision,
        // date. The first five must equal the "--title-block" values below, or the bytes differ.
        form->report_title = {u"Depot", u"C1", u"A.N.", u"B.M.", u"A", u"2026-12-16"};
        const QByteArray at_96 = form->report_pdf();
        // Twice the 96 of the first report, so anything in it measured in screen pixels would
        // change its bytes.
        form->apply_dpi(192);
        QCOMPARE(form->report_pdf(), at_96);
        form->apply_dpi(96);

        const QString path = dir.filePath(QStringLiteral("tool.pdf"));
        QProcess cli;
        cli.start(QStringLiteral(PMM_CLI_PATH),
                  {QStringLiteral("--separator"),   QStringLiteral(","),
                   QStringLiteral("--fcu"),         QStringLiteral("14,3"),
                   QStringLiteral("--load"),        QStringLiteral("2434,8;1084,936031"),
                   QStringLiteral("--load"),        QStringLiteral("2191,32;1200"),
                   QStringLiteral("--report"),      path,
                   QStringLiteral("--title-block"), QStringLiteral("project=Depot"),
                   QStringLiteral("--title-block"), QStringLiteral("member=C1"),
                   QStringLiteral("--title-block"), QStringLiteral("calculated_by=A.N."),
                   QStringLiteral("--title-block"), QStringLiteral("checked_by=B.M."),
                   QStringLiteral("--title-block"), QStringLiteral("revision=A")});
        QVERIFY(cli.waitForFinished(60000));
        // The tool writes its report even with this exit code, so the code alone does not mean
        // that the file is absent.
        QCOMPARE(cli.exitCode(), 3);  // the second load is not ok
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray tool = f.readAll();
        // Makes sure that a real document was written, as two empty arrays would also be equal.
        QVERIFY(tool.size() > 10000);
        QVERIFY(tool == at_96);
        qunsetenv("SOURCE_DATE_EPOCH");
    }

    // Save Picture As writes the form the typed extension names, whatever filter is selected;
    // a name without one, or with one of another kind, gets the filter's.
    void picture_form_follows_the_typed_extension_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("kind");
        QTest::newRow("svg typed, PNG filter") << "PNG"
                                               << "pic.svg"
                                               << "pic.svg"
                                               << "svg";
        QTest::newRow("SVG typed, PNG filter") << "PNG"
                                               << "pic.SVG"
                                               << "pic.SVG"
                                               << "svg";
        QTest::newRow("png typed, SVG filter") << "SVG"
                                               << "pic.png"
                                               << "pic.png"
                                               << "png";
        QTest::newRow("Png typed, SVG filter") << "SVG"
                                               << "pic.Png"
                                               << "pic.Png"
                                               << "png";
        QTest::newRow("none, PNG filter") << "PNG"
                                          << "pic"
                                          << "pic.png"
                                          << "png";
        QTest::newRow("none, SVG filter") << "SVG"
                                          << "pic"
                                          << "pic.svg"
                                          << "svg";
        // An empty filter leaves the dialog's own choice, which shows that PNG is the form
        // proposed first.
        QTest::newRow("none, filter as proposed") << ""
                                                  << "pic"
                                                  << "pic.png"
                                                  << "png";
        // An extension that names no picture form is kept as part of the name: "pic.txt" becomes
        // "pic.txt.png", not "pic.png".
        QTest::newRow("txt, PNG filter") << "PNG"
                                         << "pic.txt"
                                         << "pic.txt.png"
                                         << "png";
        QTest::newRow("txt, SVG filter") << "SVG"
                                         << "pic.txt"
                                         << "pic.txt.svg"
                                         << "svg";
        // The text after the last dot is "5_H600", which is no picture form, so the name stays
        // whole and the filter's extension is added.
        QTest::newRow("a dot in the section's name") << "SVG"
                                                     << "pmm_B1.5_H600"
                                                     << "pmm_B1.5_H600.svg"
                                                     << "svg";
    }
    void picture_form_follows_the_typed_extension() {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QString, kind);
        click();
        // A folder for each row, so the listing below shows only what this row wrote.
        QTemporaryDir folder;
        ui::set_last_save_folder(folder.path());
        const save_dialog_answer answer(filter, typed);
        form->save_picture_action->trigger();
        QCOMPARE(answer.caption(), QStringLiteral("Save Picture As"));
        // The whole listing is compared, so a second file, for example one under the name as
        // typed, fails the test too.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{saved});
        // The name alone proves little: a PNG saved as "pic.svg" would pass the line above, so the
        // content is looked at as well.
        QCOMPARE(picture_kind(QDir(folder.path()).filePath(saved)), kind);
    }

    // The file rule itself: the lines of ui/exports.h.
    void picture_file_rule() {
        using ui::picture_format;
        // In the last row the dot belongs to the folder: "/d.svg/pic" has no extension of its own
        // and gets the selected ".png".
        const struct {
            const char* typed;
            picture_format selected;
            const char* path;
            picture_format format;
        } rows[] = {
            {"/d/pic.svg", picture_format::png, "/d/pic.svg", picture_format::svg},
            {"/d/pic.PNG", picture_format::svg, "/d/pic.PNG", picture_format::png},
            {"/d/pic", picture_format::svg, "/d/pic.svg", picture_format::svg},
            {"/d/pic.txt", picture_format::png, "/d/pic.txt.png", picture_format::png},
            {"/d.svg/pic", picture_format::png, "/d.svg/pic.png", picture_format::png},
        };
        for (const auto& r : rows) {
            const ui::picture_file_choice expected{QString::fromUtf8(r.path), r.format};
            QVERIFY2(ui::picture_file(QString::fromUtf8(r.typed), r.selected) == expected, r.typed);
        }
    }

    // Each item has its own key, shown in the menu, that works from every control of the
    // window while the item is enabled, and types nothing into the control.
    void item_keys_work_from_every_control_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("caption");  // the save dialog's; empty: the clipboard's picture
        const struct {
            Qt::Key key;
            const char* caption;
        } items[] = {{Qt::Key_C, ""},
                     {Qt::Key_S, "Save Picture As"},
                     {Qt::Key_R, "Save Report As PDF"},
                     {Qt::Key_L, "Save List As CSV"}};
        for (const char* control : {"Memo1", "Edit2", "Edit9", "Button1"}) {
            for (const auto& item : items) {
                // Qt's codes for the letter keys equal the letters' ASCII codes, so the cast
                // prints Qt::Key_C as "C". Four controls and four items make sixteen rows.
                QTest::addRow("%s, Ctrl+Shift+%c", control, char(item.key))
                    << control << int(item.key) << item.caption;
            }
        }
    }
    void item_keys_work_from_every_control() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, caption);
        auto* w = form->findChild<QWidget*>(control);
        QVERIFY(w != nullptr);
        form->activateWindow();
        // Window shortcuts work only in the active window, so the key must not be sent before the
        // window has become active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        w->setFocus();
        QCOMPARE(QApplication::focusWidget(), w);
        const auto press = [&] {
            // Sent to the focused control and not to the window, so a control that kept the key
            // for itself would make the test fail.
            QTest::keyClick(w, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
        };
        const QString memo_before = form->Memo1->toPlainText();
        const QString box_before = form->Edit2->text();

        // Disabled before a calculation: the key does nothing.
        QGuiApplication::clipboard()->clear();
        {
            // Empty texts mean cancel. The block ends this object's life before the second one is
            // made, so two timers never compete for the same dialog.
            const save_dialog_answer answer{QString(), QString()};
            press();
            // Long enough for several 5 ms polls, so a dialog that opened after the key press
            // would be noticed.
            QTest::qWait(20);
            QCOMPARE(answer.caption(), QString());
        }
        const QMimeData* nothing = QGuiApplication::clipboard()->mimeData();
        QVERIFY(nothing == nullptr || !nothing->hasImage());

        click();
        // The click on Button1 can take the focus, so it goes back to the control under test.
        w->setFocus();
        const save_dialog_answer answer{QString(), QString()};  // Escape's way out
        press();
        // Copying opens no dialog, so for this item the clipboard is the evidence; for the others
        // it is the caption the answer met.
        if (caption.isEmpty()) {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            QVERIFY(data != nullptr && data->hasImage());
            QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32),
                     form->Image1->bitmap());
        } else {
            QCOMPARE(answer.caption(), caption);
        }
        QCOMPARE(form->Edit2->text(), box_before);
        QCOMPARE(form->Memo1->line_count(), std::size_t(31));
        // Shows that the calculation filled the list. Without it the line count alone would not
        // prove that the text had changed.
        QVERIFY(memo_before != form->Memo1->toPlainText());  // the calculation's list
    }

    void item_keys_are_shown_in_the_menus() {
        const struct {
            QAction* action;
            const char* key;
        } rows[] = {{form->copy_picture_action, "Ctrl+Shift+C"},
                    {form->save_picture_action, "Ctrl+Shift+S"},
                    {form->save_report_action, "Ctrl+Shift+R"},
                    {form->save_list_action, "Ctrl+Shift+L"}};
        for (const auto& r : rows) {
            // The portable form spells the keys the same on every platform and in every language,
            // so fixed texts can be compared.
            QCOMPARE(r.action->shortcut().toString(QKeySequence::PortableText),
                     QString::fromLatin1(r.key));
            QVERIFY(r.action->isShortcutVisibleInContextMenu());
            QCOMPARE(r.action->shortcutContext(), Qt::WindowShortcut);
        }
        // Image1's menu lists its items with their keys.
        click();
        QStringList shown;
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [&shown, poll] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            poll->stop();
            poll->deleteLater();
            for (QAction* a : menu->actions()) {
                // Separators and items without a visible key are left out. The others are written
                // as text, tab, key, the way a menu shows them.
                if (!a->isSeparator() && a->isShortcutVisibleInContextMenu() &&
                    !a->shortcut().isEmpty())
                    shown << a->text() + QLatin1Char('\t') +
                                 a->shortcut().toString(QKeySequence::PortableText);
            }
            // Closing the menu ends its event loop, so that sendEvent() below returns.
            menu->close();
        });
        poll->start();
        const QPoint at(100, 100);
        // The event carries the point both in Image1's coordinates and in the screen's;
        // mapToGlobal() keeps the two in step.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, form->Image1->mapToGlobal(at));
        QApplication::sendEvent(form->Image1, &event);
        QCOMPARE(shown, (QStringList{QStringLiteral("&Copy Picture\tCtrl+Shift+C"),
                                     QStringLiteral("&Save Picture As...\tCtrl+Shift+S"),
                                     QStringLiteral("Save &Report As PDF...\tCtrl+Shift+R"),
                                     QStringLiteral("Chec&k Loads...\tCtrl+Shift+K")}));
    }

    // Shift+F10 and the Menu key open the context menu of the control that has the focus.
    void menu_keys_open_the_focused_controls_menu_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("item");  // an item the control's menu has
        for (const char* control : {"Memo1", "Edit2", "Edit9"}) {
            // Memo1 has a menu with the window's own list item, while the edit boxes are checked
            // for an entry of an ordinary text menu.
            const QString item = QString::fromLatin1(control) == QLatin1String("Memo1")
                                     ? QStringLiteral("Save List As CS&V...")
                                     : QStringLiteral("Select All");
            QTest::addRow("%s, Shift+F10", control)
                << control << int(Qt::Key_F10) << int(Qt::ShiftModifier) << item;
            QTest::addRow("%s, Menu", control)
                << control << int(Qt::Key_Menu) << int(Qt::NoModifier) << item;
        }
    }
    void menu_keys_open_the_focused_controls_menu() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, item);
        auto* w = form->findChild<QWidget*>(control);
        QVERIFY(w != nullptr);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        w->setFocus();
        QStringList items;
        QWidget* menu_parent = nullptr;
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            poll->stop();
            poll->deleteLater();
            menu_parent = menu->parentWidget();
            // The text may carry its key after a tab, so "Select All\tCtrl+A" is cut to "Select
            // All" before the comparison.
            for (QAction* a : menu->actions())
                items << a->text().section(QLatin1Char('\t'), 0, 0);
            menu->close();
        });
        poll->start();
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A menu can also open without blocking, in which case keyClick() returns before the timer
        // has seen it. This waits until the items have been collected.
        QTRY_VERIFY(!items.isEmpty());
        QVERIFY2(items.contains(item), qPrintable(items.join(QLatin1Char('|'))));
        // Shows that the menu belongs to the focused control and is not one opened by another part
        // of the window.
        QCOMPARE(menu_parent, w);
        // The keys must only open the menu; Edit2 still holds its starting text.
        QCOMPARE(form->Edit2->text(), QStringLiteral("500"));
    }

    void tool_tip_at_a_marker_shows_its_point() {
        click();
        const QImage& bitmap = form->Image1->bitmap();
        // Built with the same size, values and 31 points as the picture, so it gives the pixel at
        // which a step's marker was drawn.
        const plot::marker_placement place(bitmap.width(), bitmap.height(), moments.values(),
                                           axial_forces.values(), 31);
        const QPoint at(place.x(moments[1]), place.y(axial_forces[1]));
        // Step 1 is the second entry of the arrays. Its N of 243.48 kN is one thirtieth of the
        // 7304.4 kN at step 30.
        QCOMPARE(form->readout_at(at),
                 QStringLiteral("Step 1\nN = 2.434800E+002 kN\nM = 8.677144E+002 kN\u00b7m"));
        // Qt sends this event when the mouse rests on a widget; sending it directly avoids waiting
        // for the hover delay.
        QHelpEvent help(QEvent::ToolTip, at, form->Image1->mapToGlobal(at));
        QApplication::sendEvent(form->Image1, &help);
        QCOMPARE(QToolTip::text(), form->readout_at(at));
        // Far from every point: no readout; hovering draws nothing into the picture.
        const QImage before = form->Image1->bitmap();
        QVERIFY(form->readout_at(QPoint(5, 5)).isEmpty());
        QCOMPARE(form->Image1->bitmap(), before);
    }
};

// Supplies the program's main() for the class. The moc output is included after it because the
// Q_OBJECT class is declared in a .cpp and not in a header.
PMM_OFFSCREEN_TEST_MAIN(tst_window_exports)

#include "tst_window_exports.moc"
