// What the window tests' fixtures share: the program's settings kept in the test's scratch folder,
// and a fresh window shown with the decimal point and its file dialogs opening in that folder.
#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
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

// Runs the test object of type T on one offscreen screen of width x height pixels at `dpi` dots
// per inch (Qt's own high-dpi scaling off, so the window scales its layout itself), as the
// program's main; 1 when the screen's description cannot be written.
template <class T>
int run_on_screen(int argc, char** argv, int width, int height, int dpi) {
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("screens.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, )"
                           R"("height": %2, "logicalDpi": %3, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(width)
                .arg(height)
                .arg(dpi)
                .toUtf8());
    f.close();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + path));
    QApplication app(argc, argv);
    T t;
    return QTest::qExec(&t, argc, argv);
}

}  // namespace ui_test
