// What the window tests' fixtures share: the program's settings kept in the test's scratch folder,
// and a fresh window shown with the decimal point and its file dialogs opening in that folder.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/exports.h"

namespace ui_test {

// The settings the window remembers (the dialog's place, the reports' title block) go to the
// scratch folder's "config", never to the user's.
inline void keep_settings_in(const QTemporaryDir& scratch) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
}

// A new window, shown, reading and writing numbers with ".", its file dialogs opening in `folder`
// (never a home folder of unknown contents).
inline std::unique_ptr<TForm1> new_window(const QString& folder) {
    text::set_decimal_separator(u'.');
    ui::set_last_save_folder(folder);
    auto form = std::make_unique<TForm1>();
    form->show();
    return form;
}

}  // namespace ui_test
