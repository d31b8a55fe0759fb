// The calculation sheet of the default section with many design loads: the PDF's bytes
// (picture::report_pdf), from loads already checked to the finished file. The sheet of 10^5
// loads is meant to take at most 2 s and ten pages (bench/README.md).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "calc/calculation.h"
#include "calc/loads.h"
#include "picture/report.h"
#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "worksheet/sheet.h"

namespace {

class no_sink final : public calc::calculation_sink {
  public:
    void rebar_ratio(double, std::u16string_view) override {}
    void list_emptied() override {}
    bool point(std::int32_t, const calc::point&, std::u16string_view) override { return true; }
};

void sheet_of_loads(benchmark::State& state) {
    calc::growable_array forces, moments;
    std::int32_t step_count = 0;
    no_sink sink;
    const calc::outcome out =
        calc::run_calculation(calc::initial_texts, u'.', {forces, moments, step_count}, sink);
    worksheet::sheet_source d;
    d.inputs = {u"500", u"600", u"35", u"5024", u"14.3", u"300", u"30"};
    d.rebar_ratio = u"3.349";
    d.capacities = *out.capacities;
    d.axial_forces = forces.values();
    d.moments = moments.values();
    d.step_count = step_count;
    d.version = u"1.0.0.0";
    d.made = 1797413400;  // 2026-12-16 09:30:00 UTC
    calc::load_check check(calc::initial_texts, u'.');
    const auto count = std::size_t(state.range(0));
    for (std::size_t i = 0; i < count; ++i) {
        // Spread over -500 .. 8500 kN and 0 .. 1300 kN*m, as a load schedule's would be.
        const double N = double((i * 7919) % 9000) - 500, M = double((i * 104729) % 1300);
        d.loads.push_back({QString::number(i + 1).toStdU16String(),
                           QString::number(N).toStdU16String(), QString::number(M).toStdU16String(),
                           check.check(N, M)});
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = picture::report_pdf(d);
        bytes = std::size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(sheet_of_loads)->Arg(1)->Arg(300)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
