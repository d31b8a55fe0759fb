#include "ui/program.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <exception>
#include <memory>
#include <new>

#include "arith/errors.h"
#include "qtext/utf16.h"
#include "ui/Unit1.h"
#include "ui/application.h"

namespace ui {

namespace {

// Creates the main window; a failure is reported as a start-up failure and gives null.
std::unique_ptr<TForm1> create_main_window() {
    try {
        try {
            return std::make_unique<TForm1>();
        } catch (const std::bad_alloc&) {
            arith::throw_out_of_memory();
        }
    } catch (const arith::Exception& e) {
        Form1 = nullptr;
        report_startup_failure(e.class_name(), qtext::to_qstring(e.message()), e.raised_at());
    } catch (const std::exception& e) {
        Form1 = nullptr;
        report_startup_failure("Exception", QString::fromUtf8(e.what()),
                               reinterpret_cast<const void*>(&create_main_window));
    }
    return nullptr;
}

}  // namespace

QString worksheet_argument(const QStringList& arguments) {
    // Qt's options that take the next argument as their value (QGuiApplication's, QApplication's
    // and those of the X11 platform).
    static const QStringList with_value = {
        QStringLiteral("-platform"),
        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"),
        QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),
        QStringLiteral("-session"),
        QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),
        QStringLiteral("-display"),
        QStringLiteral("-geometry"),
        QStringLiteral("-title"),
        QStringLiteral("-name"),
        QStringLiteral("-visual"),
        QStringLiteral("-ncols"),
        QStringLiteral("-cmap"),
        QStringLiteral("-fn"),
        QStringLiteral("-font"),
        QStringLiteral("-bg"),
        QStringLiteral("-background"),
        QStringLiteral("-fg"),
        QStringLiteral("-foreground"),
        QStringLiteral("-btn"),
        QStringLiteral("-button"),
        QStringLiteral("-im"),
        QStringLiteral("-inputstyle"),
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--"))
            return arguments.value(i + 1);
        if (!a.startsWith(QLatin1Char('-')))
            return a;
        // "--style" and "-style" alike; "-style=fusion" carries its value.
        const QString option = a.startsWith(QLatin1String("--")) ? a.mid(1) : a;
        if (with_value.contains(option))
            ++i;
    }
    return {};
}

int run_program(int argc, char* argv[]) {
    // Qt keeps a reference to the count, so both live as long as the application.
    int qt_argc = argc > 0 ? 1 : 0;
    char* qt_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    // The window scales its own layout to the screen's resolution, in whole device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    application app(qt_argc, qt_argv);
    QApplication::setApplicationVersion(QStringLiteral(PMM_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PMM_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pmmcurve.png")));
    start_services(app);

    std::unique_ptr<TForm1> window = create_main_window();
    if (!window)
        return 1;
    window->show();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const QString sheet = worksheet_argument(arguments);
    if (!sheet.isEmpty()) {
        // Opened from the message loop, once the window is on screen (a failure box has it as
        // its owner).
        TForm1* form = window.get();
        QMetaObject::invokeMethod(
            form,
            [form, sheet] {
                try {
                    form->open_worksheet_file(sheet);
                } catch (const std::bad_alloc&) {
                    report_out_of_memory();
                }
            },
            Qt::QueuedConnection);
    }
    const int code = QApplication::exec();
    window.reset();
    return code;
}

}  // namespace ui
