// Random sections for the scripts that compare two builds of pmmcurve-cli byte for byte
// (scripts/compare-outputs.sh, used by scripts/compare-soft.sh and scripts/test-arm64.sh).
//
//   random_sections FIRST COUNT  ->  a --batch table on standard output:
//     name,B,H,as1,As,fcu,Fy,steps,N,M
//     s0,517.3,6.2E2,35,5024,14.3,300,12,1234,56.7
//     ...
//
// Section i (named s<i>) depends on i alone, so a run can be cut into pieces that give the same
// rows. Every number is a text built from random digits (no floating-point arithmetic here), over
// wide ranges: mostly plausible sections, then any magnitude from 1e-330 to 1e330 (underflow and
// overflow where a result is stored), texts that do not read, zero and negative sizes, step counts
// in hexadecimal or out of range, and a design load (N, M) or none, so that failing sections and
// every verdict come up. No field holds a comma, a quote or a blank line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// splitmix64: a fixed generator (the same numbers with every compiler and library).
struct rng64 {
    std::uint64_t s;
    std::uint64_t operator()() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform enough in [lo, hi].
    long in(long lo, long hi) {
        return lo + static_cast<long>((*this)() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int per_thousand) {
        return (*this)() % 1000 < static_cast<std::uint64_t>(per_thousand);
    }
};

const char* const odd_texts[] = {"",          "x",      "0",      "-0",      ".",      "-1",
                                 " 7 ",       "1e5000", "1E4933", "1e-5000", "4e-320", "+2.5",
                                 "1.18E4932", "0.0001", "1E400",  "-1E-400", "7e"};

// A decimal text of about 10^e, e in [e_low, e_high]: 1 to 9 significant digits, a point
// anywhere or none, an exponent part or none.
std::string decimal(rng64& r, long e_low, long e_high) {
    const long e = r.in(e_low, e_high);
    const long n = r.in(1, r.chance(200) ? 20 : 9);
    std::string digits(1, static_cast<char>('1' + r() % 9));
    for (long i = 1; i < n; ++i)
        digits += static_cast<char>('0' + r() % 10);
    // value = 0.digits x 10^(e + 1): write it as int.frac x 10^x.
    long point = r.in(0, n);  // digits before the point
    long x = e + 1 - point;
    std::string s = digits.substr(0, static_cast<std::size_t>(point));
    if (s.empty())
        s = "0";
    if (point < n)
        s += "." + digits.substr(static_cast<std::size_t>(point));
    // Without an exponent part when it is short to write as fixed point.
    if (x == 0 && !r.chance(300))
        return s;
    if (x > 0 && x <= 6 && point == n && r.chance(500))
        return s + std::string(static_cast<std::size_t>(x), '0');
    return s + (r.chance(500) ? "E" : "e") + std::to_string(x);
}

// A field of a section: mostly about 10^[e_low, e_high], sometimes anything.
std::string field(rng64& r, long e_low, long e_high) {
    const auto k = r() % 1000;
    if (k < 15)
        return odd_texts[r() % (sizeof odd_texts / sizeof *odd_texts)];
    if (k < 45)
        return decimal(r, -330, 330);
    if (k < 60)
        return "-" + decimal(r, e_low, e_high);
    return decimal(r, e_low, e_high);
}

std::string steps(rng64& r) {
    const auto k = r() % 1000;
    if (k < 20) {
        const char* const odd[] = {"0", "-3", "$1E", "0x10", "x", "2147483648", "1e3", "", " 4"};
        return odd[r() % (sizeof odd / sizeof *odd)];
    }
    if (k < 80)
        return std::to_string(r.in(81, 400));
    return std::to_string(r.in(1, 80));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: random_sections FIRST COUNT\n");
        return 2;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    std::string out = "name,B,H,as1,As,fcu,Fy,steps,N,M\n";
    for (std::uint64_t i = first; i < first + count; ++i) {
        rng64 r{0x5EC7105EED ^ (i * 0x2545F4914F6CDD1DULL)};
        r();
        out += "s" + std::to_string(i);
        out += "," + field(r, 0, 4);   // B (mm)
        out += "," + field(r, 0, 4);   // H (mm)
        out += "," + field(r, -1, 3);  // as1 (mm)
        out += "," + field(r, 0, 6);   // As (mm^2)
        out += "," + field(r, -1, 3);  // fcu (MPa)
        out += "," + field(r, 1, 4);   // Fy (MPa)
        out += "," + steps(r);
        if (r.chance(150)) {
            out += ",,";  // no load
        } else {
            out += "," + (r.chance(100) ? std::string("-") : std::string()) + field(r, 0, 6);  // N
            out += "," + field(r, -1, 5);                                                      // M
        }
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
