// How a widget of ours gets its accessible interface: a factory that Qt asks for every object
// and that answers for the widget's class alone, installed once however many widgets are made.
// The input box and the list use it, and the window's own image control (ui/).
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace widgets {

// Installs, once for the program, a factory that makes an `Interface` (constructed from the
// `Widget*`) for each object of class `Widget`, and nothing for any other.
template <class Widget, class Interface>
void install_accessible_factory() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& class_name, QObject* object) -> QAccessibleInterface* {
                if (object != nullptr && object->isWidgetType() &&
                    class_name == QLatin1String(Widget::staticMetaObject.className()))
                    return new Interface(static_cast<Widget*>(object));
                return nullptr;
            });
        return true;
    }();
    (void)installed;
}

}  // namespace widgets
