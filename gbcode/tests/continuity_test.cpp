// The branches of the closed curve meet without a jump: at every boundary of every side of
// random sections, the moments of the last force of the lower branch and the first force of the
// upper one (one unit in the last place apart) differ by less than 1e-12 of the side's moment
// scale: the larger of the two moments and the balanced moment M_u(N_b). The scale has to be
// the side's, not the two moments': near the top of the curve M passes through zero, and there
// one unit in the last place of N alone moves M by dM/dN ulp(N), up to 1e-11 of M itself.
// 10^3 sections here; PMM_SWEEP_SCALE=100 (the PMM_SLOW_TESTS build) makes it 10^5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "gbcode/section.h"

#ifndef PMM_SWEEP_SCALE
#define PMM_SWEEP_SCALE 1
#endif

namespace {

using gbcode::capacity;
using gbcode::side;

TEST(continuity, branches_meet_without_a_jump_on_random_sections) {
    constexpr int sections = 1000 * PMM_SWEEP_SCALE;
    std::mt19937_64 gen(36);
    std::uniform_real_distribution<double> B(150, 1500), H(150, 2000), cover(15, 90),
        ratio(0, 0.025), unit(0, 1);
    std::uniform_int_distribution<std::size_t> concrete(0, gbcode::concrete_grades.size() - 1),
        steel(0, gbcode::steel_grades.size() - 1);
    long boundaries = 0;
    double worst = 0;
    for (int k = 0; k < sections; ++k) {
        gbcode::section_input in;
        in.B = B(gen);
        in.H = H(gen);
        in.as1 = std::min(cover(gen), in.H / 4);
        in.as2 = std::min(cover(gen), in.H / 4);
        in.As = ratio(gen) * in.B * in.H;
        // Equal faces a quarter of the time, else anything from none to twice the bottom's.
        in.As2 = unit(gen) < 0.25 ? in.As : 2 * unit(gen) * in.As;
        in.materials.concrete = std::string(gbcode::concrete_grades[concrete(gen)].name);
        in.materials.steel = std::string(gbcode::steel_grades[steel(gen)].name);
        const capacity c(gbcode::form_section(in));
        for (side sd : {side::positive, side::negative}) {
            for (const gbcode::boundary& b : c.boundaries(sd)) {
                const gbcode::state lower = *c.at(b.N, sd);
                const gbcode::state upper = *c.at(std::nextafter(b.N, INFINITY), sd);
                ASSERT_EQ(lower.branch, b.below);
                ASSERT_EQ(upper.branch, b.above);
                const double balanced = std::fabs(c.at(c.N_b(sd), sd)->M);
                const double scale = std::max({std::fabs(lower.M), std::fabs(upper.M), balanced});
                const double relative = std::fabs(lower.M - upper.M) / scale;
                worst = std::max(worst, relative);
                ++boundaries;
                EXPECT_LT(relative, 1e-12)
                    << "section " << k << " side " << int(sd) << " at N " << b.N << ": "
                    << gbcode::branch_key(b.below) << " " << lower.M << ", "
                    << gbcode::branch_key(b.above) << " " << upper.M;
            }
        }
    }
    RecordProperty("boundaries", std::to_string(boundaries));
    RecordProperty("worst", std::to_string(worst));
    std::printf("%ld boundaries, largest relative difference %.3g\n", boundaries, worst);
    EXPECT_GT(boundaries, 3L * sections);
}

}  // namespace
