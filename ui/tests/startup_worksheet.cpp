// `pmmcurve FILE.pmmcurve`, as the file manager starts it: the program's start (ui::run_program)
// with Qt's options and a worksheet opens the worksheet once the window is shown: its texts in
// the boxes, the calculation done, the title naming it. Exit code 0 when all holds.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <string>

#include "ui/Unit1.h"
#include "ui/program.h"
#include "worksheet/file.h"

namespace {

bool all_held = false;
int waited = 0;

void check_the_window() {
    // Opened from the message loop once the window is shown; up to 10 s for it.
    if (Form1 == nullptr || !Form1->isVisible() || Form1->Edit2->text() != QLatin1String("450")) {
        if (++waited < 1000) {
            QTimer::singleShot(10, check_the_window);
            return;
        }
    }
    const QString title = Form1 != nullptr && Form1->windowHandle() != nullptr
                              ? Form1->windowHandle()->title()
                              : QString();
    all_held = Form1 != nullptr && Form1->Edit2->text() == QLatin1String("450") &&
               Form1->Edit9->text() == QLatin1String("1.905") &&
               title == QStringLiteral("c1.pmmcurve \u2014 Rect Section PMM Curve(hand Calc)");
    if (!all_held) {
        std::fprintf(stderr, "B '%s', ratio '%s', title '%s'\n",
                     Form1 != nullptr ? qPrintable(Form1->Edit2->text()) : "",
                     Form1 != nullptr ? qPrintable(Form1->Edit9->text()) : "", qPrintable(title));
    }
    if (Form1 != nullptr)
        Form1->close();
}

void when_the_application_exists() {
    QTimer::singleShot(0, check_the_window);
}

}  // namespace

int main(int, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // The recent worksheets go to the scratch folder's settings, never to the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    worksheet::worksheet w;
    w.texts = {u"450", u"700", u"40", u"3000", u"20.5", u"360", u"12"};
    const std::string text = worksheet::to_file_text(w);
    const QString sheet = dir.filePath(QStringLiteral("c1.pmmcurve"));
    QFile f(sheet);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) < 0)
        return 2;
    f.close();
    std::string options[] = {"-style", "fusion", "-reverse", sheet.toStdString()};
    char* args[5] = {argv[0]};
    for (int i = 0; i < 4; ++i)
        args[i + 1] = options[i].data();
    qAddPreRoutine(when_the_application_exists);
    const int code = ui::run_program(5, args);
    if (code != 0)
        return code;
    return all_held ? 0 : 1;
}
