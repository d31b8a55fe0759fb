// Writes the double forms of std::to_chars that the program uses, one line per value and form,
// for a fixed set of values: built natively with the system's C++ library and for WebAssembly
// with web/compat/to_chars.h in its place, the two outputs must be the same bytes
// (web/test/to_chars.test.mjs).
//
//   to_chars_probe [COUNT]     COUNT random bit patterns besides the chosen values (default 200000)
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15u;
std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

void put(const char* form, double v, std::to_chars_result r, const char* buffer) {
    std::printf("%s %016llx %.*s\n", form,
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)),
                int(r.ptr - buffer), buffer);
}

void write(double v) {
    char b[1600];
    put("shortest", v, std::to_chars(b, b + sizeof b, v), b);
    put("fixed", v, std::to_chars(b, b + sizeof b, v, std::chars_format::fixed), b);
    put("general15", v, std::to_chars(b, b + sizeof b, v, std::chars_format::general, 15), b);
    for (const int d : {0, 1, 2, 3, 6})
        put("fixed_d", v, std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, d), b);
    if (std::fabs(v) < 1e300)
        put("fixed1100", v, std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 1100), b);
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 200000;
    std::vector<double> chosen = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  0.5,
                                  2.5,
                                  1e-4,
                                  1e-5,
                                  9.999e-5,
                                  1e15,
                                  1e16,
                                  1e17,
                                  1e21,
                                  123456789012345678.0,
                                  3.349,
                                  7304.4,
                                  798.816,
                                  1084.936031,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(),
                                  0.3,
                                  2.0 / 3.0};
    for (int e = -1074; e <= 1023; ++e) {  // powers of two: the uneven gaps around them
        chosen.push_back(std::ldexp(1.0, e));
        chosen.push_back(std::nextafter(std::ldexp(1.0, e), 0.0));
    }
    for (int e = -20; e <= 22; ++e) {  // powers of ten and their neighbours
        const double p = std::pow(10.0, e);
        chosen.push_back(p);
        chosen.push_back(std::nextafter(p, 0.0));
        chosen.push_back(std::nextafter(p, 1e300));
    }
    for (const double v : chosen)
        write(v);
    for (long i = 0; i < count; ++i) {
        const std::uint64_t bits = next();
        const double v = std::bit_cast<double>(bits);
        if (!std::isfinite(v))
            continue;
        write(v);
        // Numbers of a sheet's size: a few digits, a power of ten.
        const double small = double(bits % 2000000) / std::pow(10.0, double((bits >> 32) % 9));
        write(small);
    }
}
