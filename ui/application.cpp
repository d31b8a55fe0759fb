/*
 * Puts failures in front of the user and keeps the decimal separator in step with the system
 * locale. A failure message passes through arith::failure_text, is shortened by
 * shown_failure_text, gets break points from breakable, and ends in a modal failure_box opened by
 * show_box. An out-of-memory condition in an event handler enters the same path through
 * application::notify, with stderr as the last resort. start_services reads the separator once and
 * installs the filter that reads it again on a locale change.
 */
#include "ui/application.h"

#include <dlfcn.h>

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <cstdint>
#include <cstdio>
#include <new>

#include "arith/errors.h"
#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "widgets/accessible_factory.h"

namespace ui {

// Keeps what stands before the first dot and lowers all but the first character, whose case stays
// as it is: "ABC.DEF.EXE" gives "Abc".
QString title_from_file_name(const QString& file_name) {
    QString t = file_name.section(QLatin1Char('.'), 0, 0);
    if (t.size() > 1)
        t = t.left(1) + t.mid(1).toLower();
    return t;
}

QString application_title() {
    return title_from_file_name(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QString failure_text(const QString& message) {
    return qtext::to_qstring(arith::failure_text(qtext::utf16_of(message)));
}

// Lengths count UTF-16 units. A text of 1200 units keeps units 0 to 599 and 900 to 1199 around one
// ellipsis, 901 in all; one of exactly 1000 is returned whole.
QString shown_failure_text(const QString& text) {
    constexpr qsizetype longest = 1000, head = 600, tail = 300;
    if (text.size() <= longest)
        return text;
    qsizetype h = head, t = text.size() - tail;
    if (text[h - 1].isHighSurrogate())
        --h;  // keep surrogate pairs whole
    // A tail that would begin with the second half of a pair starts one unit later, since the
    // first half falls in the cut.
    if (text[t].isLowSurrogate())
        ++t;
    return text.left(h) + QChar(0x2026) + text.mid(t);
}

namespace {

// The text with a line break allowed anywhere inside words too long for a line (a quoted text
// of a thousand digits): a zero-width space after each of their characters, never between
// the halves of a surrogate pair. Other words are left to break at blanks.
QString breakable(const QString& text) {
    constexpr qsizetype longest_word = 40;
    QString out;
    // The worst case is one added space for each unit.
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        // A word of 40 units stays as it is; one of 41 gets break points.
        if (end - i > longest_word) {
            for (qsizetype k = i; k < end; ++k) {
                out += text[k];
                // A high surrogate that ends the word has no second half to stay with, so it too
                // is followed by a space.
                if (!text[k].isHighSurrogate() || k + 1 == end)
                    out += QChar(0x200B);
            }
        } else {
            out += QStringView(text).mid(i, end - i);
        }
        // Blanks are copied unchanged. A pass that starts on a blank finds an empty word and moves
        // on here, so the loop always advances.
        while (end < text.size() && text[end].isSpace())
            out += text[end++];
        i = end;
    }
    return out;
}

// A message box whose Ctrl+C copies its title and text, whatever the desktop. It shows its text
// with a line break allowed inside long words (breakable), and gives assistive technologies the
// text without those breaks.
class failure_box : public QMessageBox {
    Q_OBJECT
  public:
    // The base class already holds the shortened text when shown_text_ is read from it, so that
    // copy is taken before setText puts in the break points.
    failure_box(const QString& title, const QString& full_text, QWidget* parent)
        : QMessageBox(QMessageBox::Critical, title, shown_failure_text(full_text), QMessageBox::Ok,
                      parent),
          full_text_(full_text),
          shown_text_(text()) {
        const QString wrapped = breakable(shown_text_);
        setText(wrapped);
        // The message's label is recognised by its content, so this must follow setText.
        for (QLabel* label : findChildren<QLabel*>()) {
            if (label->text() == wrapped)
                label->setAccessibleName(shown_text_);
        }
    }
    // The text shown, without the break opportunities.
    const QString& shown_text() const { return shown_text_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e == QKeySequence::Copy) {
            const QString rule = QStringLiteral("---------------------------\n");
            // Copies full_text_, so the clipboard gets the middle part that the box leaves out of
            // a long text.
            QGuiApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule +
                                                  full_text_ + QLatin1Char('\n') + rule +
                                                  QStringLiteral("OK\n") + rule);
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

  private:
    QString full_text_;
    QString shown_text_;
};

// The box to assistive technologies: an alert whose value is its text as shown, without the
// zero-width spaces (a screen reader would speak or spell them).
class failure_box_accessible final : public QAccessibleWidget {
  public:
    explicit failure_box_accessible(failure_box* box)
        : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        // The cast holds because the constructor accepts only a failure_box.
        if (t == QAccessible::Value)
            return static_cast<const failure_box*>(widget())->shown_text();
        return QAccessibleWidget::text(t);
    }
};

void show_box(const QString& title, const QString& body) {
    widgets::install_accessible_factory<failure_box, failure_box_accessible>();
    failure_box box(title, body, QApplication::activeWindow());
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Plain text keeps markup characters in a message, such as a quoted input, from being
    // interpreted.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void report_failure(std::u16string_view message) {
    show_box(application_title(), qtext::to_qstring(arith::failure_text(message)));
}

// The inner try raises the error only to obtain its message. The outer one catches whatever
// showing the box throws, such as a second allocation failure, because nothing may leave a
// noexcept function.
void report_out_of_memory() noexcept {
    try {
        try {
            arith::throw_out_of_memory();
        } catch (const arith::Exception& e) {
            report_failure(e.message());
        }
    } catch (...) {
        std::fputs("Out of memory.\n", stderr);
    }
}

application::application(int& argc, char** argv) : QApplication(argc, argv) {}

// Stops bad_alloc here, before it can unwind through Qt's event loop, and returns true to count
// the event as handled. Other exceptions pass on to the caller.
bool application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        report_out_of_memory();
        return true;
    }
}

// Gives the address relative to the load base of the module holding it: 0x7f0000012345 in a module
// loaded at 0x7f0000000000 shows as 00012345. If no module is found, the program's own file name
// and the unadjusted address stand instead. Eight digits are a minimum; longer addresses are not
// cut.
QString startup_failure_head(const char* class_name, const void* raised_at) {
    QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    auto address = reinterpret_cast<std::uintptr_t>(raised_at);
    Dl_info info{};
    if (raised_at != nullptr && dladdr(raised_at, &info) != 0 && info.dli_fname != nullptr) {
        module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        address -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    return QStringLiteral("Exception %1 in module %2 at %3.")
        .arg(QString::fromLatin1(class_name), module,
             QStringLiteral("%1").arg(quint64(address), 8, 16, QLatin1Char('0')).toUpper());
}

void report_startup_failure(const char* class_name, const QString& message, const void* raised_at) {
    const QString body =
        startup_failure_head(class_name, raised_at) + QLatin1Char('\n') +
        (message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.'));
    show_box(QStringLiteral("Application Error"), body);
}

// The separator is a single UTF-16 unit, so a locale whose decimal point is longer or empty falls
// back to a dot.
char16_t separator_from_locale(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    return point.size() == 1 ? char16_t(point.front().unicode()) : u'.';
}

void read_decimal_separator() {
    text::set_decimal_separator(separator_from_locale(QLocale::system()));
}

bool locale_watcher::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application sees the events of its other objects too; the test on watched
    // limits the reading to the application's own event. The event itself is not consumed.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
        read_decimal_separator();
    }
    return QObject::eventFilter(watched, event);
}

void start_services(QApplication& app) {
    read_decimal_separator();
    // The application owns the watcher as its child and deletes it.
    auto* watcher = new locale_watcher(&app);
    app.installEventFilter(watcher);
}

}  // namespace ui

#include "application.moc"
