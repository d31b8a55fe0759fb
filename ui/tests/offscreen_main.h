// main() of a window test: offscreen, no automatic high-DPI scaling (the window scales itself),
// and without the offscreen platform's note that it cannot pass size hints on.
#pragma once

#include <QApplication>
#include <QTest>
#include <cstring>

namespace ui_test {

inline QtMessageHandler previous_handler = nullptr;

inline void quiet_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints"))) return;
    previous_handler(type, context, message);
}

// Call from initTestCase(): the test library installs its own handler when the run starts.
inline void quiet_offscreen_notes() { previous_handler = qInstallMessageHandler(quiet_handler); }

template <class Test>
int run(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Test t;
    return QTest::qExec(&t, argc, argv);
}

}  // namespace ui_test

#define PMM_OFFSCREEN_TEST_MAIN(Test) \
    int main(int argc, char** argv) { return ui_test::run<Test>(argc, argv); }
