/*
 * Names export files, writes them in one step and asks the user for paths. The open and save
 * dialogs share one folder and one resolution, both held in function statics: a path chosen in
 * either dialog sets where the next one starts. Failed writes come back as a reason text, which
 * save_or_report() turns into a message.
 */
#include "ui/exports.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qtext/utf16.h"
#include "ui/application.h"
#include "ui/scaling.h"

namespace ui {

namespace {

// Empty until a dialog is asked for or a folder is set; session_folder() then fills it.
QString& folder() {
    static QString f;
    return f;
}

int& dialog_dpi() {
    static int dpi = 96;
    return dpi;
}

// Makes typed text fit for a file name: at most 20 characters, with whatever is not an ASCII
// letter, digit or one of ". , - +" turned into "_". "12 in/3" gives "12_in_3".
QString file_part(const QString& typed) {
    QString s = typed.left(20);
    for (QChar& c : s) {
        const bool kept = c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char(',') ||
                          c == QLatin1Char('-') || c == QLatin1Char('+');
        // isLetterOrNumber() also accepts letters outside ASCII, which the second test turns away.
        if (!kept || c.unicode() > 0x7F)
            c = QLatin1Char('_');
    }
    return s;
}

}  // namespace

// B "16.5", H "24" and suffix "png" give "pmm_B16.5_H24.png".
QString export_file_name(const QString& B, const QString& H, const QString& suffix) {
    return QStringLiteral("pmm_B%1_H%2.%3").arg(file_part(B), file_part(H), suffix);
}

// A typed .png or .svg, in either case, outweighs the selected format. Another ending counts as
// part of the name: "plot.v2" with SVG selected becomes "plot.v2.svg".
picture_file_choice picture_file(const QString& typed, picture_format selected) {
    const QString suffix = QFileInfo(typed).suffix();
    if (suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return {typed, picture_format::png};
    if (suffix.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        return {typed, picture_format::svg};
    return {
        typed + (selected == picture_format::svg ? QStringLiteral(".svg") : QStringLiteral(".png")),
        selected};
}

// Returns an empty string on success, else the reason. The bytes go to a temporary file that
// replaces the target only in commit(), so a failure before that leaves an existing file as it
// was.
QString write_file_atomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (info.isDir())
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    QSaveFile file(path);
    // The temporary file goes beside the target, so the rename cannot cross file systems.
    file.setDirectWriteFallback(false);
    // Cleared before each step so that an older error is not reported as this one's; if it is
    // still 0 after a failure, Qt's own text is used.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int e = errno;
        return e != 0 ? QString::fromLocal8Bit(std::strerror(e)) : file.errorString();
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        // Saved at once, because cancelWriting() may itself change errno.
        const int e = errno;
        file.cancelWriting();
        return e != 0 ? QString::fromLocal8Bit(std::strerror(e)) : file.errorString();
    }
    errno = 0;
    if (!file.commit()) {
        const int e = errno;
        return e != 0 ? QString::fromLocal8Bit(std::strerror(e)) : file.errorString();
    }
    return {};
}

bool save_or_report(const QString& path, const QByteArray& bytes) {
    const QString reason = write_file_atomically(path, bytes);
    if (reason.isEmpty())
        return true;
    const QString message =
        QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
    report_failure(qtext::utf16_of(message));
    return false;
}

namespace {

// File types told by name only. The dialog's own way reads the start of each file to guess
// its type, which blocks for good on a named pipe in the folder.
class name_only_icons final : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir())
            return QStringLiteral("Folder");
        if (!info.isFile())
            return QStringLiteral("Special file");
        return info.suffix().isEmpty() ? QStringLiteral("File")
                                       : info.suffix().toUpper() + QStringLiteral(" file");
    }
};

// The session's folder, the user's documents folder (or home) until a file is chosen.
const QString& session_folder() {
    if (folder().isEmpty()) {
        folder() = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Falls back to the home folder when the documents folder is unknown or does not exist.
        if (folder().isEmpty() || !QFileInfo(folder()).isDir())
            folder() = QDir::homePath();
    }
    return folder();
}

}  // namespace

void set_file_dialog_dpi(int dots_per_inch) {
    dialog_dpi() = dots_per_inch;
}

// Scales the dialog with the resolution but never below its own size. At 144 dpi the design gives
// 936 x 612; an own size of 700 x 650 raises that to 936 x 650, and a screen of 900 x 600 then
// limits it to 900 x 650.
QSize file_dialog_size(QSize own, int dots_per_inch, QSize available) {
    if (dots_per_inch <= 96)
        return own;
    // The file dialog's size at 96 dpi, as Qt lays it out in its default font.
    constexpr QSize design(624, 408);
    QSize size(std::max(own.width(), mul_div(design.width(), dots_per_inch, 96)),
               std::max(own.height(), mul_div(design.height(), dots_per_inch, 96)));
    // An invalid size means that no screen is known, and no limit applies.
    if (available.isValid())
        size = size.boundedTo(available.expandedTo(own));
    return size;
}

namespace {

void fit_to_resolution(QFileDialog& dialog) {
    const QScreen* screen = dialog.screen();
    dialog.resize(file_dialog_size(dialog.size(), dialog_dpi(),
                                   screen != nullptr ? screen->availableSize() : QSize()));
}

}  // namespace

QString ask_save_path(QWidget* parent, const QString& caption, const QString& file_name,
                      const QStringList& filters, QString* chosen_filter) {
    // Called for its effect: it fills folder(), which is read directly below.
    session_folder();
    name_only_icons icons;  // outlives the dialog
    QFileDialog dialog(parent, caption, folder());
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectFile(QDir(folder()).filePath(file_name));
    if (dialog_dpi() > 96)
        fit_to_resolution(dialog);
    // On cancel the folder and *chosen_filter stay as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().front();
    folder() = QFileInfo(path).absolutePath();
    if (chosen_filter != nullptr)
        *chosen_filter = dialog.selectedNameFilter();
    return path;
}

QString ask_open_path(QWidget* parent, const QString& caption, const QStringList& filters) {
    name_only_icons icons;  // outlives the dialog
    QFileDialog dialog(parent, caption, session_folder());
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (dialog_dpi() > 96)
        fit_to_resolution(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().front();
    folder() = QFileInfo(path).absolutePath();
    return path;
}

// Also reflects files chosen for opening, and is empty before the folder is first filled.
QString last_save_folder() {
    return folder();
}

// An empty f makes the next dialog choose the default folder again.
void set_last_save_folder(const QString& f) {
    folder() = f;
}

}  // namespace ui
