#include "ui/program.h"

#include <QApplication>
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
    const int code = QApplication::exec();
    window.reset();
    return code;
}

}  // namespace ui
