// core_step and text_line of the software 80-bit arithmetic, in the same run as the x87 unit's
// (bench_main.cpp). This file, calc/curve.cpp and text/number_forms.cpp are built here a second
// time with PMM_SOFT_EXTENDED, so their functions sit in calc::software_arithmetic and
// text::software_arithmetic beside the program's own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arith/extended.h"
#include "calc/curve.h"
#include "sample_values.h"
#include "text/number_forms.h"

static_assert(arith::software_extended);

namespace {

void core_step_software(benchmark::State& state) {
    const calc::section s{14.3, 500, 600, 35, 5024, 300};
    constexpr std::int32_t n = 1000000;
    calc::stepper steps(calc::form_setup(s), n);
    std::int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(steps.step(i));
        i = i == n ? 0 : i + 1;
    }
}
BENCHMARK(core_step_software);

void text_line_software(benchmark::State& state) {
    std::vector<arith::xf> v;
    for (const long double x : sample_values(4096, 1))
        v.emplace_back(x);
    std::u16string line;
    line.reserve(64);
    std::size_t i = 0;
    for (auto _ : state) {
        line.clear();
        text::append_point_line(line, v[i], v[i + 1], u'.');
        benchmark::DoNotOptimize(line.data());
        i = (i + 2) & 4095;
    }
}
BENCHMARK(text_line_software);

}  // namespace
