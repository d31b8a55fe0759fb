// Benchmarks of an input box holding 10^6 digits, for QLineEdit (what the boxes were) and for
// widgets::edit_box (what they are), in a box of Edit6's size, offscreen, with the focus:
//
//   key_press_at_end<Box>     '1' typed at the end, then Backspace, in turn; each followed by
//                             the repaint it causes
//   key_press_in_middle<Box>  the same with the caret in the middle of the text
//   paste<Box>                Ctrl+V of 10^6 digits into the empty box, and the repaint
//   idle_second<Box>/N        one second of the event loop with N digits in the box, the caret
//                             blinking; cpu_ms is the CPU time the process used in that second
//                             (idle_second<QWidget>: a plain widget in the box's place)
//
//   edit_box_bench                                   all
//   edit_box_bench --benchmark_filter='edit_box'     the new box alone (QLineEdit's runs are slow)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <climits>

#include "widgets/edit_box.h"

namespace {

constexpr qsizetype million = 1000000;

double process_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A box in a shown, active window, with the focus.
template <class Box>
struct stage {
    QWidget window;
    Box* box = new Box(&window);

    stage() {
        if constexpr (requires { box->setMaxLength(0); })
            box->setMaxLength(INT_MAX);
        box->setGeometry(128, 133, 82, 21);
        window.resize(300, 200);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::abort();
        window.activateWindow();
        box->setFocus(Qt::OtherFocusReason);
        settle();
    }
    // Delivers what is due, the repaint included.
    static void settle() { QCoreApplication::processEvents(); }
};

template <class Box>
void key_press(benchmark::State& state, qsizetype caret) {
    stage<Box> s;
    s.box->setText(QString(million, QLatin1Char('1')));
    s.box->setCursorPosition(int(caret));
    s.settle();
    bool add = true;
    for (auto _ : state) {
        QTest::keyClick(s.box, add ? Qt::Key_1 : Qt::Key_Backspace);
        s.settle();
        add = !add;
    }
    if (s.box->text().size() < million)
        state.SkipWithError("the text got shorter");
}

template <class Box>
void key_press_at_end(benchmark::State& state) {
    key_press<Box>(state, million);
}

template <class Box>
void key_press_in_middle(benchmark::State& state) {
    key_press<Box>(state, million / 2);
}

template <class Box>
void paste(benchmark::State& state) {
    stage<Box> s;
    QGuiApplication::clipboard()->setText(QString(million, QLatin1Char('1')));
    for (auto _ : state) {
        state.PauseTiming();
        s.box->setText(QString());
        s.settle();
        state.ResumeTiming();
        QTest::keyClick(s.box, Qt::Key_V, Qt::ControlModifier);
        s.settle();
    }
    if (s.box->text().size() != million)
        state.SkipWithError("the paste did not arrive");
}

template <class Box>
void idle_second(benchmark::State& state) {
    stage<Box> s;
    if constexpr (requires { s.box->setText(QString()); })
        s.box->setText(QString(state.range(0), QLatin1Char('1')));
    s.settle();
    double cpu = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        const double before = process_cpu_ms();
        loop.exec();
        cpu += process_cpu_ms() - before;
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

using widgets::edit_box;

BENCHMARK_TEMPLATE(key_press_at_end, QLineEdit)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(key_press_at_end, edit_box)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(key_press_in_middle, QLineEdit)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(key_press_in_middle, edit_box)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(paste, QLineEdit)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(paste, edit_box)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(idle_second, QWidget)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(idle_second, QLineEdit)
    ->Arg(4)
    ->Arg(million)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(idle_second, edit_box)
    ->Arg(4)
    ->Arg(million)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
