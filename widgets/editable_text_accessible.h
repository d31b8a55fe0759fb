// What the input box and the point list share as assistive technologies see them: each is an
// editable text whose text and editable-text interfaces are its own accessible object.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

namespace widgets {

class editable_text_accessible : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
  public:
    explicit editable_text_accessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
};

}  // namespace widgets
