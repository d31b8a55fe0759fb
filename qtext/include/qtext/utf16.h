// The one conversion between Qt's strings and the core's UTF-16 texts (no copy into the core,
// one copy out of it). Both hold UTF-16 units as they are, unpaired surrogates included.
//   utf16_of(QStringLiteral("a\u00b7b"))  -> u"a\u00b7b" (3 units, a view of the string's own)
//   to_qstring(u"\xd800x")               -> a QString of 2 units, the lone surrogate kept
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace qtext {

// A view of the string's units; valid while `s` lives unchanged.
inline std::u16string_view utf16_of(const QString& s) noexcept {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

inline QString to_qstring(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// A UTF-8 text of the core (a message, a verdict) as a QString.
inline QString from_utf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace qtext
