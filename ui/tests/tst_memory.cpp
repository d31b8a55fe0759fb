// The window under memory pressure: an allocation failure anywhere ends in the "Out of memory"
// box, never in the end of the process, and what was on screen stays.
//
// The scenarios with a real address-space limit run in a child process (this executable again,
// with --child NAME), which sets the limit itself once it has what it needs, and answers with
// its exit code and a line on stdout. They need the real allocator: under AddressSanitizer,
// whose shadow memory does not fit any such limit, they are skipped.
#include <sys/resource.h>
#include <unistd.h>

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "calc/growable_array.h"
#include "calc/memory.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "window_test_support.h"

using ui_test::box_seen;
using ui_test::run_expecting_box;

namespace {

std::uint64_t address_space_in_use() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * std::uint64_t(sysconf(_SC_PAGESIZE));
}

// Caps the address space at what is in use now plus `room` bytes.
bool cap_address_space(std::uint64_t room) {
    const rlimit limit{address_space_in_use() + room, RLIM_INFINITY};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

void lift_the_cap() {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}

void click(TForm1& form) {
    QTest::mouseClick(form.Button1, Qt::LeftButton);
}

// A widget that runs out of memory in the middle of handling a key.
class failing_widget : public QLineEdit {
  protected:
    void keyPressEvent(QKeyEvent*) override { throw std::bad_alloc(); }
};

// --- the child's scenarios: each returns the line it prints; "ok" when all held ---

std::string child_copy_of_a_long_list() {
    TForm1 form;
    form.show();
    form.Edit8->setText(QStringLiteral("1000000"));
    click(form);
    if (form.Memo1->line_count() != 1000001)
        return "the calculation did not list 10^6 + 1 lines";
    // The copy's text alone is 54 MB: more than the room left, which still has space for the
    // threads Qt starts (8 MB of stack each).
    if (!cap_address_space(40u << 20))
        return "cannot set the limit";
    form.Memo1->setFocus();
    const box_seen seen = run_expecting_box([&] {
        QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    });
    lift_the_cap();
    if (!seen.shown || seen.text != QStringLiteral("Out of memory."))
        return "no Out of memory box: '" + seen.text.toStdString() + "'";
    if (form.Memo1->line_count() != 1000001 ||
        form.Memo1->line(1000000) != std::u16string_view(u"7.304400E+003,9.530441E-001")) {
        return "the list changed";
    }
    return "ok";
}

// The pre-check refuses what the process cannot have under its limit, before the store moves.
std::string child_calculation_refused_before_the_store() {
    TForm1 form;
    click(form);
    if (!cap_address_space(64u << 20))
        return "cannot set the limit";
    if (calc::available_memory() > (64u << 20))
        return "the available memory ignores what is in use";
    form.Edit8->setText(QStringLiteral("2000000"));  // 176 MB
    const box_seen seen = run_expecting_box([&] { click(form); });
    lift_the_cap();
    if (!seen.shown || seen.text != QStringLiteral("Out of memory."))
        return "no Out of memory box";
    if (axial_forces.size() != 31 || step_count != 2000000 || !form.Memo1->text().empty())
        return "the store moved or the list was not emptied";
    form.Edit8->setText(QStringLiteral("30"));
    click(form);
    return form.Memo1->line_count() == 31 ? "ok" : "the next calculation failed";
}

// With the pre-check passed (a probe that promises plenty), the list's text cannot be had.
std::string child_list_text_that_cannot_be_had() {
    TForm1 form;
    click(form);
    calc::set_memory_probe([] { return std::uint64_t(1) << 40; });
    if (!cap_address_space(64u << 20))
        return "cannot set the limit";
    form.Edit8->setText(QStringLiteral("4000000"));  // 256 MB of list text alone
    const box_seen seen = run_expecting_box([&] { click(form); });
    lift_the_cap();
    calc::set_memory_probe({});
    if (!seen.shown || seen.text != QStringLiteral("Out of memory."))
        return "no Out of memory box: '" + seen.text.toStdString() + "'";
    if (!form.Memo1->text().empty() || form.Memo1->line_count() != 1)
        return "the list is not empty";
    if (form.Edit9->text() != QStringLiteral("3.349"))
        return "the ratio box is wrong";
    form.Edit8->setText(QStringLiteral("30"));
    click(form);
    return form.Memo1->line_count() == 31 ? "ok" : "the next calculation failed";
}

int run_child(const char* name) {
    std::string result = "no such scenario";
    if (std::strcmp(name, "copy") == 0)
        result = child_copy_of_a_long_list();
    else if (std::strcmp(name, "precheck") == 0)
        result = child_calculation_refused_before_the_store();
    else if (std::strcmp(name, "list_text") == 0)
        result = child_list_text_that_cannot_be_had();
    std::printf("%s\n", result.c_str());
    return result == "ok" ? 0 : 1;
}

}  // namespace

class tst_memory : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { ui_test::quiet_offscreen_notes(); }

    void an_allocation_failure_in_any_event_ends_in_the_box() {
        failing_widget w;
        w.setText(QStringLiteral("kept"));
        w.show();
        const box_seen seen = run_expecting_box([&] { QTest::keyClick(&w, Qt::Key_X); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Out of memory."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(w.text(), QStringLiteral("kept"));
    }

    void under_an_address_space_limit_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("Ctrl+A, Ctrl+C of 10^6 lines") << "copy";
        QTest::newRow("pre-check counts what is in use") << "precheck";
        QTest::newRow("list text that cannot be had") << "list_text";
    }
    void under_an_address_space_limit() {
#ifdef PMM_UNDER_ASAN
        QSKIP("an address-space limit does not fit AddressSanitizer's shadow memory");
#endif
        QFETCH(QString, scenario);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), scenario});
        QVERIFY(child.waitForFinished(120000));
        const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0,
                 qPrintable(said + QLatin1Char(' ') + child.readAllStandardError().right(2000)));
        QCOMPARE(said, QStringLiteral("ok"));
    }
};

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        int child_argc = 1;
        ui::application app(child_argc, argv);
        ui_test::quiet_offscreen_notes();
        return run_child(argv[2]);
    }
    ui::application app(argc, argv);
    tst_memory t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_memory.moc"
