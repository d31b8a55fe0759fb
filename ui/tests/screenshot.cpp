// Makes the README's picture: the window after the default calculation, written as a PNG.
//   pmmcurve_screenshot docs/window.png
//   pmmcurve_screenshot window192.png 192    the window laid out for 192 dots per inch
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "ui/Unit1.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [DOTS_PER_INCH]\n", argv[0]);
        return 2;
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::read_decimal_separator();
    TForm1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    if (argc == 3)
        window.apply_dpi(std::atoi(argv[2]));
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
