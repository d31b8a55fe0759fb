// Picture file names from row names (cli/file_names.h): always one plain name inside the folder.
#include "cli/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace cli_test {
namespace {

TEST(file_names, a_stem_is_a_plain_name_in_the_folder) {
    struct case_t {
        std::string name, stem;
    };
    // A dot after another dot becomes "_", and so does a leading dot or hyphen: "..." is "._." by
    // the first rule and "__." by the second. The sample with a NUL states its length, 5, because
    // the literal alone would end at "a".
    const case_t cases[] = {
        // The header's examples.
        {"C1", "C1"},
        {"a..b", "a._b"},
        {"../etc/x", "___etc_x"},
        {"-rf", "_rf"},
        {"", "_"},
        // Separators and controls, dots, leading characters.
        {"a/b\\c", "a_b_c"},
        {std::string("a\0b\n\x7f", 5), "a_b__"},
        {"..", "__"},
        {"...", "__."},
        {".hidden", "_hidden"},
        {"x.png", "x.png"},
        {"--help", "_-help"},
        {"C 3 (east)", "C 3 (east)"},
        {"Stütze 7", "Stütze 7"},
        {"/", "_"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::picture_stem(c.name), c.stem);
    }
}

TEST(file_names, long_names_are_cut_between_characters) {
    const std::string two_byte_letters = [] {
        std::string s;
        for (int i = 0; i < 150; ++i)
            s += "\xc3\xbc";  // 300 bytes
        return s;
    }();
    const std::string stem = cli::picture_stem(two_byte_letters);
    // The limit counts bytes, not letters: 200 bytes are 100 whole two-byte letters.
    EXPECT_EQ(stem.size(), 200u);
    EXPECT_EQ(stem, two_byte_letters.substr(0, 200));
    const std::string stem_odd = cli::picture_stem("x" + two_byte_letters);
    // After "x", 99 letters fill 1 + 198 = 199 bytes; the next would end at byte 201, so it is
    // left out whole.
    EXPECT_EQ(stem_odd.size(), 199u);  // not in the middle of a letter
    EXPECT_EQ(std::string(1000, 'a').substr(0, 200), cli::picture_stem(std::string(1000, 'a')));
}

TEST(file_names, each_row_gets_its_own_stem) {
    cli::stem_set stems;
    EXPECT_EQ(stems.claim("C1", 2), "C1");
    EXPECT_EQ(stems.claim("C2", 3), "C2");
    EXPECT_EQ(stems.claim("C1", 4), "C1_line4");
    EXPECT_EQ(stems.claim("C1_line6", 5), "C1_line6");
    EXPECT_EQ(stems.claim("C1", 6), "C1_line6_2");
    EXPECT_EQ(stems.claim("C1", 6), "C1_line6_3");
}

}  // namespace
}  // namespace cli_test
