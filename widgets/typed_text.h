// Whether a key press inserts its text, for the point list and the input boxes alike.
#pragma once

#include <QKeyEvent>

namespace widgets {

// Printable and format characters (and a surrogate pair) insert themselves, except with Ctrl or
// Ctrl+Shift held: those are commands (Ctrl+Alt is AltGr on some keyboards). Modifiers in
// `ignored` are left out of that test: the point list leaves out the keypad's, the input boxes
// decide as QLineEdit does and leave out none.
inline bool is_typed_text(const QKeyEvent* e, Qt::KeyboardModifiers ignored = {}) {
    const QString t = e->text();
    if (t.isEmpty())
        return false;
    const QChar c = t.front();
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers m = e->modifiers() & ~ignored;
    if (m == Qt::ControlModifier || m == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
        return true;
    return c.isHighSurrogate() && t.size() > 1 && t.at(1).isLowSurrogate();
}

}  // namespace widgets
