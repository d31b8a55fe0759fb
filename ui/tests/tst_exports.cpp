// Saving results (ui/exports.h): names that tell the section, all-or-nothing writes, and the
// failure box that names the path and the system's reason.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ui/exports.h"
#include "window_test_support.h"

using ui_test::box_seen;
using ui_test::run_expecting_box;

// The tests share one temporary folder that lives as long as the test object and is not emptied
// between them, so each test uses its own names in it. Folders made by a data function stay there
// for its rows.
class tst_exports : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The files of `folder`, hidden ones too.
    static QStringList files_in(const QString& folder) {
        // Folders are left out and dot files are listed, so a leftover temporary file shows up
        // even under a hidden name.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

  private slots:
    void initTestCase() { ui_test::quiet_offscreen_notes(); }

    void file_names_tell_the_section_data() {
        QTest::addColumn<QString>("B");
        QTest::addColumn<QString>("H");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        QTest::newRow("as typed") << "500"
                                  << "600"
                                  << "pdf"
                                  << "pmm_B500_H600.pdf";
        // Each blank and slash turns into one underscore: " 5/0 " gives "_5_0_", and the empty H
        // adds nothing after "_H", hence the double underscore.
        QTest::newRow("blanks and a slash") << " 5/0 "
                                            << ""
                                            << "csv"
                                            << "pmm_B_5_0__H.csv";
        QTest::newRow("decimal comma") << "1,5E3"
                                       << "-600"
                                       << "png"
                                       << "pmm_B1,5E3_H-600.png";
        // Dots survive but both kinds of slash are replaced, so typed text cannot lead the name
        // into another folder.
        QTest::newRow("path tricks") << "../.."
                                     << "a\\b"
                                     << "svg"
                                     << "pmm_B.._.._Ha_b.svg";
        QTest::newRow("long texts are cut")
            << QString(1000, QLatin1Char('7')) << "600"
            << "pdf" << QStringLiteral("pmm_B") + QString(20, QLatin1Char('7')) + "_H600.pdf";
    }
    void file_names_tell_the_section() {
        QFETCH(QString, B);
        QFETCH(QString, H);
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        QCOMPARE(ui::export_file_name(B, H, suffix), name);
    }

    void a_save_replaces_the_whole_file() {
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QVERIFY(ui::write_file_atomically(path, QByteArray(100000, 'a')).isEmpty());
        // An empty result means success. The second content is far shorter than the first, so
        // overwriting in place without truncation would leave old bytes after "short".
        QVERIFY(ui::write_file_atomically(path, "short").isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("short"));
        QCOMPARE(files_in(dir.path()), QStringList{QStringLiteral("list.csv")});
    }

    // Each row: a path that cannot be written, and the reason the box names.
    void unwritable_places_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        const QString folder_in_the_way = dir.filePath(QStringLiteral("taken.pdf"));
        // The target itself exists as a folder, so its parent is writable and the failure comes
        // from the name being taken.
        QDir().mkpath(folder_in_the_way);
        QTest::newRow("a folder in the way") << folder_in_the_way << "Is a directory";
        QTest::newRow("no such folder")
            << dir.filePath(QStringLiteral("missing/x.pdf")) << "No such file or directory";
        if (geteuid() == 0) {
            // Permissions do not stop root; a read-only system folder does.
            QTest::newRow("read-only folder") << "/proc/pmm_B500_H600.pdf"
                                              << "No such file or directory";
        } else {
            const QString locked = dir.filePath(QStringLiteral("locked"));
            QDir().mkpath(locked);
            // Read and execute without write: the path can still be looked up and the folder
            // listed, but no file can be created in it.
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
            QTest::newRow("read-only folder")
                << locked + QStringLiteral("/x.pdf") << "Permission denied";
        }
    }
    void unwritable_places() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Starts as true, so that false afterwards proves the call ran and reported the failure.
        bool saved = true;
        const box_seen seen =
            run_expecting_box([&] { saved = ui::save_or_report(path, "content"); });
        QVERIFY(!saved);
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QVERIFY2(seen.text.startsWith(QStringLiteral("Cannot save \"") + path + "\": "),
                 qPrintable(seen.text));
        QVERIFY2(seen.text.contains(reason), qPrintable(seen.text));
        // A folder of that name may exist, as in the first row; it must not have become a file.
        QVERIFY(!QFileInfo(path).isFile());
        // Nothing half-written left beside it.
        const QString parent = QFileInfo(path).absolutePath();
        // A missing parent and one outside the temporary folder are skipped. The check looks for
        // "pdf" in the names instead of an empty list, because list.csv from the earlier test may
        // lie in the same folder.
        if (QFileInfo(parent).isDir() && parent.startsWith(dir.path())) {
            for (const QString& f : files_in(parent))
                QVERIFY2(!f.contains(QStringLiteral("pdf")), qPrintable(f));
        }
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_exports)

#include "tst_exports.moc"
