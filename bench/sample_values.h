// Values like those of a point list: 7 to 17 significant digits, kN and kN*m from 1e-3 to 1e5,
// and one in 16 a short decimal (ties near the cut). The same values for the same seed in every
// benchmark.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

inline std::vector<long double> sample_values(std::size_t count, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> exponent(-3, 5);
    std::vector<long double> v(count);
    for (auto& x : v) {
        const long double m = std::pow(10.0L, exponent(rng));
        x = (rng() & 1 ? m : -m) * (1 + (rng() % 1000) * 1e-9L);
        if (rng() % 16 == 0)
            x = std::nearbyint(x * 1000) / 1000;
    }
    return v;
}
