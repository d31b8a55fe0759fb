// worksheet_fuzz's body on every seed and saved finding of corpus/worksheet/, and the outcomes
// of the seeds that stand for a rule of the worksheet reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "worksheet_entry.h"

namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(PMM_FUZZ_CORPUS_DIR) / "worksheet";

// Reads through stream buffer iterators, which skip no whitespace. Where char is signed, a byte
// such as 0xFF arrives as -1 and converts back to 255. A file that cannot be opened gives an empty
// vector, not a failure here.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(worksheet_corpus, every_file_keeps_the_rules) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    // directory_iterator gives entries in no specified order; sorting keeps the order of reported
    // failures the same from run to run.
    std::sort(files.begin(), files.end());
    // Without a lower bound, an empty directory would pass, as the loop below would check nothing.
    EXPECT_GE(files.size(), 15u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // worksheet_violation is itself a std::exception through std::logic_error, so its handler
        // must come first to keep a broken rule apart from an escaped exception. Both handlers
        // record a failure without ending the test, so the remaining files still run.
        try {
            fuzz::worksheet_entry(file_bytes(file));
        } catch (const fuzz::worksheet_violation& v) {
            ADD_FAILURE() << v.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception escaped: " << e.what();
        }
    }
}

TEST(worksheet_corpus, seeds_that_stand_for_a_rule) {
    // The message is compared whole, so a change of wording or of a reported position fails the
    // case. The load count counts only for seeds that are read; beside a message its 0 is not
    // looked at.
    struct case_t {
        const char* seed;
        std::string error;  // "": read
        std::size_t loads;
    };
    const case_t cases[] = {
        {"default", "", 0},
        {"loads_and_title_block", "", 2},
        {"unknown_keys", "", 1},
        {"decimal_comma", "", 1},
        {"byte_order_mark", "", 0},
        {"escapes", "", 1},
        {"nested_deep", "line 1, column 179: nested deeper than 64 levels", 0},
        {"nul_after_the_object", "line 2, column 1: not valid JSON: a NUL byte", 0},
        {"key_twice", "inputs.B is given twice", 0},
        {"load_key_twice", "loads[0].N is given twice", 0},
        {"version_twice", "format_version is given twice", 0},
        {"newer_version", "format_version 2 is newer than version 1, the newest this program reads",
         0},
        {"not_utf8", "not valid UTF-8 at line 1, column 66", 0},
        {"cut_short",
         "line 1, column 59: not valid JSON: syntax error while parsing value - "
         "invalid string: missing closing quote; last read: '\"3'",
         0},
        // A character that cannot begin a token is quoted whole, not its first byte.
        {"finding_a_character_cut_in_a_parse_error",
         "line 1, column 2: not valid JSON: syntax error while parsing object key - invalid "
         "literal; last read: '{\xC3\xBC'; expected string literal",
         0},
        {"separator_beyond_the_basic_plane",
         "separator \"\xF0\x9F\x98\x80\" is beyond U+FFFF; a separator is one character up to "
         "U+FFFF",
         0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.seed);
        const worksheet::read_result r = fuzz::worksheet_entry(file_bytes(corpus / c.seed));
        EXPECT_EQ(r.error, c.error);
        // EXPECT_EQ does not stop the test, so a seed that unexpectedly fails to read still gets
        // here; testing r.sheet avoids dereferencing an empty optional.
        if (c.error.empty() && r.sheet) {
            EXPECT_EQ(r.sheet->loads.size(), c.loads);
        }
    }
}

TEST(worksheet_corpus, a_broken_rule_is_reported) {
    // Any bytes are an outcome, never a violation: nothing, and bytes that are no JSON.
    EXPECT_FALSE(fuzz::worksheet_entry({}).error.empty());
    // 0xff can occur nowhere in well-formed UTF-8, so these bytes are refused from the first one
    // on.
    const std::vector<std::uint8_t> garbage{0xff, 0x00, '"', '['};
    EXPECT_FALSE(fuzz::worksheet_entry(garbage).error.empty());
}

}  // namespace
