// pmmcurve-cli: the window's calculation from the command line (cli/options.h has the command
// line, cli/output.h the output, cli/batch.h the tables). The pictures are drawn as the window
// draws Image1: the same canvas on a QImage, under a QGuiApplication on the offscreen platform,
// created only when a picture is asked for.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "cli/batch.h"
#include "cli/io.h"
#include "cli/options.h"
#include "cli/printable.h"
#include "cli/section.h"
#include "cli/table.h"
#include "formats/output.h"
#include "picture/diagram_picture.h"
#include "plot/diagram.h"
#include "ui/application.h"
#include "ui/memory.h"

namespace {

constexpr std::string_view program = "pmmcurve-cli";

void write_error(std::string_view text) {
    cli::fd_sink err(STDERR_FILENO, "standard error");
    err.write(text);
}

// Messages name what the user gave (arguments, a table's names and fields): escaped, so that
// nothing of it steers the terminal.
int usage_failure(const std::string& message) {
    write_error(std::string(program) + ": " + cli::printable(message) + "\n" + cli::usage_text() +
                "Try 'pmmcurve-cli --help' for more.\n");
    return 2;
}

int plain_failure(const std::string& message) {
    write_error(std::string(program) + ": " + cli::printable(message) + "\n");
    return 2;
}

// Qt's own notes (a missing runtime folder, ...) are not the tool's output.
void quiet_qt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        write_error(std::string(program) + ": Qt: " + message.toStdString() + "\n");
}

// What the pictures are drawn with: the application, the canvas font at 96 dpi and the colours
// of Image1 under the application's palette.
class picture_context {
  public:
    picture_context() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(quiet_qt);
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        picture::install_font_substitutes();
        font_ = picture::canvas_font(96);
        face_ = QGuiApplication::palette().color(QPalette::Window);
        text_ = QGuiApplication::palette().color(QPalette::WindowText);
    }

    // The diagram as PNG and SVG bytes (each only when asked for), made also when the drawing
    // fails (with what was drawn before the failure, which is kept). A bitmap whose memory
    // cannot be had throws EOutOfMemory: nothing is drawn.
    struct pictures {
        QByteArray png;
        std::string svg;
        std::exception_ptr failure;
    };
    pictures draw(bool png, bool svg, cli::picture_size size, std::span<const double> moments,
                  std::span<const double> forces, std::int32_t n, char16_t separator) {
        pictures p;
        QImage image;
        {
            std::lock_guard lock(drawing_);
            if (png) {
                image = picture::fresh_bitmap(QSize(size.width, size.height), face_);
                if (image.isNull())  // its memory could not be had
                    arith::throw_out_of_memory();
                try {
                    picture::draw_bitmap(image, font_, text_, moments, forces, n, separator);
                } catch (const arith::Exception&) {
                    p.failure = std::current_exception();
                }
            }
            if (svg) {
                plot::svg_canvas canvas =
                    picture::svg_canvas_for(size.width, size.height, font_, text_);
                try {
                    plot::draw_diagram(canvas, size.width, size.height, moments, forces, n,
                                       separator);
                } catch (const arith::Exception&) {
                    p.failure = std::current_exception();
                }
                p.svg = canvas.document();
            }
        }
        if (png) {
            QBuffer buffer(&p.png);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG"))
                throw cli::io_error("cannot encode the picture as PNG");
        }
        return p;
    }

  private:
    int argc_ = 1;
    char name_[13] = "pmmcurve-cli";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
    QFont font_;
    QColor face_, text_;
    std::mutex drawing_;  // one drawing at a time; encoding runs in parallel
};

// The memory check for a store of `length` entries: the window's, for the store alone (the
// lines are written out as they come). Small stores are not checked.
void check_memory(std::int32_t length) {
    if (length > cli::big_row_entries)
        ui::ensure_memory_for_steps(std::uint64_t(length), calc::store_bytes_per_step);
}

// The cores this process may run on (its affinity, as taskset and containers set it).
unsigned available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

int run_section(const cli::options& o) {
    cli::fd_sink out(STDOUT_FILENO, "standard output");
    std::string buffer;
    if (o.format == cli::output_format::csv)
        buffer = formats::csv_header(false, formats::csv_delimiter(o.separator));
    formats::section_writer writer(
        o.format, o.separator, buffer, {},
        [&] {
            out.write(buffer);
            buffer.clear();
        },
        check_memory);

    std::optional<picture_context> qt;
    cli::picture_maker pictures;
    if (!o.png.empty() || !o.svg.empty()) {
        pictures = [&](std::span<const double> m, std::span<const double> f, std::int32_t n) {
            if (!qt)
                qt.emplace();
            const picture_context::pictures p =
                qt->draw(!o.png.empty(), !o.svg.empty(), o.size, m, f, n, o.separator);
            // Written also after a drawing failure, with what was drawn before it.
            if (!o.png.empty())
                cli::write_file(-1, o.png, std::string_view(p.png.constData(), p.png.size()));
            if (!o.svg.empty())
                cli::write_file(-1, o.svg, p.svg);
            if (p.failure)
                std::rethrow_exception(p.failure);
        };
    }

    cli::section_store store;
    std::optional<cli::section_result> r;
    try {
        r = cli::run_section(o.texts.view(), o.separator, store, writer, pictures);
    } catch (const cli::io_error& e) {
        out.write(buffer);
        out.flush();
        return plain_failure(e.what());
    }
    out.write(buffer);
    out.flush();
    if (r->failure) {
        const std::string where = r->field.empty() ? "" : "--" + std::string(r->field) + ": ";
        write_error(cli::failure_line(where, *r->failure));
        return 1;
    }
    return 0;
}

int run_table(const cli::options& o) {
    const std::string shown = o.batch == "-" ? "standard input" : o.batch;
    int fd = -1;
    try {
        fd = cli::open_for_reading(o.batch);
    } catch (const cli::io_error& e) {
        return plain_failure(e.what());
    }
    cli::fd_source source(fd, shown);
    const auto table_failure = [&](const cli::table_error& e) {
        return plain_failure(shown + ":" + std::to_string(e.line()) + ": " + e.what());
    };

    std::optional<cli::table_reader> table;
    try {
        table.emplace(source, o.delimiter);
    } catch (const cli::table_error& e) {
        return table_failure(e);
    } catch (const cli::io_error& e) {
        return plain_failure(e.what());
    }
    if (char16_t(table->delimiter()) == o.separator)
        return plain_failure("--separator cannot be the table's delimiter \"" +
                             std::string(1, table->delimiter()) +
                             "\" (separate the fields with \";\")");

    cli::batch_settings settings;
    settings.format = o.format;
    settings.separator = o.separator;
    settings.jobs = o.jobs != 0 ? o.jobs : available_cores();
    settings.reserve_hook = check_memory;

    std::optional<picture_context> qt;
    int folder = -1;
    if (!o.pictures.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.pictures, ec);
        folder = ::open(o.pictures.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return plain_failure("cannot use the folder " + o.pictures + ": " +
                                 std::strerror(errno));
        qt.emplace();
        settings.pictures = [&](const std::string& stem, std::span<const double> m,
                                std::span<const double> f, std::int32_t n) {
            const picture_context::pictures p =
                qt->draw(true, o.svg_pictures, o.size, m, f, n, o.separator);
            const std::string base = o.pictures + "/" + stem;
            cli::write_file(folder, stem + ".png",
                            std::string_view(p.png.constData(), p.png.size()), base + ".png");
            if (o.svg_pictures)
                cli::write_file(folder, stem + ".svg", p.svg, base + ".svg");
            if (p.failure)
                std::rethrow_exception(p.failure);
        };
    }

    std::optional<cli::terminal_progress> progress;
    if (::isatty(STDERR_FILENO) == 1) {
        struct stat st {};
        const std::uint64_t size =
            ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0;
        progress.emplace(STDERR_FILENO, size);
        settings.progress = &*progress;
    }

    cli::fd_sink out(STDOUT_FILENO, "standard output");
    cli::fd_sink err(STDERR_FILENO, "standard error");
    try {
        const cli::batch_summary summary = cli::run_batch(*table, settings, out, err);
        return summary.failed > 0 ? 1 : 0;
    } catch (const cli::table_error& e) {
        return table_failure(e);
    } catch (const cli::io_error& e) {
        return plain_failure(e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    cli::options o;
    try {
        o = cli::parse_options(args);
    } catch (const cli::usage_error& e) {
        return usage_failure(e.what());
    }
    try {
        switch (o.mode) {
            case cli::run_mode::help: {
                cli::fd_sink out(STDOUT_FILENO, "standard output");
                out.write(cli::help_text());
                out.flush();
                return 0;
            }
            case cli::run_mode::version: {
                cli::fd_sink out(STDOUT_FILENO, "standard output");
                out.write(std::string(program) + " " PMM_VERSION "\n");
                out.flush();
                return 0;
            }
            case cli::run_mode::section:
                return run_section(o);
            case cli::run_mode::batch:
                return run_table(o);
        }
    } catch (const cli::io_error& e) {
        return plain_failure(e.what());
    } catch (const std::exception& e) {
        return plain_failure(e.what());
    }
    return 2;
}
