// Writes the seed files of write_forms_fuzz: a control byte (the separator, harness.h), then
// ten bytes per 80-bit value. Not part of the build; from the project root:
//   g++ -std=c++20 fuzz/write_forms_seeds.cpp -o /tmp/write_forms_seeds
//   /tmp/write_forms_seeds fuzz/corpus/write_forms
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// One file to write: its name within the target directory, the byte it starts with, and the values
// that follow in order.
struct seed_file {
    const char* name;
    char control;
    std::vector<long double> values;
};

// A raw pattern: significand with its explicit integer bit, then sign and exponent.
long double pattern(std::uint64_t significand, std::uint16_t sign_exponent) {
    // Set in full beforehand, since the last copy fills only ten bytes of the object.
    long double v = 0;
    unsigned char raw[sizeof(long double)] = {};
    // The layout is the x87 one on a little-endian machine: significand in bytes 0 to 7, sign and
    // exponent in bytes 8 and 9. For example, 0x8000000000000000 with 0x3FFF is 1.0, while
    // 0x4000000000000000 with 0x3FFF has the integer bit clear, which no literal can produce.
    std::memcpy(raw, &significand, 8);
    std::memcpy(raw + 8, &sign_exponent, 2);
    std::memcpy(&v, raw, 10);
    return v;
}

// The parameter rounds the literal to a double's 53 bits before it is widened, so
// from_double(243.48) is a different value from 243.48L, which keeps 64 bits.
constexpr long double from_double(double d) {
    return d;
}

}  // namespace

// Exits with 2 on wrong usage and 1 when a file cannot be opened; files written before that stay.
// The directory must exist already, as fopen does not create it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_forms_seeds <directory>\n");
        return 2;
    }
    const long double inf = std::numeric_limits<long double>::infinity();
    const std::vector<seed_file> files = {
        {"zeros", '0', {0.0L, -0.0L}},
        {"table_values",
         '0',
         {243.48L, -243.48L, 867.7143699020979L, 1120.4159620699302L, 0.9530440953949807L,
          3.3493333333333335L, 1460.88L}},
        {"rounding_edges", '0', {9.99999951L, 2.5L, 0.0625L, -0.0004L, -0.6L, -0.4L, 0.5L, 1.5L}},
        {"table_values_from_doubles",
         '0',
         {from_double(243.48), from_double(867.7143699020979), from_double(0.9530440953949807)}},
        {"short_exponent_threshold",
         '0',
         {999999999999999999.5L, 999999999999999999.4375L, 1e18L, -1.5e19L, 1e20L}},
        {"extremes",
         '0',
         {LDBL_MAX, -LDBL_MAX, LDBL_MIN, -LDBL_MIN, LDBL_MIN * 1.0000001L, from_double(DBL_MAX),
          from_double(DBL_MIN)}},
        {"subnormals", '0', {LDBL_TRUE_MIN, -LDBL_TRUE_MIN, LDBL_MIN / 2, from_double(4.9e-324)}},
        {"non_finite", '0', {inf, -inf, std::numeric_limits<long double>::quiet_NaN()}},
        {"invalid_encodings",
         '0',
         {pattern(0x4000000000000000ULL, 0x3FFF), pattern(0x8000000000000001ULL, 0x0000),
          pattern(0x0000000000000000ULL, 0x7FFF), pattern(0x4000000000000000ULL, 0x7FFF),
          pattern(0, 0x4000)}},
        {"comma_separator", '1', {243.48L, -1.5e19L, 0.0625L}},
        {"arabic_separator", '2', {243.48L, 1e20L, 2.5L}},
        {"powers_of_ten",
         '0',
         {1e-5L, 1e-4L, 1e-3L, 1e-2L, 0.1L, 1.0L, 10.0L, 1e17L, 1e19L, 1e100L, 1e-100L, 1e4000L,
          1e-4000L}},
        {"nines",
         '0',
         {0.9999995L, 0.9995L, 0.4999999L, 99999.9995L, 999999999999999999.0L,
          9.9999999999999999e17L}},
        {"point_lines_default",
         '0',
         {0.0L, 798.816L, 2191.32L, 1120.415962L, 7304.4L, 0.953044095L}},
    };
    for (const seed_file& f : files) {
        const std::string path = std::string(argv[1]) + "/" + f.name;
        // Binary mode keeps a value byte of 0x0A from being translated on platforms that do so; an
        // existing file of the name is replaced.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        std::fputc(f.control, out);
        // Only the ten bytes that hold the value are written, not the padding up to sizeof(long
        // double). The three values of comma_separator thus give 1 + 3 * 10 = 31 bytes, with
        // values at offsets 1, 11 and 21, where write_forms_entry looks for them.
        for (const long double v : f.values)
            std::fwrite(&v, 1, 10, out);
        std::fclose(out);
    }
    return 0;
}
