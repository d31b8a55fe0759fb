/*
 * Makes a usable file stem from arbitrary text, then keeps the stems given out by one set
 * distinct.
 */
#include "cli/file_names.h"

namespace cli {

std::string picture_stem(std::string_view name) {
    std::string stem;
    stem.reserve(name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) {
            stem += '_';
        } else if (c == '.' && !stem.empty() && stem.back() == '.') {
            // No ".." survives: "a..b" becomes "a._b".
            stem += '_';
        } else {
            stem += ch;
        }
    }
    if (stem.size() > max_stem_bytes) {
        std::size_t cut = max_stem_bytes;
        // stem[cut] is the first byte dropped; while it is a UTF-8 continuation byte, back up so
        // no character is split.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    if (stem.empty())
        return "_";
    if (stem[0] == '.' || stem[0] == '-')
        stem[0] = '_';
    return stem;
}

std::string stem_set::claim(std::string stem, std::int64_t line) {
    if (taken_.insert(stem).second)
        return stem;
    std::string other = stem + "_line" + std::to_string(line);
    // The suffixed stem may itself be taken: "C3_line7" then gives "C3_line7_2".
    for (int k = 2; !taken_.insert(other).second; ++k)
        other = stem + "_line" + std::to_string(line) + "_" + std::to_string(k);
    return other;
}

}  // namespace cli
