// The window program from start to exit: the application object, the main window, the message
// loop and the report of a failure before the loop runs.
#pragma once

namespace ui {

// Runs the program and returns its exit code: 0 after the window is closed, 1 when the window
// could not be created (reported in the "Application Error" box). The program takes no command
// line: Qt is handed the program's name only, so arguments such as -qwindowtitle, -stylesheet
// or -platform change nothing.
int run_program(int argc, char* argv[]);

}  // namespace ui
