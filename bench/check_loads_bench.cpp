// The window's Check Loads... with 10^5 loads (the table's most), offscreen, on the real window
// and dialog after the default calculation:
//
//   import/100000          Import CSV... of a file of 10^5 loads into the empty table, and the
//                          events it causes (the table's and the diagram's repaint)
//   calculation/0          a click of Calculation without loads (the calculation, the drawing)
//   calculation/100000     the same with 10^5 loads in the table: the difference is the check
//                          after a calculation (the loads checked again, their marks drawn)
//   set_section/100000     the loads' check alone: loads_model::set_section over 10^5 loads
//   edit_one/100000        one cell typed (setData): the check of one row, the summary, the
//                          marks drawn again
//
//   check_loads_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/check_loads.h"

namespace {

constexpr int many = 100000;

// The loads of the file: N from 0 to 7 300 kN, M around the curve, some beyond it.
QByteArray loads_csv(int n) {
    QByteArray out = "name,N,M\n";
    out.reserve(n * 24);
    for (int i = 0; i < n; ++i) {
        const double N = 7300.0 * i / n;
        const double M = 200.0 + (i % 1000);
        out += "L" + QByteArray::number(i) + ',' + QByteArray::number(N, 'g', 7) + ',' +
               QByteArray::number(M, 'g', 7) + '\n';
    }
    return out;
}

struct stage {
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("loads.csv"));

    stage() {
        text::set_decimal_separator(u'.');
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
        form->Button1Click();
        form->check_loads();
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(loads_csv(many));
    }
    ui::check_loads_dialog& dialog() { return *form->loads_dialog(); }
    void settle() { QCoreApplication::processEvents(); }
    void fill() {
        dialog().import_file(path);
        settle();
    }
};

void import(benchmark::State& state) {
    stage s;
    for (auto _ : state) {
        s.dialog().import_file(s.path);
        s.settle();
        state.PauseTiming();
        s.dialog().model().undo_stack().undo();
        s.dialog().model().undo_stack().clear();
        s.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(import)->Arg(many)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void calculation(benchmark::State& state) {
    stage s;
    if (state.range(0) > 0)
        s.fill();
    for (auto _ : state) {
        s.form->Button1Click();
        s.settle();
    }
}
BENCHMARK(calculation)->Arg(0)->Arg(many)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void set_section(benchmark::State& state) {
    stage s;
    s.fill();
    const std::array<QString, 7> inputs{"500", "600", "35", "5024", "14.3", "300", "30"};
    for (auto _ : state) {
        s.dialog().model().set_section(inputs, u'.');
    }
}
BENCHMARK(set_section)->Arg(many)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void edit_one(benchmark::State& state) {
    stage s;
    s.fill();
    ui::loads_model& m = s.dialog().model();
    const QModelIndex cell = m.index(5, ui::loads_model::M_column);
    int k = 0;
    for (auto _ : state) {
        m.setData(cell, QString::number(100 + (k++ % 2)));
        s.settle();
    }
}
BENCHMARK(edit_one)->Arg(many)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
