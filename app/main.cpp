// The program: the main window and its message loop (ui/program.h).
#include "ui/program.h"

int main(int argc, char* argv[]) {
    return ui::run_program(argc, argv);
}
