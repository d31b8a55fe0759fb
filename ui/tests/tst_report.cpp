// The calculation sheet (picture/report.h): the PDF's pages and the text a reader extracts from it
// (pdftotext, pdfinfo and pdffonts, from poppler-utils), and the point table's rows.
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "calc/loads.h"
#include "picture/report.h"
#include "picture/utf16.h"
#include "text/number_forms.h"
#include "window_test_support.h"

namespace {

struct section_run {
    calc::growable_array forces, moments;
    std::int32_t step_count = 0;
    calc::outcome out;
    QString ratio;
};

class ratio_sink final : public calc::calculation_sink {
  public:
    explicit ratio_sink(QString& ratio) : ratio_(ratio) {}
    void rebar_ratio(double, std::u16string_view text) override {
        ratio_ = QString::fromUtf16(text.data(), qsizetype(text.size()));
    }
    void list_emptied() override {}
    bool point(std::int32_t, const calc::point&, std::u16string_view) override { return true; }

  private:
    QString& ratio_;
};

// The default section with `steps` steps and `B` as its width's text, with the decimal separator
// `sep` (the initial texts' points written as it).
picture::report_data report_of(section_run& r, const QString& steps,
                               const QString& B = QStringLiteral("500"), char16_t sep = u'.') {
    std::array<QString, 7> inputs = {B,
                                     QStringLiteral("600"),
                                     QStringLiteral("35"),
                                     QStringLiteral("5024"),
                                     QStringLiteral("14") + QChar(sep) + QStringLiteral("3"),
                                     QStringLiteral("300"),
                                     steps};
    calc::input_texts texts;
    for (std::size_t k = 0; k < 7; ++k)
        texts.*calc::inputs[k].text = picture::utf16_of(inputs[k]);
    ratio_sink sink(r.ratio);
    r.out = calc::run_calculation(texts, sep, {r.forces, r.moments, r.step_count}, sink);
    picture::report_data d;
    d.inputs = inputs;
    d.separator = sep;
    d.rebar_ratio = r.ratio;
    d.capacities = *r.out.capacities;
    d.axial_forces = r.forces.values();
    d.moments = r.moments.values();
    d.step_count = r.step_count;
    d.version = QStringLiteral("1.0.0.0");
    d.made = QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC);
    return d;
}

// The two loads of the README against the default section.
std::vector<picture::report_load> readme_loads(char16_t sep = u'.') {
    calc::load_check check(calc::initial_texts, u'.');
    std::vector<picture::report_load> loads;
    const QString N1 = QStringLiteral("2434") + QChar(sep) + QStringLiteral("8"),
                  N2 = QStringLiteral("2191") + QChar(sep) + QStringLiteral("32");
    const QString M1 = QStringLiteral("1084") + QChar(sep) + QStringLiteral("936031");
    loads.push_back({QStringLiteral("1"), N1, M1, check.check(2434.8, 1084.936031)});
    loads.push_back({QStringLiteral("2"), N2, QStringLiteral("1200"), check.check(2191.32, 1200)});
    return loads;
}

QString run_tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pages_of(const QString& pdf) {
    const QString info = run_tool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

struct table_text_row {
    int step;
    QString N, M;
};

// The point table's rows as pdftotext -layout lays them out: a step and two numbers of the
// list's form, two groups to a line.
std::vector<table_text_row> table_rows_in(const QString& layout_text) {
    std::vector<table_text_row> rows;
    const QRegularExpression row(QStringLiteral(
        "(?:^|\\s)(\\d+)\\s+(-?\\d[.,]\\d{6}E[+-]\\d{3})\\s+(-?\\d[.,]\\d{6}E[+-]\\d{3})"));
    for (auto it = row.globalMatch(layout_text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rows.push_back({m.captured(1).toInt(), m.captured(2), m.captured(3)});
    }
    return rows;
}

// The line the list holds for step i, split at its joining comma.
std::pair<QString, QString> list_numbers(const section_run& r, int i, char16_t sep) {
    const auto n = [&](const arith::xf& v) {
        return picture::to_qstring(text::format_exponent7(v, sep));
    };
    return {n(calc::kilonewtons(r.forces[std::size_t(i)])),
            n(calc::kilonewton_metres(r.moments[std::size_t(i)]))};
}

}  // namespace

class tst_report : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const picture::report_data& d, const QString& name) {
        // PMM_REPORT_OUT=folder keeps the reports there, to look at them.
        const QString keep = qEnvironmentVariable("PMM_REPORT_OUT");
        const QString path = keep.isEmpty() ? dir.filePath(name) : keep + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(picture::report_pdf(d));
        return path;
    }

  private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    void worked_example_is_a_summary_and_the_list() {
        section_run r;
        picture::report_data d = report_of(r, QStringLiteral("30"));
        d.loads = readme_loads();
        d.title = {u"Depot", u"C1", u"A.N.", u"B.M.", u"A", u""};
        const QString pdf = write(d, QStringLiteral("a.pdf"));
        QCOMPARE(pages_of(pdf), 2);  // the summary, then the point table
        QVERIFY(run_tool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("A4")));
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const char* expected :
             {// title block, the date of `made` standing in for an empty one
              "Depot", "C1", "A.N.", "B.M.", "2026-12-16",
              // inputs and their units
              "Inputs, as typed", "5024", "14.3", "mm2", "MPa",
              // method, constants from the code
              "alpha1 = 1.0", "beta1 = 0.8", "xi_b = 0.55", "no reduction factors",
              "no tension branch", "compression positive", "characteristic or design",
              // results and control points, as the list writes them
              "3.349", "7.304400E+003", "2.221863E+003", "1.120153E+003", "7.988160E+002",
              "1.120566E+003", "2.145000E+003", "9.530441E-001",
              // the diagram's titles with units
              "Axial force N (kN)", "Moment M (kN\u00b7m)",
              // the loads
              "2434.8", "1084.936031", "1.084936E+003", "1.000", "ok", "2191.32", "1200",
              "1.120416E+003", "1.071", "exceeds M_u", "Governing load: 2 (utilisation 1.071",
              "Overall: not ok (1 of 2 loads not ok)",
              // the table and the footer
              "31 points: steps 0 to 30", "pmmcurve 1.0.0.0", "2026-12-16 09:30:00 UTC",
              "page 2 of 2"}) {
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        }
        const QString fonts = run_tool(QStringLiteral("pdffonts"), {pdf});
        // Every font embedded: no line whose "emb" column says no.
        const QRegularExpression not_embedded(
            QStringLiteral("\\sno\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"),
            QRegularExpression::MultilineOption);
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(fonts));
        QVERIFY2(!fonts.contains(not_embedded), qPrintable(fonts));
    }

    void without_loads_the_load_section_says_so() {
        section_run r;
        const QString pdf = write(report_of(r, QStringLiteral("30")), QStringLiteral("c.pdf"));
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("No design loads were given.")));
        QVERIFY(!text.contains(QStringLiteral("Governing load")));
    }

    // The table's rows are the list's lines, N and M in columns of their own, with every
    // separator; long lists show about 200 rows and fit in four pages.
    void table_rows_are_the_lists_lines_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<char16_t>("sep");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rows");
        QTest::newRow("1 step") << QStringLiteral("1") << u'.' << 2 << 2;
        QTest::newRow("30 steps, decimal comma") << QStringLiteral("30") << u',' << 2 << 31;
        QTest::newRow("10^4 steps") << QStringLiteral("10000") << u'.' << 3 << 204;
        QTest::newRow("10^6 steps, decimal comma") << QStringLiteral("1000000") << u',' << 3 << 204;
    }
    void table_rows_are_the_lists_lines() {
        QFETCH(QString, steps);
        QFETCH(char16_t, sep);
        QFETCH(int, pages);
        QFETCH(int, rows);
        section_run r;
        picture::report_data d = report_of(r, steps, QStringLiteral("500"), sep);
        d.loads = readme_loads(sep);
        const QString pdf = write(d, QStringLiteral("table.pdf"));
        QCOMPARE(pages_of(pdf), pages);
        QVERIFY(pages <= 4);
        const QString text = run_tool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // Read line by line, the two groups of a page come interleaved: in the list's order again.
        std::vector<table_text_row> seen = table_rows_in(text);
        std::sort(seen.begin(), seen.end(),
                  [](const table_text_row& a, const table_text_row& b) { return a.step < b.step; });
        QCOMPARE(int(seen.size()), rows);
        const calc::control_points cp =
            calc::find_control_points(*calc::load_check(calc::initial_texts, u'.').section_setup());
        const std::vector<picture::table_row> expected = picture::point_table_rows(d, cp);
        QCOMPARE(seen.size(), expected.size());
        for (std::size_t k = 0; k < seen.size(); ++k) {
            QCOMPARE(seen[k].step, expected[k].step);
            const auto [N, M] = list_numbers(r, seen[k].step, sep);
            QCOMPARE(seen[k].N, N);
            QCOMPARE(seen[k].M, M);
        }
        QCOMPARE(seen.front().step, 0);
        QCOMPARE(seen.back().step, r.step_count);
        // How many points there are, and where every one is.
        QVERIFY(text.contains(
            QRegularExpression(QStringLiteral("%1\\s+points:\\s+steps\\s+0\\s+to\\s+%2")
                                   .arg(r.step_count + 1)
                                   .arg(r.step_count))));
        if (r.step_count > 210)
            QVERIFY(text.contains(
                QRegularExpression(QStringLiteral("The\\s+CSV\\s+file\\s+holds\\s+every\\s+one"))));
    }

    // The selection: every row up to 210, else 200 evenly spaced ones and the marked ones, the
    // steps next to N_b and N_max among them.
    void point_table_rows_keep_the_control_points() {
        section_run r;
        const picture::report_data d = report_of(r, QStringLiteral("30"));
        const calc::control_points cp =
            calc::find_control_points(*calc::load_check(calc::initial_texts, u'.').section_setup());
        const std::vector<picture::table_row> rows = picture::point_table_rows(d, cp);
        QCOMPARE(rows.size(), std::size_t(31));
        QCOMPARE(rows[0].mark, QStringLiteral("N = 0"));
        QCOMPARE(rows[8].mark, QStringLiteral("< N_max"));
        QCOMPARE(rows[9].mark, QStringLiteral("< N_b, > N_max"));
        QCOMPARE(rows[10].mark, QStringLiteral("> N_b"));
        QCOMPARE(rows[30].mark, QStringLiteral("N0"));
        QCOMPARE(rows[11].mark, QString());

        section_run big;
        const picture::report_data b = report_of(big, QStringLiteral("10000"));
        const std::vector<picture::table_row> many = picture::point_table_rows(b, cp);
        QVERIFY(many.size() >= picture::table_rows && many.size() <= picture::table_rows + 8);
        const auto has = [&](std::int32_t step, const char* mark) {
            return std::any_of(many.begin(), many.end(), [&](const picture::table_row& t) {
                return t.step == step && t.mark == QLatin1String(mark);
            });
        };
        // N_i = i 730.44 kN: N_b 2221.8625 kN lies between steps 3041 and 3042, N_max 2145 kN
        // between 2936 and 2937.
        QVERIFY(has(0, "N = 0"));
        QVERIFY(has(3041, "< N_b"));
        QVERIFY(has(3042, "> N_b"));
        QVERIFY(has(2936, "< N_max"));
        QVERIFY(has(2937, "> N_max"));
        QVERIFY(has(10000, "N0"));
        // Evenly spaced: positions k 10000 / 199 of the 10001 rows, rounded half up, k = 0 .. 199.
        for (const std::int32_t step : {50, 101, 5025, 9950}) {
            QVERIFY2(std::any_of(many.begin(), many.end(),
                                 [&](const picture::table_row& t) { return t.step == step; }),
                     qPrintable(QString::number(step)));
        }
    }

    // Long texts are cut with their length stated, and nothing leaves the page's text area.
    void long_texts_are_shortened_with_their_length() {
        section_run r;
        const QString B200 = QString(197, QLatin1Char('0')) + QStringLiteral("500");
        picture::report_data d = report_of(r, QStringLiteral("30"), B200);
        d.title.project = std::u16string(1000000, u'P');
        d.title.member =
            QString(QStringLiteral("Very long member name ")).repeated(10).toStdU16String();
        d.loads = readme_loads();
        d.loads[1].name = QString(200, QLatin1Char('L'));
        const QString pdf = write(d, QStringLiteral("long.pdf"));
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const char* expected :
             {"(200 characters)", "(1000000 characters)", "(220 characters)", "(200 chars)"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // Every word inside the margins (42 points left and right), on the page.
        const QString boxes = run_tool(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                           "yMax=\"([0-9.]+)\">"));
        int words = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
            const QRegularExpressionMatch m = it.next();
            QVERIFY2(m.captured(1).toDouble() >= 41 && m.captured(3).toDouble() <= 554 &&
                         m.captured(4).toDouble() <= 842,
                     qPrintable(m.captured(0)));
        }
        QVERIFY(words > 300);
    }

    void drawing_failures_pass_on() {
        section_run r;
        picture::report_data d = report_of(r, QStringLiteral("30"));
        std::vector<double> equal(31, 5.0);
        d.moments = equal;
        bool failed = false;
        try {
            (void)picture::report_pdf(d);
        } catch (const arith::Exception& e) {
            failed = e.class_name() == std::string("EZeroDivide");
        }
        QVERIFY(failed);
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_report)

#include "tst_report.moc"
