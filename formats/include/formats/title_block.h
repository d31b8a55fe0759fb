// The title block of a calculation sheet: who made it, for what, and when. Six texts, each
// one line, kept as given (UTF-16); the report shows them in this order, under these labels.
//
// The keys name the fields on the command line (--title-block KEY=VALUE), in a title-block
// file (KEY=VALUE lines) and in the window's settings:
//   project "Project", member "Member", calculated_by "Calculated by", checked_by "Checked by",
//   revision "Revision", date "Date"
// An empty date is the report's own date (picture/report.h).
//
// A title-block file is UTF-8 text (a leading byte-order mark skipped), one KEY=VALUE a line,
// "\n" or "\r\n" between lines. Lines that are empty or hold only blanks, and lines whose first
// character other than a blank is "#", are skipped. The key is the text before the first "=",
// the value the text after it, each without the blanks (spaces, tabs) around it. A later line of
// a key replaces an earlier one. --title-block's KEY=VALUE is read the same way.
//   set_title_field(b, "member=C1 (grid B/4)")  -> "", b.member == u"C1 (grid B/4)"
//   set_title_field(b, "date=")                 -> "", b.date == u""
//   set_title_field(b, "colour=red")            -> "unknown title-block key \"colour\" (project,
//                                                  member, calculated_by, checked_by, revision,
//                                                  date)"
//   set_title_field(b, "project")               -> "a title-block field is KEY=VALUE, not
//                                                  \"project\""
//   read_title_block(b, "# job\nproject=Depot\r\nrevision = B\n") -> "", project "Depot",
//                                                  revision "B"
//   read_title_block(b, "project=x\nnonsense\n") -> "line 2: a title-block field is ..."
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace formats {

struct title_block {
    std::u16string project, member, calculated_by, checked_by, revision, date;
    friend bool operator==(const title_block&, const title_block&) = default;
};

struct title_field {
    std::string_view key;
    std::string_view label;
    std::u16string title_block::*text;
};
inline constexpr std::array<title_field, 6> title_fields{{
    {"project", "Project", &title_block::project},
    {"member", "Member", &title_block::member},
    {"calculated_by", "Calculated by", &title_block::calculated_by},
    {"checked_by", "Checked by", &title_block::checked_by},
    {"revision", "Revision", &title_block::revision},
    {"date", "Date", &title_block::date},
}};

// The field named `key`, or nullptr.
constexpr const title_field* find_title_field(std::string_view key) noexcept {
    for (const title_field& f : title_fields) {
        if (f.key == key)
            return &f;
    }
    return nullptr;
}

// One "KEY=VALUE" as read: the field it sets and its value, to apply to a title block later.
struct title_setting {
    const title_field* field = nullptr;
    std::u16string value;
    void apply(title_block& block) const {
        if (field != nullptr)
            block.*(field->text) = value;
    }
    friend bool operator==(const title_setting&, const title_setting&) = default;
};

// Reads one "KEY=VALUE" (UTF-8) into `out`; returns "" or why it could not (see above). A value
// that is not well-formed UTF-8 is refused.
std::string read_title_setting(std::string_view key_value, title_setting& out);

// Sets the field of one "KEY=VALUE": read_title_setting, then applied.
std::string set_title_field(title_block& block, std::string_view key_value);

// Sets the fields of a title-block file's text; returns "" or the first line's failure,
// "line N: ...". The fields of the lines before it are set.
std::string read_title_block(title_block& block, std::string_view file_text);

}  // namespace formats
