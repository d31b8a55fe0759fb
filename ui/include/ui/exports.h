// Taking results out of the window: file names that tell the section, the save dialog, and a
// save that never leaves a half-written file behind.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// A file name from the section's B and H as typed: characters other than letters, digits, "."
// "," "-" and "+" become "_", each part at most 20 characters.
//   export_file_name(u"500", u"600", u"pdf")   -> "pmm_B500_H600.pdf"
//   export_file_name(u" 5/0 ", u"", u"csv")    -> "pmm_B_5_0__H.csv"
QString export_file_name(const QString& B, const QString& H, const QString& suffix);

// The two forms of the picture: the bitmap as PNG, the drawing as SVG.
enum class picture_format { png, svg };

struct picture_file_choice {
    QString path;
    picture_format format;
    friend bool operator==(const picture_file_choice&, const picture_file_choice&) = default;
};

// Where Save Picture As writes, and in which form, from the path typed in the dialog and the
// form of the filter selected there. A name ending in ".png" or ".svg" (in any case) is written
// in that form whatever the filter; any other name gets the filter's extension and its form, an
// extension of another kind staying part of the name, so a file's extension always tells what
// it holds:
//   picture_file("/d/pic.svg", png)  -> {"/d/pic.svg", svg}
//   picture_file("/d/pic.PNG", svg)  -> {"/d/pic.PNG", png}
//   picture_file("/d/pic", svg)      -> {"/d/pic.svg", svg}
//   picture_file("/d/pic.txt", png)  -> {"/d/pic.txt.png", png}
picture_file_choice picture_file(const QString& typed, picture_format selected);

// Writes `bytes` to `path` all or nothing: into a temporary file in the same folder, renamed
// over `path` once complete. Returns the empty string, or the reason it could not, in the
// system's words ("Permission denied", "No space left on device", "Is a directory", ...).
QString write_file_atomically(const QString& path, const QByteArray& bytes);

// write_file_atomically, and on failure the failure box naming the path and the reason:
//   Cannot save "/root/x/pmm_B500_H600.pdf": Permission denied.
// Returns whether the file was written.
bool save_or_report(const QString& path, const QByteArray& bytes);

// The save dialog with `file_name` proposed in the folder last saved to in this session (the
// user's documents folder at first); the folder chosen is remembered for the session only.
// `filters` as QFileDialog takes them; `chosen_filter` receives the one selected. Returns the
// path, or the empty string when cancelled.
QString ask_save_path(QWidget* parent, const QString& caption, const QString& file_name,
                      const QStringList& filters, QString* chosen_filter = nullptr);

// The open dialog for an existing file, in the same session folder, which it then follows.
// Returns the path, or the empty string when cancelled.
QString ask_open_path(QWidget* parent, const QString& caption, const QStringList& filters);

// The resolution the file dialogs open at, the main window's (set as its layout is scaled).
// Above 96 dpi a dialog opens at its 96-dpi size, 624 x 408, scaled as the layout is (1248 x 816
// at 192 dpi), or at its own size where that is larger, within the screen's free area; at 96 dpi
// and below it opens at its own size.
void set_file_dialog_dpi(int dots_per_inch);
QSize file_dialog_size(QSize own, int dots_per_inch, QSize available);

// The session's last folder (tests set it to steer the dialogs).
QString last_save_folder();
void set_last_save_folder(const QString& folder);

}  // namespace ui
