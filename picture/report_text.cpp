#include "report_text.h"

#include <algorithm>

#include "qtext/utf16.h"

namespace picture::detail {

namespace {

// Whether a break before s[i] would fall inside a number: between two digits, or between a
// digit and the point, comma or minus sign joined to it ("1.2", "3,5", "-4").
bool inside_number(const QString& s, qsizetype i) {
    if (i <= 0 || i >= s.size())
        return false;
    const QChar a = s.at(i - 1), b = s.at(i);
    const auto joiner = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-');
    };
    return (a.isDigit() && (b.isDigit() || joiner(b))) || (joiner(a) && b.isDigit());
}

}  // namespace

QString qs(std::u16string_view s) {
    return qtext::to_qstring(s);
}

QString latin(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// A text given by the user, as one line the sheet can draw: control characters (line breaks
// and tabs included) become U+FFFD, so the text never leaves its line.
QString one_line(QString s) {
    for (QChar& c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(0xFFFD);
    }
    return s;
}

// Whether `s` holds right-to-left text (Arabic, Hebrew, ...), or a mark that starts it.
bool right_to_left(const QString& s) {
    for (const char32_t c : s.toUcs4()) {
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO ||
            d == QChar::DirRLI)
            return true;
    }
    return false;
}

// `s` between U+2068 (first strong isolate) and U+2069 (pop directional isolate): its
// direction is its own, and neither it nor the sentence around it moves the other's words.
QString isolated(const QString& s) {
    return QChar(0x2068) + s + QChar(0x2069);
}

// `s` shortened to `room` points in `f`: cut with "..." and followed by its full length in
// characters when it does not fit. A right-to-left text keeps the "..." at its logical end,
// inside an isolate, so that it shows at the end the text is read to (its left).
QString fitted(const fonts& F, const QFont& f, const QString& given, double room) {
    // Only a start of the text can show; a text of millions of characters is never measured whole.
    const QString s = one_line(given.left(400));
    if (given.size() <= 400 && F.width_of(f, s) <= room)
        return s;
    // In a narrow place the length takes less room.
    const QString length =
        (room < 160 ? QStringLiteral(" (%1 chars)") : QStringLiteral(" (%1 characters)"))
            .arg(given.size());
    const QString tail = QChar(0x2026) + length;
    const double left_room = room - F.width_of(f, tail);
    qsizetype n = s.size();
    while (n > 0 && F.width_of(f, s.left(n)) > left_room)
        n = n > 40 && F.width_of(f, s.left(n / 2)) > left_room ? n / 2 : n - 1;
    // A surrogate pair is never split.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    if (right_to_left(s.left(n)))
        return isolated(s.left(n) + QChar(0x2026)) + length;
    return s.left(n) + tail;
}

// The words of `s` as lines of at most `room` points in `f`.
QStringList wrapped(const fonts& F, const QFont& f, const QString& s, double room) {
    QStringList lines;
    QString line;
    for (const QString& word : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && F.width_of(f, candidate) > room) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// The lines of `given` in at most `room` points of `f`, broken between words and, for a word
// longer than a line, inside it; at most `most` lines, the last cut with its length stated
// (fitted) when the text goes on.
QStringList lines_of(const fonts& F, const QFont& f, const QString& given, double room, int most) {
    const QString s = one_line(given.left(2000));
    QStringList lines;
    qsizetype at = 0;
    while (at < s.size() && lines.size() < most) {
        while (at < s.size() && s.at(at) == QLatin1Char(' '))
            ++at;
        if (lines.size() == most - 1) {
            const QString rest = s.mid(at);
            const bool whole = given.size() <= 2000 && F.width_of(f, rest) <= room;
            // The length stated is the whole text's; what shows is its start and this line.
            if (whole) {
                lines << rest;
            } else {
                QString cut = fitted(F, f, rest, room);
                const qsizetype open = cut.lastIndexOf(QLatin1Char('('));
                const qsizetype blank = cut.indexOf(QLatin1Char(' '), open);
                if (open >= 0 && blank > open)
                    cut = cut.left(open + 1) + QString::number(given.size()) + cut.mid(blank);
                lines << cut;
            }
            break;
        }
        // The longest start that fits, ending before a blank when there is one.
        qsizetype n = 1;
        while (at + n <= s.size() && F.width_of(f, s.mid(at, n)) <= room)
            ++n;
        --n;
        n = std::max<qsizetype>(n, 1);
        if (at + n < s.size()) {
            const qsizetype blank = s.lastIndexOf(QLatin1Char(' '), at + n);
            if (blank > at) {
                n = blank - at;
            } else {
                // Not inside a number ("1.2" never becomes "1" and ".2"), unless the line
                // holds nothing but the number's start.
                qsizetype m = n;
                while (m > 1 && inside_number(s, at + m))
                    --m;
                if (!inside_number(s, at + m))
                    n = m;
                if (s.at(at + n - 1).isHighSurrogate() && n > 1)
                    --n;
            }
        }
        lines << s.mid(at, n);
        at += n;
    }
    return lines;
}

}  // namespace picture::detail
