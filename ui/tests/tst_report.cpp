// The calculation sheet (picture/report.h): the PDF's pages and the text a reader extracts from it
// (pdftotext, pdfinfo and pdffonts, from poppler-utils), and the point table's rows.
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "calc/loads.h"
#include "picture/report.h"
#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "window_test_support.h"
#include "worksheet/sheet.h"

namespace {

// What one calculation leaves behind, apart from the sheet made of it. The tests declare it first,
// fill it through report_of_texts and keep it beside the sheet source, because list_numbers reads
// the raw forces and moments again after the PDF has been written.
struct section_run {
    calc::growable_array forces, moments;
    std::int32_t step_count = 0;
    calc::outcome out;
    QString ratio;
};

// Keeps the rebar ratio's text out of what the calculation reports and ignores the rest: the
// points are read afterwards from the arrays handed to run_calculation, not from here. It holds a
// reference, so the string given must outlive the sink.
class ratio_sink final : public calc::calculation_sink {
  public:
    explicit ratio_sink(QString& ratio) : ratio_(ratio) {}
    // Copies the text into the QString, so the view is not needed once the call returns. The
    // number itself is dropped, since the sheet carries the ratio as text.
    void rebar_ratio(double, std::u16string_view text) override {
        ratio_ = QString::fromUtf16(text.data(), qsizetype(text.size()));
    }
    void list_emptied() override {}
    bool point(std::int32_t, const calc::point&, std::u16string_view) override { return true; }

  private:
    QString& ratio_;
};

// The section of the seven texts, calculated as the window calculates it, with the decimal
// separator `sep`.
worksheet::sheet_source report_of_texts(section_run& r, const std::array<QString, 7>& inputs,
                                        char16_t sep = u'.') {
    // calc::inputs holds pointers to the members of input_texts, so this loop fixes the order of
    // the seven texts: B first, the step count last. The array of the sheet source is filled by
    // the same index below and must keep that order.
    calc::input_texts texts;
    for (std::size_t k = 0; k < 7; ++k)
        texts.*calc::inputs[k].text = qtext::utf16_of(inputs[k]);
    ratio_sink sink(r.ratio);
    // This has to run before the sheet source is filled: the forces, moments and step count come
    // back through the references in r, and the ratio through the sink into r.ratio.
    r.out = calc::run_calculation(texts, sep, {r.forces, r.moments, r.step_count}, sink);
    worksheet::sheet_source d;
    for (std::size_t k = 0; k < 7; ++k)
        d.inputs[k] = inputs[k].toStdU16String();
    d.separator = sep;
    d.rebar_ratio = r.ratio.toStdU16String();
    // Taking the value without a test makes it a precondition that the seven texts can be
    // calculated. Texts that cannot be read belong in the loads, where loads_of keeps the failure
    // as a result.
    d.capacities = *r.out.capacities;
    d.axial_forces = r.forces.values();
    d.moments = r.moments.values();
    d.step_count = r.step_count;
    d.version = u"1.0.0.0";
    // A fixed moment in UTC, so that the day in the title block and the time in the footer do not
    // depend on the clock or time zone of the machine running the tests.
    d.made = QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC).toSecsSinceEpoch();
    return d;
}

// The default section with `steps` steps and `B` as its width's text, with the decimal separator
// `sep` (the initial texts' points written as it).
worksheet::sheet_source report_of(section_run& r, const QString& steps,
                                  const QString& B = QStringLiteral("500"), char16_t sep = u'.') {
    // 14.3 is the one default with a fraction, so it alone is put together with the separator: for
    // a comma it becomes "14,3". The values in this list are in the order of calc::inputs.
    return report_of_texts(
        r,
        {B, QStringLiteral("600"), QStringLiteral("35"), QStringLiteral("5024"),
         QStringLiteral("14") + QChar(sep) + QStringLiteral("3"), QStringLiteral("300"), steps},
        sep);
}

// Loads given as their texts, checked against the section of `d` as the front ends check them.
std::vector<worksheet::sheet_load> loads_of(const worksheet::sheet_source& d,
                                            const QList<std::pair<QString, QString>>& texts) {
    calc::input_texts section;
    for (std::size_t k = 0; k < 7; ++k)
        section.*calc::inputs[k].text = d.inputs[k];
    // One check is made for the section and used for each of the loads. The section's texts come
    // from the sheet source, so its separator must be the one they were written with.
    calc::load_check check(section, d.separator);
    std::vector<worksheet::sheet_load> loads;
    for (const auto& [N, M] : texts) {
        const calc::load_result r =
            check.check({qtext::utf16_of(N), qtext::utf16_of(M)}, d.separator);
        // The name is the load's place counted from 1, since the size is read before the load is
        // added. A load whose texts cannot be read is added too, with its failed result, so that
        // places and names stay in step.
        loads.push_back({QString::number(loads.size() + 1).toStdU16String(), N.toStdU16String(),
                         M.toStdU16String(), r});
    }
    return loads;
}

// worksheet::point_table_rows and worksheet::sheet_formulas with their texts as QStrings.
struct table_row {
    std::int32_t step = 0;
    QString mark;
};
// Converts the marks so that the tests can compare them with QString literals; the choice and
// order of rows are left as point_table_rows gives them.
std::vector<table_row> qt_point_table_rows(const worksheet::sheet_source& d,
                                           const calc::control_points& points) {
    std::vector<table_row> rows;
    for (const worksheet::table_row& r : worksheet::point_table_rows(d, points))
        rows.push_back({r.step, qtext::to_qstring(r.mark)});
    return rows;
}

// The value is in the units the formula is calculated in, while the shown text is converted and
// rounded. For N0 the value is 7304400 and the shown text "7.304400E+003 kN".
struct formula_line {
    QString name, symbols, values;
    double value = 0;
    QString unit, shown;
};
std::vector<formula_line> qt_sheet_formulas(const worksheet::sheet_source& d) {
    std::vector<formula_line> lines;
    for (const worksheet::formula_line& f : worksheet::sheet_formulas(d))
        lines.push_back({qtext::to_qstring(f.name), qtext::to_qstring(f.symbols),
                         qtext::to_qstring(f.values), f.value, qtext::to_qstring(f.unit),
                         qtext::to_qstring(f.shown)});
    return lines;
}

// The value of a formula's substituted text: numbers, " + ", " - ", " × ", " / ", parentheses,
// a leading "-" and "²", in the usual order (a square before a sign: -a² is -(a²)).
class expression {
  public:
    explicit expression(const QString& s) : s_(s) {}
    // Reads the text from its start to its end once, from the loosest binding operator down: sum,
    // product, sign, square, number. ok() means something only after this call. Text left over
    // makes it false: "2 3" gives 2, but the 3 is never read.
    long double value() {
        const long double v = sum();
        skip();
        ok_ = ok_ && at_ == s_.size();
        return v;
    }
    bool ok() const { return ok_; }

  private:
    void skip() {
        while (at_ < s_.size() && s_.at(at_) == QLatin1Char(' '))
            ++at_;
    }
    // Moves past blanks even when the character is not the one asked for, but past nothing else.
    // The callers can therefore try one operator after another at the same place.
    bool take(QChar c) {
        skip();
        if (at_ < s_.size() && s_.at(at_) == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // The loop takes terms from left to right, so 10 - 4 - 3 is (10 - 4) - 3 = 3. Recursion on the
    // right side would give 10 - (4 - 3) = 9.
    long double sum() {
        long double v = product();
        for (;;) {
            if (take(QLatin1Char('+')))
                v += product();
            else if (take(QLatin1Char('-')))
                v -= product();
            else
                return v;
        }
    }
    // Here too the left comes first: 12 / 3 × 2 is 8, not 2. The multiplication sign is U+00D7, as
    // the formulas print it; an asterisk would be left unread and make ok() false.
    long double product() {
        long double v = unary();
        for (;;) {
            if (take(QChar(0x00D7)))
                v *= unary();
            else if (take(QLatin1Char('/')))
                v /= unary();
            else
                return v;
        }
    }
    // Called for each factor, so a sign may follow an operator: 2 × -3 is -6. The square is taken
    // inside, by power(), which makes -3² equal to -9 while (-3)² is 9.
    long double unary() { return take(QLatin1Char('-')) ? -unary() : power(); }
    // At most one square is taken after a number or a parenthesis. A second one in a row stays
    // unread, and value() then reports the text as not ok.
    long double power() {
        const long double v = primary();
        return take(QChar(0x00B2)) ? v * v : v;
    }
    long double primary() {
        if (take(QLatin1Char('('))) {
            const long double v = sum();
            // Once ok_ is false the closing parenthesis is no longer looked for. That does no
            // harm, as the value of a text already refused is not used.
            ok_ = ok_ && take(QLatin1Char(')'));
            return v;
        }
        skip();
        const qsizetype start = at_;
        // A sign belongs to the number only straight after its "e": "1e-3" is read as one number,
        // while in "5-3" the number stops at 5 and sum() takes the minus. Testing at_ > start
        // first keeps the look at the character before it inside this number.
        while (at_ < s_.size() &&
               (s_.at(at_).isDigit() || s_.at(at_) == QLatin1Char('.') ||
                s_.at(at_) == QLatin1Char('e') ||
                ((s_.at(at_) == QLatin1Char('-') || s_.at(at_) == QLatin1Char('+')) &&
                 at_ > start && s_.at(at_ - 1) == QLatin1Char('e'))))
            ++at_;
        bool read = false;
        const double v = s_.mid(start, at_ - start).toDouble(&read);
        ok_ = ok_ && read;
        return v;
    }
    QString s_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// The two loads of the README against the default section.
std::vector<worksheet::sheet_load> readme_loads(char16_t sep = u'.') {
    // The loads are checked as numbers, so `sep` changes only the texts the sheet shows and not
    // the results. Both forces lie on points of the 30-step list, whose spacing is 7304.4 / 30 =
    // 243.48 kN: 10 steps make 2434.8 and 9 make 2191.32.
    calc::load_check check(calc::initial_texts, u'.');
    std::vector<worksheet::sheet_load> loads;
    const QString N1 = QStringLiteral("2434") + QChar(sep) + QStringLiteral("8"),
                  N2 = QStringLiteral("2191") + QChar(sep) + QStringLiteral("32");
    const QString M1 = QStringLiteral("1084") + QChar(sep) + QStringLiteral("936031");
    loads.push_back(
        {u"1", N1.toStdU16String(), M1.toStdU16String(), check.check(2434.8, 1084.936031)});
    loads.push_back({u"2", N2.toStdU16String(), u"1200", check.check(2191.32, 1200)});
    return loads;
}

// Returns the standard output alone, after waiting at most two minutes. A tool that does not start
// gives an empty string, so a search for an expected text fails in the test that asked for it.
QString run_tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Output without a "Pages:" line gives -1, which is no page count and so fails a comparison with
// the number expected.
int pages_of(const QString& pdf) {
    const QString info = run_tool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The numbers stay texts, as the sheet prints them, so that the comparison with the list covers
// each digit, the separator and the form of the exponent.
struct table_text_row {
    int step;
    QString N, M;
};

// The point table's rows as pdftotext -layout lays them out: a step and two numbers of the
// list's form, two groups to a line.
std::vector<table_text_row> table_rows_in(const QString& layout_text) {
    std::vector<table_text_row> rows;
    // A whole number counts as a step only when two numbers of the form 7.304400E+003 follow it:
    // one digit, a point or comma, six digits and a signed exponent of three digits. The match
    // ends at M's exponent, which leaves the blank before the second group of the line for the
    // next match.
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
    // Converts and formats the raw values of the calculation anew instead of taking texts from the
    // sheet, so the table is held against the arrays themselves.
    const auto n = [&](const arith::xf& v) {
        return qtext::to_qstring(text::format_exponent7(v, sep));
    };
    return {n(calc::kilonewtons(r.forces[std::size_t(i)])),
            n(calc::kilonewton_metres(r.moments[std::size_t(i)]))};
}

}  // namespace

// The tests share a pattern: calculate a section, fill a sheet source, write its PDF, then search
// what the poppler tools read from it. Expected figures are calculated again through calc or
// written out by hand. A slot ending in _data supplies the rows of the test it is named after, and
// that test runs once for each row.
class tst_report : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const worksheet::sheet_source& d, const QString& name) {
        // PMM_REPORT_OUT=folder keeps the reports there, to look at them.
        const QString keep = qEnvironmentVariable("PMM_REPORT_OUT");
        // The folder in the variable must exist, as opening a file does not create it. Rows of one
        // test share a file name and overwrite each other, so the report of the last row is the
        // one left to look at.
        const QString path = keep.isEmpty() ? dir.filePath(name) : keep + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        // The file is closed when f goes out of scope on return, so its contents are on disk
        // before a tool is started on the path.
        f.write(picture::report_pdf(d));
        return path;
    }

  private slots:
    void initTestCase() {
        // Skipping in initTestCase skips the whole class, including the tests that start no tool.
        // Looking for one tool is enough to tell whether the package with the other two is
        // installed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    void worked_example_is_a_summary_and_the_list() {
        section_run r;
        worksheet::sheet_source d = report_of(r, QStringLiteral("30"));
        d.loads = readme_loads();
        d.title = {u"Depot", u"C1", u"A.N.", u"B.M.", u"A", u""};
        const QString pdf = write(d, QStringLiteral("a.pdf"));
        QCOMPARE(pages_of(pdf), 3);  // the summary and diagram, formulas and loads, the table
        QVERIFY(run_tool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("A4")));
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // The figures can be checked by hand. N0 is 14.3 × 500 × 600 + 2 × 5024 × 300 = 7304400 N,
        // the ratio is 2 × 5024 / (500 × 600) = 3.349 %, and N at M_max is half of 14.3 × 500 ×
        // 600, or 2145 kN. The utilisation of load 2 is 1200 / 1120.416 = 1.071, which makes one
        // of two loads not ok.
        for (const char* expected :
             {// title block, the date of `made` standing in for an empty one
              "Depot", "C1", "A.N.", "B.M.", "2026-12-16",
              // inputs and their units
              "Inputs, as typed", "5024", "14.3", "mm\u00b2", "MPa",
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
              "page 3 of 3"}) {
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        }
        // The pattern for this output is anchored at the end of the line, on the columns emb, sub,
        // uni and the two numbers of the object ID, because the type column before them can hold
        // blanks itself.
        const QString fonts = run_tool(QStringLiteral("pdffonts"), {pdf});
        // Every font embedded: no line whose "emb" column says no.
        const QRegularExpression not_embedded(
            QStringLiteral("\\sno\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"),
            QRegularExpression::MultilineOption);
        // This comes first because the next check alone proves little: an empty output has no line
        // saying "no" either.
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(fonts));
        QVERIFY2(!fonts.contains(not_embedded), qPrintable(fonts));
    }

    void without_loads_the_load_section_says_so() {
        section_run r;
        const QString pdf = write(report_of(r, QStringLiteral("30")), QStringLiteral("c.pdf"));
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // The sheet source is left without loads here. The second check makes sure that the
        // sentence replaces the governing load's line instead of standing beside it.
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
        // Up to the limit of the table there is one row more than there are steps, since step 0
        // counts: 1 step gives 2 rows and 30 steps give 31.
        QTest::newRow("1 step") << QStringLiteral("1") << u'.' << 3 << 2;
        QTest::newRow("30 steps, decimal comma") << QStringLiteral("30") << u',' << 3 << 31;
        // 204 is 200 evenly spaced rows and the four steps on either side of N_b and of N at
        // M_max, none of which falls on an evenly spaced one here. The first and last steps are
        // marked too but are already among the 200.
        QTest::newRow("10^4 steps") << QStringLiteral("10000") << u'.' << 4 << 204;
        QTest::newRow("10^6 steps, decimal comma") << QStringLiteral("1000000") << u',' << 4 << 204;
    }
    void table_rows_are_the_lists_lines() {
        QFETCH(QString, steps);
        QFETCH(char16_t, sep);
        QFETCH(int, pages);
        QFETCH(int, rows);
        section_run r;
        worksheet::sheet_source d = report_of(r, steps, QStringLiteral("500"), sep);
        d.loads = readme_loads(sep);
        const QString pdf = write(d, QStringLiteral("table.pdf"));
        QCOMPARE(pages_of(pdf), pages);
        QVERIFY(pages <= 4);
        // -layout keeps a step and its two numbers on one line, which the pattern in table_rows_in
        // needs; in plain reading order the columns could come apart.
        const QString text = run_tool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // Read line by line, the two groups of a page come interleaved: in the list's order again.
        std::vector<table_text_row> seen = table_rows_in(text);
        std::sort(seen.begin(), seen.end(),
                  [](const table_text_row& a, const table_text_row& b) { return a.step < b.step; });
        // A failed QCOMPARE leaves the test, so with the sizes compared first the loop below can
        // index both lists by k.
        QCOMPARE(int(seen.size()), rows);
        // The control points belong to the section and not to the number of steps or the
        // separator, so those of the initial texts serve each row of this test.
        const calc::control_points cp =
            calc::find_control_points(*calc::load_check(calc::initial_texts, u'.').section_setup());
        const std::vector<table_row> expected = qt_point_table_rows(d, cp);
        QCOMPARE(seen.size(), expected.size());
        for (std::size_t k = 0; k < seen.size(); ++k) {
            QCOMPARE(seen[k].step, expected[k].step);
            // The step read from the sheet picks the point in the list, so a row with the right
            // step but the numbers of a neighbour fails here.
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
        // A table holding every point need not send the reader elsewhere, so the sentence is
        // looked for only in thinned lists. \s+ allows for the wide gaps and line breaks that
        // -layout puts between words.
        if (r.step_count > 210)
            QVERIFY(text.contains(
                QRegularExpression(QStringLiteral("The\\s+CSV\\s+file\\s+holds\\s+every\\s+one"))));
    }

    // The selection: every row up to 210, else 200 evenly spaced ones and the marked ones, the
    // steps next to N_b and N_max among them.
    void point_table_rows_keep_the_control_points() {
        section_run r;
        const worksheet::sheet_source d = report_of(r, QStringLiteral("30"));
        const calc::control_points cp =
            calc::find_control_points(*calc::load_check(calc::initial_texts, u'.').section_setup());
        const std::vector<table_row> rows = qt_point_table_rows(d, cp);
        QCOMPARE(rows.size(), std::size_t(31));
        // With 30 steps a step is 243.48 kN. N at M_max, 2145 kN, lies between step 8 (1947.84)
        // and step 9 (2191.32), and N_b, 2221.8625 kN, between step 9 and step 10 (2434.8). Step 9
        // is next to both and carries two marks in one text.
        QCOMPARE(rows[0].mark, QStringLiteral("N = 0"));
        QCOMPARE(rows[8].mark, QStringLiteral("< N at M_max"));
        QCOMPARE(rows[9].mark, QStringLiteral("< N_b, > N at M_max"));
        QCOMPARE(rows[10].mark, QStringLiteral("> N_b"));
        QCOMPARE(rows[30].mark, QStringLiteral("N0"));
        QCOMPARE(rows[11].mark, QString());

        section_run big;
        const worksheet::sheet_source b = report_of(big, QStringLiteral("10000"));
        const std::vector<table_row> many = qt_point_table_rows(b, cp);
        // The size is checked as a range because a marked step that is also an evenly spaced one
        // is listed once, so the number of extra rows depends on the section and the steps.
        QVERIFY(many.size() >= worksheet::table_rows && many.size() <= worksheet::table_rows + 8);
        // The mark must be equal as a whole, not just contained: with steps this fine, N_b and N
        // at M_max no longer share a neighbour, and each row carries a single mark.
        const auto has = [&](std::int32_t step, const char* mark) {
            return std::any_of(many.begin(), many.end(), [&](const table_row& t) {
                return t.step == step && t.mark == QLatin1String(mark);
            });
        };
        // N_i = i 730.44 kN: N_b 2221.8625 kN lies between steps 3041 and 3042, N_max 2145 kN
        // between 2936 and 2937.
        QVERIFY(has(0, "N = 0"));
        QVERIFY(has(3041, "< N_b"));
        QVERIFY(has(3042, "> N_b"));
        QVERIFY(has(2936, "< N at M_max"));
        QVERIFY(has(2937, "> N at M_max"));
        QVERIFY(has(10000, "N0"));
        // Evenly spaced: positions k 10000 / 199 of the 10001 rows, rounded half up, k = 0 .. 199.
        for (const std::int32_t step : {50, 101, 5025, 9950}) {
            // For k = 1 the position is 50.25 and gives 50; k = 2 gives 100.503 and so 101, which
            // cutting off the fraction would make 100. k = 100 gives 5025.13 and so 5025, and k =
            // 198 gives 9949.75 and so 9950.
            QVERIFY2(std::any_of(many.begin(), many.end(),
                                 [&](const table_row& t) { return t.step == step; }),
                     qPrintable(QString::number(step)));
        }
    }

    // Long texts are cut with their length stated, and nothing leaves the page's text area.
    void long_texts_are_shortened_with_their_length() {
        section_run r;
        // 197 zeros and "500" make 200 characters that still read as 500, so the section and its
        // results stay those of the default while the text is too long to show.
        const QString B200 = QString(197, QLatin1Char('0')) + QStringLiteral("500");
        worksheet::sheet_source d = report_of(r, QStringLiteral("30"), B200);
        d.title.project = std::u16string(1000000, u'P');
        // The phrase has 22 characters with its final blank, and ten of them make the 220 expected
        // below.
        d.title.member =
            QString(QStringLiteral("Very long member name ")).repeated(10).toStdU16String();
        d.loads = readme_loads();
        d.loads[1].name = std::u16string(200, u'L');
        const QString pdf = write(d, QStringLiteral("long.pdf"));
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const char* expected :
             {"(200 characters)", "(1000000 characters)", "(220 characters)", "(200 chars)"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // Every word inside the margins (42 points left and right), on the page.
        const QString boxes = run_tool(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        // -bbox gives each word its box in points, measured from the top left corner of the page,
        // so yMax is the word's lower edge.
        const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                           "yMax=\"([0-9.]+)\">"));
        int words = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
            const QRegularExpressionMatch m = it.next();
            // An A4 page is 595 by 842 points, so margins of 42 leave 42 to 553 across. The limits
            // 41 and 554 allow one point for rounding and for glyphs that reach slightly past
            // their place.
            QVERIFY2(m.captured(1).toDouble() >= 41 && m.captured(3).toDouble() <= 554 &&
                         m.captured(4).toDouble() <= 842,
                     qPrintable(m.captured(0)));
        }
        // Without words the loop above would have nothing to check and would pass; this makes sure
        // that the boxes were really read.
        QVERIFY(words > 300);
    }

    void drawing_failures_pass_on() {
        section_run r;
        worksheet::sheet_source d = report_of(r, QStringLiteral("30"));
        // 31 equal moments match the points of 30 steps but span no range, and a scale over that
        // range divides by zero. The error must come out of report_pdf rather than end in a PDF
        // with a broken diagram.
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

    // Every figure as its formula with the values substituted: the values give the figure, and
    // the figure is the one the calculation holds and the results list.
    void formulas_reproduce_the_results_data() {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("loads");  // "N;M"
        QTest::addColumn<QString>("branch");     // of the governing load's M_u
        const QStringList defaults = {"500", "600", "35", "5024", "14.3", "300", "30"};
        // Load 2 governs, with a utilisation of 1.071 against 1.000, and its 2191.32 kN lies just
        // under N_b = 2221.8625 kN, which selects the lower branch.
        QTest::newRow("README loads")
            << defaults << QStringList{"2434.8;1084.936031", "2191.32;1200"} << "N up to N_b";
        QTest::newRow("a load above N_b") << defaults << QStringList{"5000;500"} << "N above N_b";
        // The bars are 160 from the edge of a section 300 deep, past its middle at 150. The
        // effective depth is 140, so N_b is 14.3 × 500 × 0.55 × 140 = 550.55 kN and the load of
        // 1000 kN is on the upper branch.
        QTest::newRow("bars beyond mid-depth")
            << QStringList{"500", "300", "160", "5024", "14.3", "300", "30"}
            << QStringList{"1000;10"} << "N above N_b";
        QTest::newRow("Fy 435, 3 steps")
            << QStringList{"400", "700", "40", "3000", "19.1", "435", "3"}
            << QStringList{"100;10", "6000;50"} << "N above N_b";
    }
    void formulas_reproduce_the_results() {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, loads);
        QFETCH(QString, branch);
        section_run r;
        std::array<QString, 7> texts;
        for (std::size_t k = 0; k < 7; ++k)
            texts[k] = inputs[qsizetype(k)];
        worksheet::sheet_source d = report_of_texts(r, texts);
        QList<std::pair<QString, QString>> pairs;
        for (const QString& l : loads)
            pairs.append({l.section(QLatin1Char(';'), 0, 0), l.section(QLatin1Char(';'), 1, 1)});
        d.loads = loads_of(d, pairs);
        const std::vector<formula_line> lines = qt_sheet_formulas(d);
        std::map<QString, formula_line> by_name;
        for (const formula_line& f : lines) {
            // Each line is calculated again from its printed values alone, so a wrong or badly
            // rounded number in the text shows up even when the figure beside it is right.
            expression e(f.values);
            const long double v = e.value();
            QVERIFY2(e.ok(), qPrintable(f.name + QStringLiteral(": ") + f.values));
            // The allowance is relative, for the rounding of the printed values: for N0 = 7304400
            // N it is about 0.007 N. The small constant keeps it above zero for a figure that is
            // itself zero.
            const long double tolerance =
                1e-9L * std::fabs(static_cast<long double>(f.value)) + 1e-12L;
            QVERIFY2(std::fabs(v - f.value) <= tolerance,
                     qPrintable(QStringLiteral("%1: %2 gives %3, not %4")
                                    .arg(f.name, f.values)
                                    .arg(double(v), 0, 'g', 17)
                                    .arg(f.value, 0, 'g', 17)));
            by_name[f.name] = f;
        }
        // The section is set up again from the texts, apart from the sheet, so the figures below
        // come from the calculation and not from the formulas being tested.
        const calc::setup su =
            *calc::load_check(
                 calc::input_texts{qtext::utf16_of(texts[0]), qtext::utf16_of(texts[1]),
                                   qtext::utf16_of(texts[2]), qtext::utf16_of(texts[3]),
                                   qtext::utf16_of(texts[4]), qtext::utf16_of(texts[5]),
                                   qtext::utf16_of(texts[6])},
                 u'.')
                 .section_setup();
        const calc::control_points cp = calc::find_control_points(su);
        const auto kN = [](double N) {
            return qtext::to_qstring(text::format_exponent7(calc::kilonewtons(N), u'.')) +
                   QStringLiteral(" kN");
        };
        const auto kNm = [](double M) {
            return qtext::to_qstring(text::format_exponent7(calc::kilonewton_metres(M), u'.')) +
                   QStringLiteral(" kN\u00b7m");
        };
        const std::pair<const char*, std::pair<double, QString>> figures[] = {
            {"N0", {cp.N0, kN(cp.N0)}},
            {"N_b", {cp.N_b, kN(cp.N_b)}},
            {"M0", {*cp.M0, kNm(*cp.M0)}},
            {"M_b", {*cp.M_b, kNm(*cp.M_b)}},
            {"M at N0", {*cp.M_N0, kNm(*cp.M_N0)}},
            {"N at M_max", {*cp.N_max, kN(*cp.N_max)}},
            {"M_max", {*cp.M_max, kNm(*cp.M_max)}}};
        const QString pdf = write(d, QStringLiteral("formulas.pdf"));
        // simplified() turns line breaks and runs of blanks into single blanks, so an expected
        // text is found even where the sheet wraps it.
        const QString sheet =
            run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
        for (const auto& [name, figure] : figures) {
            const auto f = by_name.find(QString::fromLatin1(name));
            QVERIFY2(f != by_name.end(), name);
            // QCOMPARE allows doubles a tiny relative difference, so a formula may add its terms
            // in another order. The shown text after it must match exactly.
            QCOMPARE(f->second.value, figure.first);
            QCOMPARE(f->second.shown, figure.second);
            // Only the number before the first blank is looked for in the PDF, so the check does
            // not depend on how the unit is set or extracted.
            QVERIFY2(sheet.contains(f->second.shown.section(QLatin1Char(' '), 0, 0)), name);
        }
        // The first six texts decide, because the step count has no part in N0. For these, 4290000
        // from the concrete and 3014400 from the bars add up to 7304400.
        if (QStringList(texts.begin(), texts.end()).mid(0, 6) ==
            QStringList{"500", "600", "35", "5024", "14.3", "300"}) {
            // The header's example (picture/report.h).
            const formula_line& N0 = by_name[QStringLiteral("N0")];
            QCOMPARE(N0.symbols, QStringLiteral("alpha1 fcu B H + 2 As Fy"));
            QCOMPARE(N0.values, QStringLiteral("1 × 14.3 × 500 × 600 + 2 × 5024 × 300"));
            QCOMPARE(N0.value, 7304400.0);
            QCOMPARE(N0.shown, QStringLiteral("7.304400E+003 kN"));
        }
        // The governing load's M_u, by its branch.
        std::vector<calc::load_result> results;
        for (const worksheet::sheet_load& l : d.loads)
            results.push_back(l.result);
        // The index counts from 0 and the names on the sheet from 1, hence g + 1 below: index 1 is
        // "M_u at load 2". The rows of this test each have a load that can be checked, so there is
        // a governing one to take.
        const std::size_t g = *calc::governing_load(results);
        const auto mu = by_name.find(QStringLiteral("M_u at load %1").arg(g + 1));
        QVERIFY(mu != by_name.end());
        QCOMPARE(mu->second.value, *d.loads[g].result.M_u);
        QVERIFY2(mu->second.symbols.contains(branch), qPrintable(mu->second.symbols));
        QVERIFY(by_name.count(QStringLiteral("x at load %1").arg(g + 1)) == 1);
        const auto terms = by_name.find(QStringLiteral("M_u at load %1, term by term").arg(g + 1));
        QVERIFY(terms != by_name.end());
        // Two plus signs join three terms. A negative term has to keep its own sign after the
        // plus, as the line is also evaluated by the loop above.
        QCOMPARE(terms->second.values.count(QStringLiteral(" + ")), 2);
    }

    // The summary box stands at the top of page 1 whatever the number of loads; beyond 200 the
    // table lists the loads that are not ok and the governing one, and says where every load is.
    void summary_is_on_page_one_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("1 load") << 1;
        QTest::newRow("8 loads") << 8;
        QTest::newRow("300 loads") << 300;
        QTest::newRow("10^5 loads") << 100000;
    }
    void summary_is_on_page_one() {
        QFETCH(int, count);
        section_run r;
        worksheet::sheet_source d = report_of(r, QStringLiteral("30"));
        QList<std::pair<QString, QString>> texts;
        // The remainders spread N over -500 to 8499 kN and M over 0 to 1299 kN·m, which takes in
        // tension, loads beyond N0 = 7304.4 and moments beyond M_max. Load 0 is -500 and 0, load 1
        // is 7419 and 729. The products need 64 bits: 99999 × 104729 is about 1.05 × 10^10.
        for (int i = 0; i < count; ++i)
            texts.append({QString::number((qint64(i) * 7919) % 9000 - 500),
                          QString::number((qint64(i) * 104729) % 1300)});
        d.loads = loads_of(d, texts);
        const QString pdf = write(d, QStringLiteral("many.pdf"));
        QVERIFY(pages_of(pdf) <= 10);
        const QString first =
            run_tool(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                      QStringLiteral("1"), pdf, QStringLiteral("-")})
                .simplified();
        // The single load of the first row is in tension and leaves no governing one; the line is
        // expected all the same, as the box keeps its form.
        for (const QString& expected :
             {QStringLiteral("Summary"), QStringLiteral("Governing load: "),
              QStringLiteral("Loads: %1 (").arg(count), QStringLiteral("Overall verdict: "),
              QStringLiteral("Warnings: ")})
            QVERIFY2(first.contains(expected), qPrintable(expected));
        const std::vector<std::size_t> rows = worksheet::sheet_load_rows(d);
        // The limit holds however many loads are not ok, and with 10^5 loads thousands of them
        // are. The one extra place is for the governing load.
        QVERIFY(rows.size() <= worksheet::max_all_loads + 1);
        std::vector<calc::load_result> results;
        for (const worksheet::sheet_load& l : d.loads)
            results.push_back(l.result);
        const std::optional<std::size_t> g = calc::governing_load(results);
        // Without a checked load there is nothing to list; otherwise the governing load must be
        // among the rows, even if the others fill the table.
        QVERIFY(!g || std::find(rows.begin(), rows.end(), *g) != rows.end());
        if (count > 200) {
            const QString all =
                run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
            QVERIFY(all.contains(QStringLiteral("the csv and json outputs")));
            // An ok load may appear in the shortened table only as the governing one. An empty g
            // is equal to no index, so in that case each listed load has to be not ok.
            for (const std::size_t i : rows)
                QVERIFY(!d.loads[i].result.ok() || g == i);
        } else {
            QCOMPARE(rows.size(), std::size_t(count));
        }
    }

    // The governing load is the worst checked one; the counts name each kind; the overall
    // verdict is ok only when every load is checked and ok.
    void governing_load_and_counts_data() {
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QString>("governing");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("overall");
        // However small the tension is, the load is not checked and so cannot govern. With no load
        // found to fail, the verdict is "not verified" rather than "not ok".
        QTest::newRow("tension only") << QStringList{"-0.001;0"} << "Governing load: none"
                                      << "1 not checked: tension"
                                      << "not verified";
        // Only the second load is checked, so it governs although the tension load comes first. A
        // load that fails outweighs one left unchecked in the verdict.
        QTest::newRow("tension and exceedance")
            << QStringList{"-100;10", "2191.32;1200"} << "Governing load: 2: N 2191.32 kN"
            << "1 exceeds M_u, 1 not checked: tension"
            << "not ok";
        // 8000 kN is more than N0 = 7304.4 kN, so no moment can be carried there. That ranks worse
        // than a utilisation of 1.071, even with a moment of only 5.
        QTest::newRow("exceeds N0 and exceedance")
            << QStringList{"2191.32;1200", "8000;5"} << "Governing load: 2: N 8000 kN"
            << "1 exceeds M_u, 1 exceeds N0"
            << "not ok";
        QTest::newRow("all ok") << QStringList{"500;300", "2434.8;1084.936031"}
                                << "Governing load: 2: N 2434.8 kN"
                                << "2 ok"
                                << "ok";
        // A load that cannot be read keeps its place: the good one is still number 2, and the
        // verdict is held back because one load was not checked.
        QTest::newRow("unreadable texts")
            << QStringList{"abc;10", "500;300"} << "Governing load: 2: N 500 kN"
            << "1 ok, 1 not checked: failed"
            << "not verified";
    }
    void governing_load_and_counts() {
        QFETCH(QStringList, loads);
        QFETCH(QString, governing);
        QFETCH(QString, counts);
        QFETCH(QString, overall);
        section_run r;
        worksheet::sheet_source d = report_of(r, QStringLiteral("30"));
        QList<std::pair<QString, QString>> texts;
        for (const QString& l : loads)
            texts.append({l.section(QLatin1Char(';'), 0, 0), l.section(QLatin1Char(';'), 1, 1)});
        d.loads = loads_of(d, texts);
        const QString pdf = write(d, QStringLiteral("governing.pdf"));
        const QString first =
            run_tool(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                      QStringLiteral("1"), pdf, QStringLiteral("-")})
                .simplified();
        QVERIFY2(first.contains(governing), qPrintable(first));
        // The closing bracket and full stop are part of the text looked for, so a further kind of
        // count after the expected ones would fail the test.
        QVERIFY2(first.contains(QStringLiteral("Loads: %1 (%2).").arg(loads.size()).arg(counts)),
                 qPrintable(first));
        QVERIFY2(first.contains(QStringLiteral("Overall verdict: %1.").arg(overall)),
                 qPrintable(first));
    }

    // Texts in another form show the value read; long names wrap instead of being cut; the
    // point table's marks are whole; the title block heads every page.
    void texts_are_shown_whole_and_as_read() {
        section_run r;
        // 5E2 reads as 500 and the hexadecimal 0x1E as 30, so this is the default section with 30
        // steps in other writing. The sheet has to show both the text and the value read.
        worksheet::sheet_source d =
            report_of_texts(r, {QStringLiteral("5E2"), QStringLiteral("600"), QStringLiteral("35"),
                                QStringLiteral("5024"), QStringLiteral("14.3"),
                                QStringLiteral("300"), QStringLiteral("0x1E")});
        // Two loads that read well in exponent form, one that is no number and one beyond the
        // range of numbers. The last two must appear with their reason and not keep the sheet from
        // being made.
        d.loads = loads_of(d, {{QStringLiteral("2.4348e3"), QStringLiteral("1084.936031")},
                               {QStringLiteral("5E2"), QStringLiteral("3E2")},
                               {QStringLiteral("abc"), QStringLiteral("10")},
                               {QStringLiteral("100"), QStringLiteral("1e99999")}});
        d.loads[0].name = u"Wind from the north, snow on the roof, crane at rest";
        d.title.member =
            u"Column C1 at grid line B/4, ground floor to first floor, north elevation";
        d.title.project = u"Depot";
        d.title.revision = u"B";
        const QString pdf = write(d, QStringLiteral("texts.pdf"));
        const QString sheet =
            run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
        for (const char* expected :
             {"5E2 = 500", "0x1E = 30", "2.4348e3 = 2434.8", "3E2 = 300", "north elevation",
              "crane at rest", "< N_b, > N at M_max", "Project: Depot Member: Column C1",
              "Revision: B", "N at M_max, its axial force", "N: 'abc' is not a number",
              "M: 1e99999 is too large"})
            QVERIFY2(sheet.contains(QString::fromUtf8(expected)), expected);
        // Both wordings of the cut notice must be absent, which shows that the long name and
        // member were wrapped. The last check keeps the name of the exception class out of the
        // reason given to the reader.
        QVERIFY(!sheet.contains(QStringLiteral("characters)")));
        QVERIFY(!sheet.contains(QStringLiteral("chars)")));
        QVERIFY(!sheet.contains(QStringLiteral("EConvertError")));
    }

    // The line heading every page after the first keeps each field, each cut on its own with
    // its own length.
    void page_header_keeps_every_field_data() {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QStringList>("expected");
        const QString depot = QStringLiteral("Depot ").repeated(60).trimmed();  // 359 characters
        QTest::newRow("long project")
            << depot << QStringLiteral("C1") << QStringLiteral("A")
            << QStringList{"Project: Depot Depot", "(359 characters) Member: C1 Revision: A"};
        QTest::newRow("long member")
            << QStringLiteral("Depot") << QStringLiteral("Column ").repeated(40).trimmed()
            << QStringLiteral("B")
            << QStringList{"Project: Depot Member: Column Column", "(279 characters) Revision: B"};
        // With three long fields the room for each is small, so the lengths are matched only up to
        // "ch", which fits "chars" as well as "characters".
        QTest::newRow("every field long")
            << depot << QStringLiteral("m").repeated(400) << QStringLiteral("r").repeated(120)
            << QStringList{"Project: Depot", "(359 ch",       "Member: mmm",
                           "(400 ch",        "Revision: rrr", "(120 ch"};
        // An empty revision is shown as a dash, so the field keeps its place in the line.
        QTest::newRow("short fields whole")
            << QStringLiteral("Depot") << QStringLiteral("C1") << QString()
            << QStringList{"Project: Depot Member: C1 Revision: -"};
    }
    void page_header_keeps_every_field() {
        QFETCH(QString, project);
        QFETCH(QString, member);
        QFETCH(QString, revision);
        QFETCH(QStringList, expected);
        section_run r;
        worksheet::sheet_source d = report_of(r, QStringLiteral("30"));
        d.loads = readme_loads();
        d.title.project = project.toStdU16String();
        d.title.member = member.toStdU16String();
        d.title.revision = revision.toStdU16String();
        const QString pdf = write(d, QStringLiteral("header.pdf"));
        // Page 2 is the first to carry this line. The header is taken as the first line of its
        // text, so nothing may be drawn above it.
        const QString page2 =
            run_tool(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                      QStringLiteral("2"), pdf, QStringLiteral("-")});
        const QString header = page2.section(QLatin1Char('\n'), 0, 0).simplified();
        for (const QString& e : expected)
            QVERIFY2(header.contains(e), qPrintable(e + QStringLiteral(" in ") + header));
    }

    // A name wrapped inside itself (no blank in it) is never broken inside a number.
    void numbers_are_never_wrapped_inside() {
        section_run r;
        worksheet::sheet_source d = report_of(r, QStringLiteral("30"));
        QList<std::pair<QString, QString>> texts;
        constexpr int names = 16;  // the number at every place of the name's lines
        for (int k = 0; k < names; ++k)
            texts.append({QStringLiteral("500"), QStringLiteral("300")});
        d.loads = loads_of(d, texts);
        // Each name puts one more character before the number, so the number moves along the line
        // by one place at a time and meets the line's end at each of its digits. There is no blank
        // in the name, so the break has to fall inside it.
        for (int k = 0; k < names; ++k)
            d.loads[std::size_t(k)].name = (QString(k, QChar(0x67F1)) +
                                            QStringLiteral("4711.0815") + QString(2, QChar(0x67F1)))
                                               .toStdU16String();
        QString checked;
        for (int k = 20; k < 30; ++k)  // and of the title block's lines
            checked += QString(k, QChar(0x67F1)) + QStringLiteral("4711.0815 ");
        d.title.checked_by = checked.toStdU16String();
        const QString pdf = write(d, QStringLiteral("numbers.pdf"));
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.count(QStringLiteral("4711.0815")) >= names);
        // A number broken after its first four digits leaves a "4711" without the rest and this
        // count grows; one broken before that leaves a lone "0815" and the next count grows. With
        // both equal to the count of whole numbers, none was broken.
        QCOMPARE(text.count(QStringLiteral("4711")), text.count(QStringLiteral("4711.0815")));
        QCOMPARE(text.count(QStringLiteral("0815")), text.count(QStringLiteral("4711.0815")));
    }

    // A cut text shows its "..." at the end it is read to, and its length after it, whichever
    // way it reads; as the sheet's painter lays it out (left to right, or by its text).
    void cut_text_ends_where_it_is_read_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("Arabic") << QStringLiteral("\u0639\u0645\u0648\u062f ") << true;
        QTest::newRow("Hebrew") << QStringLiteral("\u05e2\u05de\u05d5\u05d3 ") << true;
        QTest::newRow("Latin") << QStringLiteral("Column ") << false;
    }
    void cut_text_ends_where_it_is_read() {
        QFETCH(QString, word);
        QFETCH(bool, rtl);
        const QString given = word.repeated(40);
        const QString shown = picture::sheet_fitted(given, 200);
        // These are positions in reading order, which is the same for both directions of writing:
        // the text, the ellipsis, then the length in brackets. Where they land on the line is
        // tested below.
        const qsizetype dots = shown.indexOf(QChar(0x2026)), open = shown.indexOf(u'(');
        QVERIFY(dots > 0 && open > dots);
        // The length stated is that of the text given, not of what is left: 40 times 5 characters
        // is 200 for the Arabic and Hebrew words, and 40 times 7 is 280 for the Latin one.
        QVERIFY2(shown.endsWith(QStringLiteral("(%1 characters)").arg(given.size())),
                 qPrintable(shown));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(8.5);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto}) {
            QTextLayout layout(shown, font);
            QTextOption option;
            option.setTextDirection(direction);
            layout.setTextOption(option);
            // The whole text goes on a single line, so the parts can be compared by their left and
            // right edges alone.
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            // Gives the area on the line taken up by a range of characters. The range is in
            // reading order, while the glyph runs carry the places where they are drawn. The empty
            // rectangle at the start adds nothing to the union.
            const auto box = [&](qsizetype from, qsizetype length) {
                QRectF r;
                for (const QGlyphRun& g : layout.glyphRuns(int(from), int(length)))
                    r = r.united(g.boundingRect());
                return r;
            };
            // The text's box starts at its first letter and not at index 0, so that anything set
            // before the word does not count as part of it.
            const qsizetype first = shown.indexOf(word.at(0));
            const QRectF text = box(first, dots - first), ellipsis = box(dots, 1),
                         length = box(open, shown.size() - open);
            const QByteArray where = QByteArray::number(direction);
            // Read right to left, the text ends at its left; the length follows on the right.
            if (rtl)
                QVERIFY2(ellipsis.right() <= text.left() + 0.5, where);
            else
                QVERIFY2(ellipsis.left() >= text.right() - 0.5, where);
            // The length has to stand to the right of both the text and the ellipsis in either
            // direction; half a point allows for glyph boxes that touch or overlap slightly.
            QVERIFY2(length.left() >= std::max(text.right(), ellipsis.right()) - 0.5, where);
        }
    }

    // The section's warnings stand in the summary box on page 1; the default section has none.
    void warnings_are_in_the_summary_data() {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("default section")
            << QStringList{"500", "600", "35", "5024", "14.3", "300", "30"} << QStringList{};
        // The bars then come to 2 × 200000 / (500 × 600) = 133 % of the section, against 3.349 %
        // for the default.
        QTest::newRow("As 200000") << QStringList{"500", "600", "35", "200000", "14.3", "300", "30"}
                                   << QStringList{"rebar_ratio"};
        // 160 is past the middle of the 300 deep section, at 150.
        QTest::newRow("bars beyond mid-depth")
            << QStringList{"500", "300", "160", "5024", "14.3", "300", "30"}
            << QStringList{"as1_beyond_mid_depth"};
        QTest::newRow("Fy 435") << QStringList{"500", "600", "35", "5024", "14.3", "435", "30"}
                                << QStringList{"xi_b"};
    }
    void warnings_are_in_the_summary() {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, codes);
        section_run r;
        std::array<QString, 7> texts;
        for (std::size_t k = 0; k < 7; ++k)
            texts[k] = inputs[qsizetype(k)];
        const worksheet::sheet_source d = report_of_texts(r, texts);
        calc::input_texts section;
        for (std::size_t k = 0; k < 7; ++k)
            section.*calc::inputs[k].text = qtext::utf16_of(texts[k]);
        const std::vector<calc::warning> warnings =
            calc::section_warnings(*calc::load_check(section, u'.').section_setup(), u'.');
        QStringList seen;
        for (const calc::warning& w : warnings)
            seen << QString::fromStdString(w.code);
        // The codes are compared as a list, so their order and number count as well as their
        // names. This fixes what the warnings are before the PDF is searched for them.
        QCOMPARE(seen, codes);
        const QString pdf = write(d, QStringLiteral("warnings.pdf"));
        const QString first =
            run_tool(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                      QStringLiteral("1"), pdf, QStringLiteral("-")})
                .simplified();
        if (warnings.empty())
            QVERIFY(first.contains(QStringLiteral("Warnings: none.")));
        else
            QVERIFY(first.contains(QStringLiteral("Warnings: %1.").arg(warnings.size())));
        // Both sides are reduced to single blanks, so a warning wrapped over several lines of the
        // box is still found whole.
        for (const calc::warning& w : warnings)
            QVERIFY2(first.contains(QString::fromStdString(w.text).simplified()), w.text.c_str());
    }
};

// The class with Q_OBJECT is declared in a .cpp and not in a header, so moc's output has to be
// included below, after the class, for its slots to be found and the program to link.
PMM_OFFSCREEN_TEST_MAIN(tst_report)

#include "tst_report.moc"
