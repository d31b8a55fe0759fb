// How the widgets' key tables read a key press: the input box's (edit_box.cpp) and the point
// list's (memo.cpp) rows each name the desktop's standard binding, keys of their own, or both.
#pragma once

#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <array>

namespace widgets {

// Every modifier but `m`: as `ignored`, a key that must (or must not) be pressed with `m`.
constexpr Qt::KeyboardModifiers all_modifiers_but(Qt::KeyboardModifiers m) {
    return Qt::KeyboardModifiers(Qt::KeyboardModifierMask) & ~m;
}

// A key of a table's own: `key` with exactly `modifiers` held, the modifiers in `ignored` left out
// of the comparison. Qt::Key_unknown matches nothing.
//   {Qt::Key_Y, Qt::ControlModifier, Qt::KeypadModifier}        Ctrl+Y, on the keypad too
//   {Qt::Key_Backspace, {}, all_modifiers_but(Qt::ControlModifier)}  Backspace without Ctrl
struct key_chord {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    Qt::KeyboardModifiers ignored;

    bool matches(const QKeyEvent* e) const {
        return key != Qt::Key_unknown && e->key() == key &&
               (e->modifiers() & ~ignored) == modifiers;
    }
};

// The keys of one row: the desktop's binding `standard` (QKeySequence::UnknownKey: none) and up to
// two keys of the table's own.
struct key_set {
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    std::array<key_chord, 2> own{};

    bool matches(const QKeyEvent* e) const {
        if (standard != QKeySequence::UnknownKey && e->matches(standard))
            return true;
        return std::any_of(own.begin(), own.end(),
                           [e](const key_chord& k) { return k.matches(e); });
    }
};

}  // namespace widgets
