// The program takes no command line: started with Qt's own options, the window still shows its
// caption and its colours. Runs the program's start (ui::run_program) with
//   -qwindowtitle Hello -stylesheet <red.qss> -qwindowgeometry 500x300+10+10 -reverse
// and checks the window once it is shown, and that the program names its menu entry (the
// AppStream id) to the desktop; exit code 0 when all holds.
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

#include "ui/Unit1.h"
#include "ui/program.h"

namespace {

bool all_held = false;

void check_the_window() {
    if (Form1 == nullptr || !Form1->isVisible()) {
        QTimer::singleShot(10, check_the_window);
        return;
    }
    const QString title = Form1->windowTitle();
    const QImage picture = Form1->grab().toImage();
    const QColor face = picture.pixelColor(Form1->width() - 5, 3);
    const QColor button_face = Form1->palette().color(QPalette::Window);
    all_held = title == QStringLiteral("Rect Section PMM Curve(hand Calc)") &&
               qApp->styleSheet().isEmpty() && face == button_face && face != QColor(Qt::red) &&
               Form1->size() == QSize(896, 580) && !qApp->isRightToLeft() &&
               QGuiApplication::desktopFileName() == QStringLiteral(PMM_APP_ID);
    if (!all_held) {
        std::fprintf(stderr,
                     "title '%s', style sheet '%s', face %s (window %s), size %dx%d, desktop "
                     "file name '%s'\n",
                     qPrintable(title), qPrintable(qApp->styleSheet()), qPrintable(face.name()),
                     qPrintable(button_face.name()), Form1->width(), Form1->height(),
                     qPrintable(QGuiApplication::desktopFileName()));
    }
    Form1->close();
}

void when_the_application_exists() {
    QTimer::singleShot(0, check_the_window);
}

}  // namespace

int main(int, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("red.qss"));
    QFile f(sheet);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write("QWidget { background: red; color: yellow; }") < 0) {
        return 2;
    }
    f.close();
    std::string sheet_path = sheet.toStdString();
    std::string options[] = {"-qwindowtitle",    "Hello",         "-stylesheet", sheet_path,
                             "-qwindowgeometry", "500x300+10+10", "-reverse"};
    char* args[9] = {argv[0]};
    for (int i = 0; i < 7; ++i)
        args[i + 1] = options[i].data();
    qAddPreRoutine(when_the_application_exists);
    const int code = ui::run_program(8, args);
    if (code != 0)
        return code;
    return all_held ? 0 : 1;
}
