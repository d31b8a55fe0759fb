// What the application object does for the program: its title, the report of a failure, and
// the decimal separator taken from the user's locale.
#pragma once

#include <QApplication>
#include <QLocale>
#include <QObject>
#include <QString>
#include <string_view>

class QWidget;

namespace ui {

// The title from the executable's file name: cut at its first ".", every character after the
// first in lower case.  "SAMPLE.EXE" -> "Sample", "pmmcurve" -> "pmmcurve", ".hidden" -> "".
QString title_from_file_name(const QString& file_name);
// The title of this process, from its executable.
QString application_title();

// The text of a failure's message box: arith::failure_text of the message (the message, with
// "." appended when it is not empty and its last character's code is greater than that of ".").
//   "Range check error" -> "Range check error."     "'' is not a valid integer value" -> "...
//   value." "a."  -> "a."    "x-" -> "x-"    "" -> ""
QString failure_text(const QString& message);

// What the box shows of a failure's text: the text itself, or, beyond 1000 characters (a pasted
// megabyte quoted back would freeze the box's layout for seconds), its first 600 and last 300
// characters around a "…". Ctrl+C in the box still copies the whole text.
QString shown_failure_text(const QString& text);

// Shows a failure as the application does: a modal message box with the stop icon, one OK
// button, the application title, owned by the active window. Its text can be selected and
// Ctrl+C copies the title and the text.
void report_failure(std::u16string_view message);
// The same for a failure before the main loop: titled "Application Error", naming the class,
// the module that holds the code address `raised_at` and the address as an offset into that
// module (the place the failure was raised, see arith::Exception::raised_at), then the message:
//   "Exception EOutOfMemory in module pmmcurve at 0004A1F3.\nOut of memory."
void report_startup_failure(const char* class_name, const QString& message, const void* raised_at);
// The first line of that text: "Exception EOutOfMemory in module pmmcurve at 0004A1F3."
// An address in no loaded module is shown as it is, with the executable's name.
QString startup_failure_head(const char* class_name, const void* raised_at);

// The decimal separator of `locale`: its decimal point when that is exactly one UTF-16 unit,
// "." otherwise.
char16_t separator_from_locale(const QLocale& locale);
// Reads the user's decimal separator into the process-wide setting.
void read_decimal_separator();

// Re-reads the decimal separator whenever the application is told that the locale changed.
class locale_watcher : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The program's application object. Every event enters our code through notify(), which is
// therefore where an allocation failure that nothing nearer caught ends: in a copy, a paste,
// typing, scrolling, resizing or painting, std::bad_alloc is reported as "Out of memory" in
// the failure box and the event counts as handled; the program goes on with what was on
// screen before. (The calculation reports its own failures, see TForm1::Button1Click.)
class application : public QApplication {
    Q_OBJECT
  public:
    application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Reports "Out of memory" in the failure box; if even that cannot be had, writes the message
// to stderr. Never throws.
void report_out_of_memory() noexcept;

// What the application sets up before the main window: the decimal separator of the user's
// locale, and a watcher that reads it again on every locale change.
void start_services(QApplication& app);

}  // namespace ui
