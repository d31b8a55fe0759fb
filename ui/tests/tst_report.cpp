// The calculation report (ui/report.h): the PDF's pages and the text a reader extracts from it
// (pdftotext and pdfinfo, from poppler-utils).
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "picture/report.h"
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

picture::report_data report_of(section_run& r, const QString& steps) {
    calc::input_texts texts = calc::initial_texts;
    const std::u16string steps_text = steps.toStdU16String();
    texts.steps = steps_text;
    ratio_sink sink(r.ratio);
    r.out = calc::run_calculation(texts, u'.', {r.forces, r.moments, r.step_count}, sink);
    picture::report_data d;
    d.inputs = {QStringLiteral("500"),
                QStringLiteral("600"),
                QStringLiteral("35"),
                QStringLiteral("5024"),
                QStringLiteral("14.3"),
                QStringLiteral("300"),
                steps};
    d.rebar_ratio = r.ratio;
    d.capacities = *r.out.capacities;
    d.axial_forces = r.forces.values();
    d.moments = r.moments.values();
    d.step_count = r.step_count;
    d.version = QStringLiteral("1.0.0.0");
    d.made = QDateTime(QDate(2026, 12, 16), QTime(9, 30));
    return d;
}

QString run_tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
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

    void worked_example_is_one_page_with_the_list() {
        section_run r;
        const QString pdf = write(report_of(r, QStringLiteral("30")), QStringLiteral("a.pdf"));
        const QString info = run_tool(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("A4")));
        const QString text = run_tool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (const char* expected :
             {"3.349", "0.000000E+000,7.988160E+002", "2.434800E+002,8.677144E+002",
              "7.304400E+003,9.530441E-001", "Section B(mm)", "\"14.3\"", "7.304400E+003",
              "2.221863E+003", "pmmcurve 1.0.0.0", "2026-12-16", "Moment", "Axial"}) {
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        }
        const QString fonts = run_tool(QStringLiteral("pdffonts"), {pdf});
        // Every font embedded: no line whose "emb" column says no.
        const QRegularExpression not_embedded(
            QStringLiteral("\\sno\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"),
            QRegularExpression::MultilineOption);
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(fonts));
        QVERIFY2(!fonts.contains(not_embedded), qPrintable(fonts));
    }

    void long_lists_keep_the_ends_and_say_what_was_left_out() {
        section_run r;
        const QString pdf = write(report_of(r, QStringLiteral("10000")), QStringLiteral("b.pdf"));
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("6001 points left out")));
        QVERIFY(text.contains(QStringLiteral("7.304400E+003,9.530441E-001")));  // the last
        QVERIFY(text.contains(QStringLiteral("0.000000E+000,7.988160E+002")));  // the first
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
