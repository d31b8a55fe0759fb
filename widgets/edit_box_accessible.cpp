/*
 * Answers assistive technologies about an edit_box and carries their edits to it. The object holds
 * no copy of the text, caret or selection: each call asks the live widget, so answers are current.
 * Calls that change the text first pass writable(), while those that move the caret or the
 * selection do not. The installer at the end registers the class with Qt, which then makes an
 * interface when one is wanted for a box.
 */
#include "edit_box_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <algorithm>

#include "editable_text_accessible.h"
#include "widgets/accessible_factory.h"
#include "widgets/edit_box.h"

namespace widgets {
namespace {

// The input box to assistive technologies: an editable text, read and edited through the box's
// own interface (positions are the box's UTF-16 offsets).
class edit_box_accessible : public editable_text_accessible {
  public:
    explicit edit_box_accessible(QWidget* w) : editable_text_accessible(w) {}

    // The cast is unchecked: the factory makes this object only when the class name Qt passes is
    // edit_box's.
    edit_box* box() const { return static_cast<edit_box*>(widget()); }
    // Either flag refuses edits from here, even where the keyboard may still type.
    bool writable() const { return !box()->isReadOnly() && !box()->is_accessible_read_only(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& s) override {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, s);
            return;
        }
        if (writable())
            box()->setText(s);
    }
    // Labelled by the labels whose buddy the box is; the group box around it is its container
    // (read as its parent), not a second label.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> out =
            QAccessibleWidget::relations(match);
        // Only Label entries whose object is not a QLabel go. An entry with a null interface
        // stays, since it has no object to test.
        out.removeIf([](const QPair<QAccessibleInterface*, QAccessible::Relation>& r) {
            return r.second == QAccessible::Label && r.first != nullptr &&
                   qobject_cast<QLabel*>(r.first->object()) == nullptr;
        });
        return out;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Decided by the same test as the edit calls, so the announced state matches what they
        // accept.
        if (!writable())
            s.readOnly = true;
        else
            s.editable = true;
        s.selectableText = true;
        return s;
    }

    // As QLineEdit's: -1, -1 without a selection.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // The one selection has index 0; any other index gives 0, 0. With "23" selected in "1234"
        // the answer is 1, 3.
        if (index != 0)
            return;
        *start = box()->selectionStart();
        *end = *start + static_cast<int>(box()->selectedText().size());
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            box()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        // The box takes a length, not an end: 1, 3 becomes start 1, length 2. An end before the
        // start gives a negative length, which selects backwards.
        if (index == 0)
            box()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        const QString& t = box()->text();
        start = std::clamp(start, 0, int(t.size()));
        // Clamped from the already clamped start, so a reversed or outlying range gives an empty
        // string: 5, 2 on "abc" becomes 3, 3.
        end = std::clamp(end, start, int(t.size()));
        return t.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->text().size()); }
    QRect characterRect(int offset) const override {
        const QRect r = box()->character_rect(offset);
        // An empty rectangle means the character is not laid out, so it is passed on without a
        // screen position.
        return r.isEmpty() ? r : QRect(box()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return box()->position_at(box()->mapFromGlobal(point).x());
    }
    void scrollToSubstring(int start, int end) override {
        box()->setCursorPosition(end);
        // Start comes last, so the caret rests there; the selection is dropped on the way.
        box()->setCursorPosition(start);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    void deleteText(int start, int end) override {
        if (writable())
            box()->replace(start, end, QString());
    }
    void insertText(int offset, const QString& text) override {
        if (writable())
            box()->replace(offset, offset, text);
    }
    void replaceText(int start, int end, const QString& text) override {
        if (writable())
            box()->replace(start, end, text);
    }
};

}  // namespace

void install_edit_box_accessibility() {
    install_accessible_factory<edit_box, edit_box_accessible>();
}

}  // namespace widgets
