// Timing harness of pmmcurve-cli's tables: lines per second against the bound of the core and
// the line writer, on one core and on all, and the peak memory of the real program on 10^6 rows.
//
//   pmm_cli_bench                 everything (about a minute)
//   pmm_cli_bench --rows=N        tables of N sections instead of 10^5 (the memory run: 10 N)
//
// The bound is what one line costs at the least: one step of the calculation (core_step in
// bench_main.cpp: the default section, steps taken in turn) plus writing its point line
// (text_line: two values of 7 to 17 digits) plus the drawing's cost a point, measured here in
// the same run, on every core. A table's line costs more: reading the row, its texts, the ratio
// and capacities once a row, the row's fields and name, the ordering of the rows and the writes.
// Figures are the least of 10 runs (5 rounds of 2); they go to standard output.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "calc/calculation.h"
#include "calc/curve.h"
#include "calc/loads.h"
#include "cli/batch.h"
#include "cli/io.h"
#include "cli/section.h"
#include "formats/output.h"
#include "formats/table.h"
#include "sample_values.h"
#include "text/number_forms.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// The least of 2 runs of `f`: wall-clock seconds and the process's CPU seconds. On a quiet
// machine they agree for one thread; on a busy one the CPU time is the steadier figure. The
// least, not the median: on a virtual machine the host slows a core by up to 1.7 times for
// seconds at a time, on either core and in either part of a run, and the least time of each
// figure is the one that such a slowdown has not touched, so the figures of one run compare.
struct timing {
    double wall = 0, cpu = 0;
};

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int runs = 2;  // a round's; the rounds are in main

timing timing_of(const std::function<void()>& f) {
    std::vector<double> walls, cpus;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = clock_type::now();
        const double c0 = cpu_now();
        f();
        cpus.push_back(cpu_now() - c0);
        walls.push_back(std::chrono::duration<double>(clock_type::now() - t0).count());
    }
    return {*std::min_element(walls.begin(), walls.end()),
            *std::min_element(cpus.begin(), cpus.end())};
}

// CPU seconds per call of `f` (one thread), the least of 2 runs.
double seconds_of(const std::function<void()>& f) {
    return timing_of(f).cpu;
}

std::u16string arith_free_number(std::int32_t v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

volatile double sink_double;
volatile char16_t sink_unit;

double core_step_ns() {
    const calc::section s{14.3, 500, 600, 35, 5024, 300};
    const calc::setup su = calc::form_setup(s);
    constexpr std::int32_t n = 1000000;
    constexpr int steps = 4000000;
    return seconds_of([&] {
               calc::stepper stepper(su, n);
               double sum = 0;
               std::int32_t i = 0;
               for (int k = 0; k < steps; ++k) {
                   if (const auto p = stepper.step(i))
                       sum += p->M;
                   i = i == n ? 0 : i + 1;
               }
               sink_double = sum;
           }) *
           1e9 / steps;
}

double text_line_ns() {
    const auto v = sample_values(4096, 1);
    constexpr int lines = 4000000;
    return seconds_of([&] {
               std::u16string line;
               line.reserve(64);
               std::size_t i = 0;
               for (int k = 0; k < lines; ++k) {
                   line.clear();
                   text::append_point_line(line, arith::xf(v[i]), arith::xf(v[i + 1]), u'.');
                   sink_unit = line[3];
                   i = (i + 2) & 4095;
               }
           }) *
           1e9 / lines;
}

// The same lines as text_line, written as pmmcurve-cli writes them: each number as ASCII bytes.
double text_line_bytes_ns() {
    const auto v = sample_values(4096, 1);
    constexpr int lines = 4000000;
    return seconds_of([&] {
               char line[2 * text::exponent7_bytes + 1];
               std::size_t i = 0;
               for (int k = 0; k < lines; ++k) {
                   std::size_t n = text::write_exponent7_ascii(line, arith::xf(v[i]), '.');
                   line[n++] = ',';
                   n += text::write_exponent7_ascii(line + n, arith::xf(v[i + 1]), '.');
                   sink_unit = static_cast<char16_t>(line[n - 1]);
                   i = (i + 2) & 4095;
               }
           }) *
           1e9 / lines;
}

// Nanoseconds a point of the drawing's sequence without a picture (run on every calculation),
// over the store of one section of `steps` steps.
double drawing_point_ns(std::int32_t steps) {
    cli::section_texts texts;
    texts.steps = arith_free_number(steps);
    cli::section_store store;
    std::string out;
    formats::section_writer writer(formats::output_format::csv, u'.', out);
    calc::run_calculation(texts.view(), u'.', store.view(), writer);
    const int drawings = std::max(1, 3000000 / (steps + 1));
    return seconds_of([&] {
               for (int k = 0; k < drawings; ++k)
                   cli::draw_without_picture(store.moments.values(), store.axial_forces.values(),
                                             store.step_count, u'.');
           }) *
           1e9 / (double(drawings) * (steps + 1));
}

// Nanoseconds a line of one section of `steps` steps written as a table's rows into memory
// (no table, no threads): the calculation with its readings, the lines, the fields, the drawing.
double section_line_ns(std::int32_t steps, formats::output_format format) {
    const std::u16string steps_text = arith_free_number(steps);
    cli::section_texts texts;
    texts.steps = steps_text;
    const int sections = std::max(1, 3000000 / (steps + 1));
    cli::section_store store;
    std::string out;
    const std::string prefix = format == formats::output_format::csv ? "C1," : "\"name\":\"C1\",";
    return seconds_of([&] {
               for (int k = 0; k < sections; ++k) {
                   out.clear();
                   formats::section_writer writer(format, u'.', out, prefix);
                   cli::run_section(texts.view(), u'.', store, writer, {});
               }
           }) *
           1e9 / (double(sections) * (steps + 1));
}

// Nanoseconds a row of a table's load check (columns N and M), as a table's row makes it: the
// section the calculation formed taken over, the load read and checked, its csv row written
// (csv writes no control points), and with json the control points formed and written too.
double load_check_row_ns(formats::output_format format) {
    const calc::setup su = calc::form_setup({14.3, 500, 600, 35, 5024, 300});
    constexpr int rows = 200000;
    std::string out;
    return seconds_of([&] {
               out.clear();
               formats::section_writer writer(format, u'.', out, "C1,");
               for (int k = 0; k < rows; ++k) {
                   calc::load_check check(su);
                   writer.begin_loads(check);
                   const calc::load_texts load{u"2191.32", u"1200"};
                   writer.load(u"C1", load, check.check(load, u'.'));
                   if (out.size() > formats::flush_bytes)
                       out.clear();
               }
           }) *
           1e9 / rows;
}

// A column schedule: `rows` sections of 30 steps, each its own; with `loads`, each row with a
// design load in columns N and M.
std::string generated_table(std::size_t rows, bool loads = false) {
    std::mt19937 rng(2027);
    std::string t = loads ? "name,B,H,as1,As,fcu,Fy,steps,N,M\n" : "name,B,H,as1,As,fcu,Fy,steps\n";
    t.reserve(rows * 64);
    const char* grades[] = {"14.3", "16.7", "19.1", "23.1", "27.5", "31.8", "35.9"};
    for (std::size_t i = 0; i < rows; ++i) {
        t += "C";
        t += std::to_string(i + 1);
        t += ',';
        t += std::to_string(300 + 50 * (rng() % 11));
        t += ',';
        t += std::to_string(300 + 50 * (rng() % 19));
        t += ',';
        t += std::to_string(30 + 5 * (rng() % 7));
        t += ',';
        t += std::to_string(500 + rng() % 7500);
        t += ',';
        t += grades[rng() % 7];
        t += ',';
        t += rng() % 2 ? "300" : "360";
        t += ",30";
        if (loads) {
            t += ',';
            t += std::to_string(rng() % 6000);
            t += '.';
            t += std::to_string(rng() % 10);
            t += ',';
            t += std::to_string(rng() % 900);
        }
        t += '\n';
    }
    return t;
}

// The whole table, written to /dev/null.
timing table_timing(const std::string& table, unsigned jobs, formats::output_format format) {
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const timing t = timing_of([&] {
        formats::string_source in(table);
        formats::table_reader reader(in);
        cli::batch_settings settings;
        settings.jobs = jobs;
        settings.format = format;
        cli::fd_sink out(null_fd, "/dev/null");
        cli::string_sink err;
        const cli::batch_summary summary = cli::run_batch(reader, settings, out, err);
        if (summary.failed != 0)
            std::fprintf(stderr, "unexpected failures: %llu\n",
                         static_cast<unsigned long long>(summary.failed));
    });
    ::close(null_fd);
    return t;
}

struct child_run {
    double seconds = 0;
    double peak_mb = 0;
    int status = -1;
};

// The peak resident memory of process `pid` so far (VmHWM), in MB; 0 when it has gone. The
// rusage a parent gets for its child is no use here: a child started by posix_spawn (vfork)
// carries the parent's peak into its own across exec.
double peak_mb_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// The real program on a table file, its output to /dev/null: time and peak resident memory
// (read every 5 ms while it runs; the memory of a table stays flat, so the last reading is
// its peak).
child_run run_program(const std::string& table_file, unsigned jobs) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = PMM_CLI, batch = "--batch", file = table_file,
                jobs_arg = "--jobs=" + std::to_string(jobs);
    char* args[] = {program.data(), batch.data(), file.data(), jobs_arg.data(), nullptr};
    child_run r;
    const auto t0 = clock_type::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, args, environ) != 0)
        return r;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    for (;;) {
        r.peak_mb = std::max(r.peak_mb, peak_mb_of(pid));
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The cores this process may run on, and pinning the calling thread (and the threads it
// starts) to one of them or back to all. A virtual machine's cores need not be equally fast (on
// the one these figures come from, the second ran a step in 1.5 to 1.7 times the first's time),
// so each core's bound is measured on that core, and a run is compared with the bound of the
// cores it ran on.
struct core_set {
    cpu_set_t all{};
    std::vector<std::size_t> ids;
    core_set() {
        CPU_ZERO(&all);
        if (sched_getaffinity(0, sizeof all, &all) == 0) {
            for (std::size_t c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &all))
                    ids.push_back(c);
        }
    }
    void pin(std::size_t id) const {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(id, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    void unpin() const { sched_setaffinity(0, sizeof all, &all); }
};

}  // namespace

// The least of each figure over the rounds.
void keep_least(double& least, double v) {
    least = std::min(least, v);
}
void keep_least(timing& least, const timing& t) {
    least.wall = std::min(least.wall, t.wall);
    least.cpu = std::min(least.cpu, t.cpu);
}

int main(int argc, char** argv) {
    std::size_t rows = 100000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::strtoull(argv[i] + 7, nullptr, 10);
    }
    const core_set machine;
    const unsigned cores = machine.ids.empty() ? std::max(1u, std::thread::hardware_concurrency())
                                               : unsigned(machine.ids.size());
    const auto pin_first = [&] {
        if (!machine.ids.empty())
            machine.pin(machine.ids.front());
    };
    const std::string table = generated_table(rows);
    const std::string with_loads = generated_table(rows, true);
    const double lines = double(rows) * 31;

    // Every figure is measured once a round, the rounds one after the other, and the least of
    // each is kept: a figure and the bound it is compared with are taken at the same times.
    constexpr double none = 1e300;
    std::vector<double> core_bounds(machine.ids.size(), none);  // ns a line, each core's
    double step = none, line = none, line_bytes = none, drawing30 = none, drawing30000 = none;
    double section_csv[2] = {none, none}, section_json[2] = {none, none};
    double load_row = none, load_row_json = none;
    const timing no_timing{none, none};
    timing table_one = no_timing, table_all = no_timing, table_json = no_timing,
           table_loads = no_timing;
    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        // A line of a table costs at least one step, its point line and the drawing's cost a
        // point (the drawing runs after every calculation). Measured on every core; the figures
        // of one thread are taken on the first core and compared with its bound.
        for (std::size_t k = 0; k < machine.ids.size(); ++k) {
            machine.pin(machine.ids[k]);
            keep_least(core_bounds[k], core_step_ns() + text_line_ns() + drawing_point_ns(30));
        }
        pin_first();
        keep_least(step, core_step_ns());
        keep_least(line, text_line_ns());
        keep_least(line_bytes, text_line_bytes_ns());
        keep_least(drawing30, drawing_point_ns(30));
        keep_least(drawing30000, drawing_point_ns(30000));
        for (const std::size_t k : {0u, 1u}) {
            const std::int32_t steps = k == 0 ? 30 : 30000;
            keep_least(section_csv[k], section_line_ns(steps, formats::output_format::csv));
            keep_least(section_json[k], section_line_ns(steps, formats::output_format::json));
        }
        keep_least(load_row, load_check_row_ns(formats::output_format::csv));
        keep_least(load_row_json, load_check_row_ns(formats::output_format::json));
        keep_least(table_one, table_timing(table, 1, formats::output_format::csv));
        keep_least(table_json, table_timing(table, 1, formats::output_format::json));
        keep_least(table_loads, table_timing(with_loads, 1, formats::output_format::csv));
        if (cores > 1) {
            machine.unpin();
            keep_least(table_all, table_timing(table, cores, formats::output_format::csv));
        }
    }
    pin_first();

    const double bound_ns = step + line + drawing30;
    const double bound = 1e9 / bound_ns;  // lines a second on one core
    std::printf(
        "bound: core_step %.1f ns + text_line %.1f ns + drawing %.1f ns = %.1f ns a line, "
        "%.2f M lines/s a core\n",
        step, line, drawing30, bound_ns, bound / 1e6);
    // Every core's bound: the lines a second of all cores together, and the cost a line of a
    // core that takes its share of the lines in proportion to its speed.
    double all_cores_rate = 0;
    std::printf("bound on each core:");
    for (std::size_t k = 0; k < core_bounds.size(); ++k) {
        std::printf(" cpu%zu %.1f ns%s", machine.ids[k], core_bounds[k],
                    k + 1 < core_bounds.size() ? "," : "\n");
        all_cores_rate += 1e9 / core_bounds[k];
    }
    if (core_bounds.empty()) {
        std::printf(" unknown, taken as the first's\n");
        all_cores_rate = bound * cores;
    }
    // pmmcurve-cli writes a line's numbers as bytes rather than UTF-16 units: the bound keeps
    // the window's writer, and the bytes' cost is shown beside it.
    std::printf(
        "text_line as bytes (the tool's rows): %.1f ns; the bound with it: %.1f ns a line\n",
        line_bytes, step + line_bytes + drawing30);
    std::printf("drawing's sequence without a picture, %d steps: %.1f ns a point\n", 30, drawing30);
    std::printf("drawing's sequence without a picture, %d steps: %.1f ns a point\n", 30000,
                drawing30000);

    for (const std::size_t k : {0u, 1u}) {
        const std::int32_t steps = k == 0 ? 30 : 30000;
        const double ns = section_csv[k];
        const double section_bound = step + line + (steps == 30 ? drawing30 : drawing30000);
        std::printf(
            "one section of %d steps, csv into memory: %.1f ns a line, %.0f%% of the "
            "bound\n",
            steps, ns, 100 * section_bound / ns);
        std::printf("one section of %d steps, json into memory: %.1f ns a line, %.2f times csv\n",
                    steps, section_json[k], section_json[k] / ns);
    }
    std::printf(
        "load check (columns N and M): %.1f ns a row, %.1f ns a line of 30 steps (json, with the "
        "control points: %.1f ns a row)\n",
        load_row, load_row / 31, load_row_json);

    std::printf(
        "table: %zu sections of 30 steps (%.0f lines, %.1f MB of csv in), csv to "
        "/dev/null\n",
        rows, lines, double(table.size()) / 1e6);
    for (const unsigned jobs : {1u, cores}) {
        // One job on the first core against its bound; every core's jobs against the bound of
        // all cores (the sum of their lines a second; for the CPU time, the cost a line when
        // each core takes lines in proportion to its speed).
        const bool every_core = jobs > 1;
        const timing& t = every_core ? table_all : table_one;
        const double rate = lines / t.wall;
        const double cpu_line_ns = t.cpu * 1e9 / lines;
        const double run_bound = every_core ? all_cores_rate : bound;
        const double run_bound_ns = every_core ? 1e9 * cores / all_cores_rate : bound_ns;
        std::printf(
            "  %u job%s: %.3f s, %.2f M lines/s, %.0f%% of the bound on %u core%s "
            "(%.1f ns a line a core; CPU %.3f s, %.1f ns a line, %.0f%% of the bound)\n",
            jobs, jobs == 1 ? " " : "s", t.wall, rate / 1e6, 100 * rate / run_bound, jobs,
            jobs == 1 ? "" : "s", t.wall * 1e9 * jobs / lines, t.cpu, cpu_line_ns,
            100 * run_bound_ns / cpu_line_ns);
        if (jobs == cores)
            break;
    }
    std::printf("  json, 1 job: CPU %.3f s, %.1f ns a line, %.2f times csv\n", table_json.cpu,
                table_json.cpu * 1e9 / lines, table_json.cpu / table_one.cpu);
    {
        const double cpu_line_ns = table_loads.cpu * 1e9 / lines;
        std::printf(
            "  with a load a row, 1 job: CPU %.3f s, %.1f ns a line, %.0f%% of the bound "
            "plus the load check\n",
            table_loads.cpu, cpu_line_ns, 100 * (bound_ns + load_row / 31) / cpu_line_ns);
    }

    // The real program: 10 times the rows, from a file, every core.
    char path[] = "/tmp/pmm_cli_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("mkstemp");
        return 1;
    }
    ::close(fd);
    machine.unpin();
    for (const std::size_t n : {rows, rows * 10}) {
        {
            std::ofstream out(path, std::ios::binary);
            out << generated_table(n);
        }
        const child_run r = run_program(path, cores);
        std::printf(
            "program, %zu rows from a file, %u jobs: %.2f s, %.2f M lines/s, peak "
            "resident %.1f MB, exit %d\n",
            n, cores, r.seconds, double(n) * 31 / r.seconds / 1e6, r.peak_mb, r.status);
    }
    ::unlink(path);
    return 0;
}
