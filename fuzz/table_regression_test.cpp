// table_fuzz's body on every seed and saved finding of corpus/table/, and the outcomes of the
// seeds that stand for a rule of the table reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "table_entry.h"

namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(PMM_FUZZ_CORPUS_DIR) / "table";

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(table_corpus, every_file_keeps_the_rules) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    EXPECT_GE(files.size(), 20u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        try {
            fuzz::table_entry(file_bytes(file));
        } catch (const fuzz::table_violation& v) {
            ADD_FAILURE() << v.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception escaped: " << e.what();
        }
    }
}

TEST(table_corpus, seeds_that_stand_for_a_rule) {
    struct case_t {
        const char* seed;
        std::size_t rows;
        std::int64_t error_line;  // 0: none
        bool header_error;
    };
    const case_t cases[] = {
        {"plain", 2, 0, false},
        {"bom_crlf_semicolon_quoted_commas", 2, 0, false},
        {"blank_lines", 2, 0, false},
        {"quoted_line_breaks", 2, 0, false},
        {"header_only", 0, 0, false},
        {"empty", 0, 1, true},
        {"unknown_column", 0, 1, true},
        {"column_twice", 0, 1, true},
        {"quote_inside_field", 1, 3, false},
        {"text_after_quote", 0, 2, false},
        {"quote_not_closed", 1, 3, false},
        {"not_utf8_in_a_quoted_line", 0, 3, false},
        {"character_split_by_the_delimiter", 1, 3, false},
        {"field_count", 1, 3, false},
        {"one_byte_reads", 3, 0, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.seed);
        const fuzz::table_outcome o = fuzz::table_entry(file_bytes(corpus / c.seed));
        EXPECT_EQ(o.rows.size(), c.rows);
        EXPECT_EQ(o.error_line.value_or(0), c.error_line) << o.error;
        EXPECT_EQ(o.header_error, c.header_error);
    }
}

TEST(table_corpus, a_broken_rule_is_reported) {
    // The body checks what it claims to: an input whose outcome is not a table at all is
    // still an outcome, never a violation; an empty input is nothing.
    EXPECT_TRUE(fuzz::table_entry({}) == fuzz::table_outcome{});
    const std::vector<std::uint8_t> garbage{0x40, 0xff, 0x00, '"', '\r'};
    const fuzz::table_outcome o = fuzz::table_entry(garbage);
    EXPECT_TRUE(o.error_line.has_value());
}

}  // namespace
