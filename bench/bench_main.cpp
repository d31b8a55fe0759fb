// Benchmarks of the program: the point line, the calculation step, the whole click, start-up and
// the point list box (set_text, typing, long lines).
//
//   pmm_bench                         all benchmarks, after a differential check of the writer
//                                     (its note goes to stderr, so stdout holds only the figures)
//   pmm_bench --benchmark_format=json machine-readable, with the peak memory as a counter
//   pmm_bench --differential=N        only the check, on N random values (default 1000000)
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "calc/curve.h"
#include "calc/loads.h"
#include "formats/output.h"
#include "plot/diagram.h"
#include "sample_values.h"
#include "snprintf_baseline.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/image_control.h"
#include "utf/utf.h"
#include "widgets/memo.h"

extern char** environ;

namespace {

// Random 80-bit patterns over the whole range, and values made to sit on the seventh digit's tie.
long double random_extended(std::mt19937_64& rng) {
    switch (rng() % 4) {
        case 0: {
            long double x;
            std::uint64_t m = rng() | (1ull << 63);
            std::uint16_t se = std::uint16_t(1 + rng() % 0x7FFE) | std::uint16_t(rng() & 0x8000);
            std::memcpy(&x, &m, 8);
            std::memcpy(reinterpret_cast<char*>(&x) + 8, &se, 2);
            return x;
        }
        case 1:
            return (std::int64_t(rng() % 20000000) - 10000000) / 2.0L *
                   std::pow(10.0L, int(rng() % 40) - 20);
        default:
            return std::ldexp((long double)(std::int64_t(rng())), int(rng() % 200) - 100);
    }
}

int differential(std::size_t count) {
    std::mt19937_64 rng(20261215);
    std::size_t differences = 0;
    std::u16string a, b;
    for (std::size_t i = 0; i < count; ++i) {
        const long double x = random_extended(rng), y = random_extended(rng);
        a.clear();
        b.clear();
        text::append_point_line(a, arith::xf(x), arith::xf(y), u'.');
        bench::baseline_point_line(b, x, y, u'.');
        if (a != b && differences++ < 10) {
            std::fprintf(stderr, "difference at %.21Lg, %.21Lg: %s vs %s\n", x, y,
                         utf::to_utf8(a).c_str(), utf::to_utf8(b).c_str());
        }
    }
    std::fprintf(
        stderr,
        "differential check of the point line against snprintf: %zu values, %zu differences\n",
        count * 2, differences);
    return differences == 0 ? 0 : 1;
}

double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// One point line per iteration, written by `write`, over pairs of sample values in turn.
template <class T, void (*write)(std::u16string&, T, T, char16_t)>
void point_lines(benchmark::State& state) {
    const auto samples = sample_values(4096, 1);
    std::vector<std::remove_cvref_t<T>> v;
    for (const long double x : samples)
        v.emplace_back(x);
    std::u16string line;
    line.reserve(64);
    std::size_t i = 0;
    for (auto _ : state) {
        line.clear();
        write(line, v[i], v[i + 1], u'.');
        benchmark::DoNotOptimize(line.data());
        i = (i + 2) & 4095;
    }
}
BENCHMARK(point_lines<const arith::xf&, text::append_point_line>)->Name("text_line");
BENCHMARK(point_lines<long double, bench::baseline_point_line>)
    ->Name("text_line_snprintf_baseline");
// core_step_software and text_line_software: soft_core_bench.cpp.

void core_step(benchmark::State& state) {
    const calc::section s{14.3, 500, 600, 35, 5024, 300};
    constexpr std::int32_t n = 1000000;
    calc::stepper steps(calc::form_setup(s), n);
    std::int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(steps.step(i));
        i = i == n ? 0 : i + 1;
    }
}
BENCHMARK(core_step);

// A table of design loads as typed (kN, kN*m, up to three decimals), spread over the curve
// and beyond it: about one in eight in tension or above N0.
std::vector<std::pair<std::u16string, std::u16string>> typed_loads(std::size_t count) {
    std::mt19937_64 rng(19);
    std::vector<std::pair<std::u16string, std::u16string>> loads;
    const auto typed = [&](long lo, long hi) {
        const long v = lo + long(rng() % std::uint64_t(hi - lo));
        const std::string t = std::to_string(v / 1000) + "." + std::to_string(std::labs(v % 1000));
        return std::u16string(t.begin(), t.end());
    };
    for (std::size_t k = 0; k < count; ++k)
        loads.emplace_back(typed(-500000, 8000000), typed(0, 1300000));
    return loads;
}

// Checking loads against one section: the section read from its texts, then each load's texts
// read and checked (the verdict formed, no text written).
void load_check(benchmark::State& state) {
    const auto loads = typed_loads(std::size_t(state.range(0)));
    for (auto _ : state) {
        calc::load_check check(calc::initial_texts, u'.');
        std::size_t ok = 0;
        for (const auto& [N, M] : loads)
            ok += check.check({N, M}, u'.').ok();
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(load_check)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same, with each load's csv row written as pmmcurve-cli writes it (into memory).
void load_check_csv(benchmark::State& state) {
    const auto loads = typed_loads(std::size_t(state.range(0)));
    std::string out;
    for (auto _ : state) {
        out.clear();
        formats::section_writer w(formats::output_format::csv, u'.', out);
        w.expect_loads();
        calc::load_check check(calc::initial_texts, u'.');
        w.begin_loads(calc::find_control_points(*check.section_setup()));
        std::u16string name;
        std::size_t position = 0;
        for (const auto& [N, M] : loads) {
            const std::string p = std::to_string(++position);
            name.assign(p.begin(), p.end());
            w.load(name, {N, M}, check.check({N, M}, u'.'));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes_a_load"] = double(out.size()) / double(state.range(0));
}
BENCHMARK(load_check_csv)->Arg(100000)->Unit(benchmark::kMillisecond);

void handler(benchmark::State& state) {
    TForm1 form;
    form.show();
    QApplication::processEvents();
    form.Edit8->setText(QString::number(state.range(0)));
    for (auto _ : state) {
        form.Button1Click();
    }
    QApplication::processEvents();
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(handler)
    ->Arg(30)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The store of a calculation of the window's initial inputs with `steps` steps.
struct calculated_store {
    calc::growable_array axial_forces, moments;
    std::int32_t step_count = 0;
};

calculated_store calculate_store(std::int32_t steps) {
    struct no_list final : calc::calculation_sink {
        void rebar_ratio(double, std::u16string_view) override {}
        void list_emptied() override {}
        bool point(std::int32_t, const calc::point&, std::u16string_view) override { return true; }
    } sink;
    calculated_store s;
    const std::string digits = std::to_string(steps);
    const std::u16string steps_text(digits.begin(), digits.end());
    calc::input_texts texts = calc::initial_texts;
    texts.steps = steps_text;
    calc::run_calculation(texts, u'.', {s.axial_forces, s.moments, s.step_count}, sink);
    return s;
}

// A canvas that only counts what reaches it: the drawing's own arithmetic.
class counting_canvas final : public plot::canvas {
  public:
    std::int64_t drawn = 0;
    void set_pen_color(plot::rgb) override {}
    void set_brush_color(plot::rgb) override {}
    void set_brush_clear() override {}
    void rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { ++drawn; }
    void move_to(std::int32_t, std::int32_t) override {}
    void line_to(std::int32_t, std::int32_t) override { ++drawn; }
    void text_out(std::int32_t, std::int32_t, std::u16string_view) override {}
    std::int32_t text_width(std::u16string_view) override { return 0; }
    std::int32_t text_height(std::u16string_view) override { return 0; }
};

// The diagram of a calculated store of N steps on Image1's 624 x 523 bitmap (`diagram`), the
// same with every call drawn (`diagram_every_call`), and its arithmetic alone onto a counting
// canvas (`diagram_points`); `drawn` counts the rectangles and lines that reached the canvas.
template <plot::calls which, bool paint>
void diagram(benchmark::State& state) {
    const calculated_store s = calculate_store(std::int32_t(state.range(0)));
    ui::image_control image;
    image.resize(624, 523);
    counting_canvas counter;
    for (auto _ : state) {
        if (paint) {
            plot::draw_diagram(image.canvas(), 624, 523, s.moments.values(),
                               s.axial_forces.values(), s.step_count, u'.', which);
            image.canvas().finish();
        } else {
            counter.drawn = 0;
            plot::draw_diagram(counter, 624, 523, s.moments.values(), s.axial_forces.values(),
                               s.step_count, u'.', which);
        }
    }
    if (!paint)
        state.counters["drawn"] = double(counter.drawn);
}
BENCHMARK(diagram<plot::calls::changing, true>)
    ->Name("diagram")
    ->Arg(30)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(diagram<plot::calls::every, true>)
    ->Name("diagram_every_call")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(diagram<plot::calls::changing, false>)
    ->Name("diagram_points")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(diagram<plot::calls::every, false>)
    ->Name("diagram_points_every_call")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// The point list box as the window holds it (233 x 236 pixels), shown, with `lines` point lines.
struct shown_memo {
    QWidget window;
    widgets::memo* memo = new widgets::memo(&window);

    explicit shown_memo(std::size_t lines) {
        memo->setGeometry(8, 8, 233, 236);
        window.resize(249, 252);
        memo->set_text(point_list(lines));
        window.show();
        QApplication::processEvents();
        memo->setFocus();
    }

    static std::u16string point_list(std::size_t lines) {
        std::u16string s;
        s.reserve(lines * 28);
        for (std::size_t i = 0; i < lines; ++i) {
            if (i > 0)
                s += u'\n';
            s += u"2.434800E+002,8.677144E+002";
        }
        return s;
    }
};

// set_text of N point lines into a shown memo: the list handed over, indexed and the view reset.
void memo_set_text(benchmark::State& state) {
    shown_memo m(1);
    const std::u16string list = shown_memo::point_list(std::size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string copy = list;
        state.ResumeTiming();
        m.memo->set_text(std::move(copy));
    }
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(memo_set_text)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One typed character in a shown memo of 10^6 point lines, with the frame it shows: the caret at
// the start (arg 0), in the middle (1) or at the end (2) of the list.
void memo_typing(benchmark::State& state) {
    shown_memo m(1000000);
    const std::size_t size = m.memo->text().size();
    m.memo->set_cursor_position(state.range(0) == 0 ? 0 : state.range(0) == 1 ? size / 2 : size);
    m.memo->viewport()->repaint();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(m.memo, &press);
        m.memo->viewport()->repaint();
    }
}
BENCHMARK(memo_typing)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ctrl+End in a shown memo whose one line is 10^6 characters of point lines with blanks between
// them, and the frame it shows: every piece of the line found, the last ones laid out.
void memo_long_line_end(benchmark::State& state) {
    std::u16string line;
    while (line.size() < 1000000)
        line += u"2.434800E+002,8.677144E+002 ";
    shown_memo m(1);
    for (auto _ : state) {
        state.PauseTiming();
        m.memo->set_text(line);
        m.memo->viewport()->repaint();
        state.ResumeTiming();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(m.memo, &end);
        m.memo->viewport()->repaint();
    }
}
BENCHMARK(memo_long_line_end)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// From the start of a process to the first painted frame of the window: the process is this
// program again, started with --startup-child, which shows the window and exits at its first paint.
std::string self_path;

void startup(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        char arg0[] = "pmm_bench";
        char arg1[] = "--startup-child";
        char* args[] = {arg0, arg1, nullptr};
        if (posix_spawn(&pid, self_path.c_str(), nullptr, nullptr, args, environ) != 0) {
            state.SkipWithError("cannot start the child process");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const auto t1 = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child did not paint");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(startup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

class first_paint : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
        }
        return false;
    }
    bool seen = false;
};

int startup_child(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    ui::read_decimal_separator();
    TForm1 window;
    first_paint watch;
    window.installEventFilter(&watch);
    window.show();
    QTimer::singleShot(10000, &app, [] { QApplication::exit(3); });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--startup-child") == 0)
        return startup_child(argc, argv);
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    self_path = len > 0 ? std::string(self, std::size_t(len)) : std::string(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--differential", 14) == 0) {
            return differential(argv[i][14] == '=' ? std::strtoull(argv[i] + 15, nullptr, 10)
                                                   : 1000000);
        }
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (differential(1000000) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
