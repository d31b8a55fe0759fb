#include "ui/application.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>

#include "text/number_forms.h"
#include "ui/utf16.h"

namespace ui {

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
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

QString shown_failure_text(const QString& text) {
    constexpr qsizetype longest = 1000, head = 600, tail = 300;
    if (text.size() <= longest)
        return text;
    qsizetype h = head, t = text.size() - tail;
    if (text[h - 1].isHighSurrogate())
        --h;  // keep surrogate pairs whole
    if (text[t].isLowSurrogate())
        ++t;
    return text.left(h) + QChar(0x2026) + text.mid(t);
}

namespace {

// A message box whose Ctrl+C copies its title and text, whatever the desktop.
class failure_box : public QMessageBox {
  public:
    failure_box(const QString& title, const QString& full_text, QWidget* parent)
        : QMessageBox(QMessageBox::Critical, title, shown_failure_text(full_text), QMessageBox::Ok,
                      parent),
          full_text_(full_text) {}

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e == QKeySequence::Copy) {
            const QString rule = QStringLiteral("---------------------------\n");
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
};

void show_box(const QString& title, const QString& body) {
    failure_box box(title, body, QApplication::activeWindow());
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void report_failure(std::u16string_view message) {
    show_box(application_title(), failure_text(to_qstring(message)));
}

void report_startup_failure(const char* class_name, const QString& message) {
    const QString body =
        QStringLiteral("Exception %1 in module %2.\n%3")
            .arg(QString::fromLatin1(class_name),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                 message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.'));
    show_box(QStringLiteral("Application Error"), body);
}

char16_t separator_from_locale(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    return point.size() == 1 ? char16_t(point.front().unicode()) : u'.';
}

void read_decimal_separator() {
    text::set_decimal_separator(separator_from_locale(QLocale::system()));
}

bool locale_watcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
        read_decimal_separator();
    }
    return QObject::eventFilter(watched, event);
}

void install_font_substitutes() {
    const QStringList family = {QStringLiteral("Carlito"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), family);
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg 2"), family);
}

void start_services(QApplication& app) {
    install_font_substitutes();
    read_decimal_separator();
    auto* watcher = new locale_watcher(&app);
    app.installEventFilter(watcher);
}

}  // namespace ui
