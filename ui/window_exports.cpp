// The main window's exports: Image1's context menu (Copy Picture, Save Picture As...,
// Save Report As PDF...), "Save List As CSV..." for Memo1, and the readout over the diagram.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QToolTip>
#include <string>

#include "formats/output.h"
#include "picture/diagram_picture.h"
#include "picture/report.h"
#include "picture/utf16.h"
#include "plot/diagram.h"
#include "plot/nearest.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/exports.h"
#include "ui/image_control.h"

void TForm1::set_up_exports() {
    copy_picture_action = new QAction(QStringLiteral("&Copy Picture"), this);
    save_picture_action = new QAction(QStringLiteral("&Save Picture As..."), this);
    save_report_action = new QAction(QStringLiteral("Save &Report As PDF..."), this);
    save_list_action = new QAction(QStringLiteral("Save List As CS&V..."), this);
    connect(copy_picture_action, &QAction::triggered, this, &TForm1::copy_picture);
    connect(save_picture_action, &QAction::triggered, this, &TForm1::save_picture_as);
    connect(save_report_action, &QAction::triggered, this, &TForm1::save_report_as);
    connect(save_list_action, &QAction::triggered, this, &TForm1::save_list_as);
    show_results(false);

    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(copy_picture_action);
        menu.addAction(save_picture_action);
        menu.addAction(save_report_action);
        menu.exec(Image1->mapToGlobal(at));
    });
    Image1->installEventFilter(this);
    Memo1->add_context_action(save_list_action);
}

void TForm1::show_results(bool shown) {
    if (!shown)
        shown_.reset();
    for (QAction* a :
         {copy_picture_action, save_picture_action, save_report_action, save_list_action}) {
        a->setEnabled(shown);
    }
}

void TForm1::copy_picture() {
    if (!shown_)
        return;
    auto* mime = new QMimeData;
    mime->setImageData(Image1->bitmap());
    mime->setData(QStringLiteral("image/png"), picture_png());
    QGuiApplication::clipboard()->setMimeData(mime);
}

QByteArray TForm1::picture_png() const {
    if (!shown_)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image1->bitmap().save(&buffer, "PNG");
    return bytes;
}

QByteArray TForm1::picture_svg() const {
    if (!shown_)
        return {};
    const QImage& bitmap = Image1->bitmap();
    plot::svg_canvas canvas =
        picture::svg_canvas_for(bitmap.width(), bitmap.height(), picture::canvas_font(dpi_),
                                palette().color(QPalette::WindowText));
    plot::draw_diagram(canvas, bitmap.width(), bitmap.height(), moments.values(),
                       axial_forces.values(), step_count, shown_->separator);
    const std::string svg = canvas.document();
    return QByteArray(svg.data(), qsizetype(svg.size()));
}

QByteArray TForm1::report_pdf() const {
    if (!shown_)
        return {};
    picture::report_data d;
    d.inputs = shown_->inputs;
    d.separator = shown_->separator;
    d.rebar_ratio = shown_->rebar_ratio;
    d.capacities = shown_->capacities;
    d.axial_forces = axial_forces.values();
    d.moments = moments.values();
    d.step_count = step_count;
    d.listed_steps = shown_->listed_steps;
    d.image_width = Image1->bitmap().width();
    d.image_height = Image1->bitmap().height();
    d.version = QCoreApplication::applicationVersion().isEmpty()
                    ? QStringLiteral(PMM_VERSION)
                    : QCoreApplication::applicationVersion();
    d.made = QDateTime::currentDateTime();
    return picture::report_pdf(d);
}

QByteArray TForm1::list_csv() const {
    if (!shown_)
        return {};
    std::string out = formats::csv_header(false, formats::csv_delimiter(shown_->separator));
    formats::section_writer writer(formats::output_format::csv, shown_->separator, out);
    writer.begin();
    const auto write = [&](std::int32_t i) {
        const calc::point p{axial_forces[std::size_t(i)], moments[std::size_t(i)]};
        std::u16string line;
        calc::append_line(line, p, shown_->separator);
        writer.point(i, p, line);
    };
    writer.list_emptied();
    if (shown_->listed_steps.empty()) {
        for (std::int32_t i = 0; i <= step_count; ++i)
            write(i);
    } else {
        for (const std::int32_t i : shown_->listed_steps)
            write(i);
    }
    writer.end(std::nullopt);
    return QByteArray(out.data(), qsizetype(out.size()));
}

namespace {

QString section_file_name(const std::array<QString, 7>& inputs, const char* suffix) {
    return ui::export_file_name(inputs[0], inputs[1], QString::fromLatin1(suffix));
}

// The extension of a file dialog's filter: "PNG image (*.png)" -> ".png".
QString extension_of(const QString& filter) {
    const qsizetype star = filter.lastIndexOf(QLatin1Char('*'));
    return star < 0 ? QString() : filter.mid(star + 1).chopped(1);
}

struct chosen_file {
    QString path;    // empty when the user cancelled
    QString filter;  // the filter chosen in the dialog (may be empty)
    bool had_extension = false;
};

// Asks where to save the shown results, proposing the section's file name with `suffix`; a
// name typed without an extension gets the chosen filter's (the first filter's when the
// dialog tells none).
chosen_file ask_file(QWidget* parent, const QString& title, const std::array<QString, 7>& inputs,
                     const char* suffix, const QStringList& filters) {
    chosen_file c;
    c.path =
        ui::ask_save_path(parent, title, section_file_name(inputs, suffix), filters, &c.filter);
    if (c.path.isEmpty())
        return c;
    c.had_extension = !QFileInfo(c.path).suffix().isEmpty();
    if (!c.had_extension)
        c.path += extension_of(filters.contains(c.filter) ? c.filter : filters.front());
    return c;
}

}  // namespace

void TForm1::save_picture_as() {
    if (!shown_)
        return;
    const QString png = QStringLiteral("PNG image (*.png)");
    const QString svg = QStringLiteral("SVG drawing (*.svg)");
    const chosen_file c =
        ask_file(this, QStringLiteral("Save Picture As"), shown_->inputs, "png", {png, svg});
    if (c.path.isEmpty())
        return;
    const bool as_svg = c.filter == svg || (c.filter != png && c.had_extension &&
                                            c.path.endsWith(QStringLiteral(".svg")));
    ui::save_or_report(c.path, as_svg ? picture_svg() : picture_png());
}

void TForm1::save_report_as() {
    if (!shown_)
        return;
    const chosen_file c = ask_file(this, QStringLiteral("Save Report As PDF"), shown_->inputs,
                                   "pdf", {QStringLiteral("PDF document (*.pdf)")});
    if (!c.path.isEmpty())
        ui::save_or_report(c.path, report_pdf());
}

void TForm1::save_list_as() {
    if (!shown_)
        return;
    const chosen_file c = ask_file(this, QStringLiteral("Save List As CSV"), shown_->inputs, "csv",
                                   {QStringLiteral("CSV table (*.csv)")});
    if (!c.path.isEmpty())
        ui::save_or_report(c.path, list_csv());
}

QString TForm1::readout_at(QPoint at) const {
    if (!shown_)
        return {};
    const QImage& bitmap = Image1->bitmap();
    if (!bitmap.rect().contains(at))
        return {};
    const std::optional<std::int32_t> i =
        plot::nearest_point(bitmap.width(), bitmap.height(), moments.values(),
                            axial_forces.values(), step_count, at.x(), at.y(), 12);
    if (!i)
        return {};
    const auto number = [&](long double v) {
        return picture::to_qstring(text::format_exponent7(v, shown_->separator));
    };
    return QStringLiteral("Step %1\nN = %2 kN\nM = %3 kN\u00b7m")
        .arg(*i)
        .arg(number(calc::kilonewtons(axial_forces[std::size_t(*i)])),
             number(calc::kilonewton_metres(moments[std::size_t(*i)])));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = readout_at(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, Image1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
