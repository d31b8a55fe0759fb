// The code method beside the hand method, on the window's initial section (B 500, H 600,
// as1 35, As 5024 on each face, fc 14.3, fy 300): the curve of 10^6 steps and the check of 10^5
// loads. bench/README.md has the figures.
//
//   gbcode_bench                                   all four
//   gbcode_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "calc/curve.h"
#include "calc/loads.h"
#include "gbcode/load_check.h"
#include "gbcode/section.h"

namespace {

constexpr std::int32_t curve_steps = 1000000;
constexpr std::size_t load_count = 100000;

gbcode::section code_section() {
    gbcode::section_input in;
    in.B = 500;
    in.H = 600;
    in.as1 = 35;
    in.As = 5024;
    in.materials.fc = 14.3;
    in.materials.fy = 300;
    return gbcode::form_section(in);
}

const calc::section hand_section{14.3, 500, 600, 35, 5024, 300};

// Loads spread over the compression range of both methods, both signs of M (kN, kN*m).
std::vector<gbcode::load> sample_loads() {
    std::mt19937_64 gen(100000);
    std::uniform_real_distribution<double> N(0, 7000), M(-1100, 1100);
    std::vector<gbcode::load> loads(load_count);
    for (gbcode::load& l : loads) {
        l.N = N(gen);
        l.M = M(gen);
    }
    return loads;
}

// The hand method's curve: steps 0 .. n into a list of points, as a calculation stores them.
void hand_curve(benchmark::State& state) {
    const calc::setup su = calc::form_setup(hand_section);
    for (auto _ : state) {
        std::vector<calc::point> points;
        points.reserve(curve_steps + 1);
        calc::stepper st(su, curve_steps);
        for (std::int32_t i = 0; i <= curve_steps; ++i)
            points.push_back(*st.step(i));
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = double(curve_steps + 1);
}
BENCHMARK(hand_curve)->Unit(benchmark::kMillisecond);

// The code method's closed curve of 10^6 steps a side: twice the points, each with its branch.
void code_curve(benchmark::State& state) {
    const gbcode::capacity c(code_section());
    std::size_t points = 0;
    for (auto _ : state) {
        const gbcode::curve curve = gbcode::closed_curve(c, curve_steps);
        points = curve.size();
        benchmark::DoNotOptimize(curve.M.data());
    }
    state.counters["points"] = double(points);
}
BENCHMARK(code_curve)->Unit(benchmark::kMillisecond);

// The moments alone, nothing stored: M_u at 10^6 forces from 0 to N0 (the hand method's
// range), on the positive side for the code method.
void hand_moments(benchmark::State& state) {
    calc::moment_capacity m(calc::form_setup(hand_section));
    const double N0 = m.section_setup().c.N0;
    for (auto _ : state) {
        double sum = 0;
        for (std::int32_t i = 0; i <= curve_steps; ++i)
            sum += m.at(N0 * i / curve_steps);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(hand_moments)->Unit(benchmark::kMillisecond);

void code_moments(benchmark::State& state) {
    const gbcode::capacity c(code_section());
    const double N0 = c.N_top(gbcode::side::positive);
    for (auto _ : state) {
        double sum = 0;
        for (std::int32_t i = 0; i <= curve_steps; ++i)
            sum += c.at(N0 * i / curve_steps, gbcode::side::positive)->M;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(code_moments)->Unit(benchmark::kMillisecond);

void hand_loads(benchmark::State& state) {
    const std::vector<gbcode::load> loads = sample_loads();
    calc::load_check check(calc::form_setup(hand_section));
    for (auto _ : state) {
        std::size_t ok = 0;
        for (const gbcode::load& l : loads)
            ok += check.check(l.N, l.M).ok();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["loads"] = double(load_count);
}
BENCHMARK(hand_loads)->Unit(benchmark::kMillisecond);

// Each load with e_a, the side of its moment and the state at its N.
void code_loads(benchmark::State& state) {
    const std::vector<gbcode::load> loads = sample_loads();
    const gbcode::capacity c(code_section());
    for (auto _ : state) {
        std::size_t ok = 0;
        for (const gbcode::load& l : loads)
            ok += gbcode::check_load(c, l).ok();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["loads"] = double(load_count);
}
BENCHMARK(code_loads)->Unit(benchmark::kMillisecond);

// The same loads with M1 and lc: the second-order effect formed for each.
void code_loads_second_order(benchmark::State& state) {
    std::vector<gbcode::load> loads = sample_loads();
    for (gbcode::load& l : loads) {
        l.M1 = 0.95 * l.M;
        l.lc = 6000;
    }
    const gbcode::capacity c(code_section());
    for (auto _ : state) {
        std::size_t ok = 0;
        for (const gbcode::load& l : loads)
            ok += gbcode::check_load(c, l).ok();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["loads"] = double(load_count);
}
BENCHMARK(code_loads_second_order)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
