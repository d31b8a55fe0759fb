// pmm_soft_diff: the software 80-bit arithmetic against the x87 unit on many random operand
// pairs, for the long runs the test suite cannot afford (arith/tests runs a million an operation).
//
//   pmm_soft_diff [pairs an operation, default 1e9] [seed, default 1]
//
// Every operation of arith/soft_check.h gets its pairs from the same operand source as the tests
// (any exponent, exponents close together, the edges of the range, runs of ones and zeros,
// special values; drawn from fast_bits, not the tests' std::mt19937_64), then each conversion into
// the format gets as many random bit patterns. Prints a line an operation (pairs, differences, the
// pairs that failed on both sides, wall and CPU seconds, pairs a CPU second) and the first
// differences; exits 1 on any.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "arith/soft_check.h"

namespace check = arith::check;

namespace {
// The CPU time of the process: the rate stays meaningful on a shared machine.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

int main(int argc, char** argv) {
    const auto count = static_cast<std::uint64_t>(argc > 1 ? std::strtod(argv[1], nullptr) : 1e9);
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::uint64_t total_differences = 0;
    const auto start = std::chrono::steady_clock::now();
    const double start_cpu = cpu_seconds();
    const auto report = [&](const char* what, std::uint64_t differences, std::uint64_t failed,
                            std::chrono::steady_clock::time_point since, double since_cpu) {
        const std::chrono::duration<double> s = std::chrono::steady_clock::now() - since;
        const double cpu = cpu_seconds() - since_cpu;
        std::printf(
            "%-13s %llu pairs, %llu differences, %llu failed, %.1f s, %.1f s CPU, "
            "%.2e pairs/s\n",
            what, static_cast<unsigned long long>(count),
            static_cast<unsigned long long>(differences), static_cast<unsigned long long>(failed),
            s.count(), cpu, static_cast<double>(count) / cpu);
        std::fflush(stdout);
        total_differences += differences;
    };
    for (int o = 0; o < check::operation_count; ++o) {
        const auto op = static_cast<check::operation>(o);
        check::basic_operand_source<check::fast_bits> source(seed * 1000003u +
                                                             static_cast<unsigned>(o));
        std::uint64_t differences = 0, failed = 0;
        const auto since = std::chrono::steady_clock::now();
        const double since_cpu = cpu_seconds();
        for (std::uint64_t i = 0; i < count; ++i) {
            arith::xf_parts a, b;
            source.pair(op, a, b);
            const int p = op == check::operation::scale ? source.power() : 0;
            const check::mismatch m = check::compare(op, a, b, p);
            failed += *m.soft.failure && *m.hard.failure ? 1 : 0;
            if (m.found && ++differences <= 10)
                std::printf("%s %s %s power %d: soft %s, hard %s\n", check::name(op),
                            check::describe(a).c_str(), check::describe(b).c_str(), p,
                            check::describe(m.soft).c_str(), check::describe(m.hard).c_str());
        }
        report(check::name(op), differences, failed, since, since_cpu);
    }
    const char* names[] = {"from_double", "from_int64", "from_uint64"};
    for (int c = 0; c < 3; ++c) {
        check::basic_operand_source<check::fast_bits> source(seed * 7919u +
                                                             static_cast<unsigned>(c));
        std::uint64_t differences = 0;
        const auto since = std::chrono::steady_clock::now();
        const double since_cpu = cpu_seconds();
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t bits = source.bits();
            if (i % 4 == 1)
                bits >>= bits % 64;
            if (!check::same_conversion(static_cast<check::conversion>(c), bits) &&
                ++differences <= 10)
                std::printf("%s %016llx differs\n", names[c],
                            static_cast<unsigned long long>(bits));
        }
        report(names[c], differences, 0, since, since_cpu);
    }
    const std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
    std::printf("total: %llu differences, %.1f s, %.1f s CPU\n",
                static_cast<unsigned long long>(total_differences), s.count(),
                cpu_seconds() - start_cpu);
    return total_differences == 0 ? 0 : 1;
}
