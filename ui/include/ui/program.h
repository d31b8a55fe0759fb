// The window program from start to exit: the application object, the main window, the message
// loop and the report of a failure before the loop runs.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// Runs the program and returns its exit code: 0 after the window is closed, 1 when the window
// could not be created (reported in the "Application Error" box). Qt is handed the program's
// name only, so arguments such as -qwindowtitle, -stylesheet or -platform change nothing. The
// one argument the program takes is a worksheet to open once the window is shown
// (`pmmcurve c1.pmmcurve`, as the desktop's file manager starts it), worksheet_argument's.
int run_program(int argc, char* argv[]);

// The worksheet named among the arguments after the program's name: the first that is not an
// option ("-..."), nor the value of one of Qt's options that take one (-platform, -style,
// -stylesheet, -qwindowtitle, -qwindowgeometry, -qwindowicon, -platformtheme, -plugin, ...);
// after "--" every argument is a file. Empty when there is none.
//   {"c1.pmmcurve"}                              -> "c1.pmmcurve"
//   {"-reverse", "-style", "fusion", "a.pmmcurve"} -> "a.pmmcurve"
//   {"-qwindowtitle", "Hello"}                  -> ""
//   {"--", "-b.pmmcurve"}                        -> "-b.pmmcurve"
QString worksheet_argument(const QStringList& arguments);

}  // namespace ui
