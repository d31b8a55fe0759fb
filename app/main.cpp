// The program: the main window and the message loop.
#include <QApplication>
#include <QIcon>
#include <exception>
#include <memory>

#include "arith/errors.h"
#include "ui/Unit1.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
    // The window scales its own layout to the screen's resolution, in whole device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(PMM_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("pmmcurve"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pmmcurve.png")));

    ui::start_services(app);

    std::unique_ptr<TForm1> window;
    try {
        window = std::make_unique<TForm1>();
    } catch (const arith::Exception& e) {
        Form1 = nullptr;
        ui::report_startup_failure(
            e.class_name(), QString::fromUtf16(e.message().data(), qsizetype(e.message().size())));
        return 1;
    } catch (const std::exception& e) {
        Form1 = nullptr;
        ui::report_startup_failure("Exception", QString::fromUtf8(e.what()));
        return 1;
    }
    window->show();
    const int code = QApplication::exec();
    window.reset();
    return code;
}
