// What the window tests share: main() offscreen, without automatic high-DPI scaling (the window
// scales itself) and without the offscreen platform's note that it cannot pass size hints on;
// reading the failure box that a click shows; and reading a PNG's pixels.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

namespace ui_test {

struct box_seen {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString copied;  // what Ctrl+C in the box put on the clipboard, when asked for
};

// Runs `trigger`; if it shows a message box, reads it, optionally presses Ctrl+C in it, and
// presses OK.
inline box_seen run_expecting_box(const std::function<void()>& trigger, bool copy = false) {
    box_seen seen;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll.stop();
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text().remove(QChar(0x200B));  // the invisible break opportunities
        seen.icon = box->icon();
        if (copy) {
            QApplication::clipboard()->clear();
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            seen.copied = QApplication::clipboard()->text();
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    trigger();
    poll.stop();
    return seen;
}

inline QtMessageHandler previous_handler = nullptr;

inline void quiet_handler(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    previous_handler(type, context, message);
}

// Call from initTestCase(): the test library installs its own handler when the run starts.
inline void quiet_offscreen_notes() {
    previous_handler = qInstallMessageHandler(quiet_handler);
}

// The pixels of PNG bytes, as RGB32 to compare with a bitmap.
inline QImage png_image(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

template <class Test>
int run(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Test t;
    return QTest::qExec(&t, argc, argv);
}

}  // namespace ui_test

#define PMM_OFFSCREEN_TEST_MAIN(Test)          \
    int main(int argc, char** argv) {          \
        return ui_test::run<Test>(argc, argv); \
    }
