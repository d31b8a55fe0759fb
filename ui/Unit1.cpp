#include "ui/Unit1.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "arith/errors.h"
#include "arith/extended.h"
#include "calc/calculation.h"
#include "calc/memory.h"
#include "formats/shown_texts.h"
#include "picture/diagram_picture.h"
#include "plot/diagram.h"
#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "ui/application.h"
#include "ui/check_loads.h"
#include "ui/curve_canvas.h"
#include "ui/exports.h"
#include "ui/image_control.h"
#include "ui/scaling.h"
#include "ui_TForm1.h"
#include "widgets/accessible_factory.h"

calc::growable_array axial_forces;
calc::growable_array moments;
std::int32_t step_count = 0;
TForm1* Form1 = nullptr;

namespace {

constexpr int design_font_height = 11;  // pixels at 96 dpi
constexpr QSize design_client_size(896, 580);

// Step counts from which the wait cursor is worth showing.
constexpr std::int32_t busy_threshold = 20000;

class busy_cursor {
  public:
    explicit busy_cursor(bool on) : on_(on) {
        if (on_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~busy_cursor() {
        if (on_)
            QApplication::restoreOverrideCursor();
    }
    busy_cursor(const busy_cursor&) = delete;
    busy_cursor& operator=(const busy_cursor&) = delete;

  private:
    bool on_;
};

// The main window to assistive technologies: a window (a plain widget would be a filler).
class form_accessible final : public QAccessibleWidget {
  public:
    explicit form_accessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()) {
    Form1 = this;
    picture::install_font_substitutes();
    ui_->setupUi(this);
    Memo1 = ui_->Memo1;
    Button1 = ui_->Button1;
    GroupBox1 = ui_->GroupBox1;
    Label1 = ui_->Label1;
    Edit2 = ui_->Edit2;
    Edit3 = ui_->Edit3;
    Label2 = ui_->Label2;
    Edit4 = ui_->Edit4;
    Label3 = ui_->Label3;
    Edit5 = ui_->Edit5;
    Label4 = ui_->Label4;
    Label5 = ui_->Label5;
    Edit6 = ui_->Edit6;
    Label6 = ui_->Label6;
    Edit7 = ui_->Edit7;
    Edit8 = ui_->Edit8;
    Label7 = ui_->Label7;
    Label8 = ui_->Label8;
    Edit9 = ui_->Edit9;
    Panel1 = ui_->Panel1;
    Image1 = ui_->Image1;
    Label9 = ui_->Label9;

    // Edit boxes take texts of any length, as typed or pasted.
    for (widgets::edit_box* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9}) {
        e->setMaxLength(std::numeric_limits<int>::max());
    }

    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(design_font_height);
    setFont(f);
    resize(design_client_size);
    Memo1->setFocus(Qt::OtherFocusReason);
    Memo1->on_out_of_memory = ui::report_out_of_memory;

    // The result box: screen readers hear it as read-only (the program writes it).
    Edit9->set_accessible_read_only(true);
    // The diagram follows Edit9 in the Tab chain once it is drawn (draw_image).
    QWidget::setTabOrder(Edit9, Image1);
    widgets::install_accessible_factory<TForm1, form_accessible>();

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    Image1->set_description_source([this] { return diagram_description(); });
    set_up_exports();
    set_up_worksheet();

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        apply_dpi(qRound(screen->logicalDotsPerInch()));
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
    // The loads' dialog is a child, deleted after this window has stopped being a TForm1: its
    // undo stack's last signals must not reach the title's update.
    if (loads_dialog_ != nullptr) {
        loads_dialog_->model().undo_stack().disconnect(this);
        loads_dialog_->model().disconnect(this);
    }
}

void TForm1::Button1Click() {
    try {
        calculate();
    } catch (const arith::Exception& failure) {
        ui::report_failure(failure.message());
    } catch (const std::bad_alloc&) {
        try {
            arith::throw_out_of_memory();
        } catch (const arith::Exception& failure) {
            ui::report_failure(failure.message());
        }
    }
}

namespace {

// Shows the calculation as it runs: the ratio in Edit9, the lines gathered in one text that
// the list takes over at the end (the window shows them only after the click anyway).
class window_sink final : public calc::calculation_sink {
  public:
    window_sink(widgets::edit_box& ratio_box, widgets::memo& list)
        : ratio_box_(ratio_box), list_(list) {}

    void rebar_ratio(double, std::u16string_view text) override {
        ratio_box_.setText(qtext::to_qstring(text));
    }
    void list_emptied() override {
        list_.clear();
        emptied_ = true;
    }
    bool reserve(std::int32_t length) override {
        if (length == 0)
            return true;
        if (length > busy_threshold)
            busy_.emplace(true);
        calc::ensure_memory_for_steps(std::uint64_t(length));
        lines_.reserve(std::size_t(length) * calc::line_units);
        calc::prefer_large_pages(lines_.data(), lines_.capacity() * sizeof(char16_t));
        return true;
    }
    bool point(std::int32_t i, const calc::point&, std::u16string_view line) override {
        lines_ += line;
        lines_ += u'\n';
        // The listed steps are kept only once one was skipped (a negative N0).
        if (i != next_ && !skipped_) {
            skipped_ = true;
            for (std::int32_t k = 0; k < next_; ++k)
                listed_.push_back(k);
        }
        if (skipped_)
            listed_.push_back(i);
        next_ = i + 1;
        return true;
    }
    // The steps listed, when not every one was (else empty).
    std::vector<std::int32_t> take_listed() { return std::move(listed_); }
    // Hands the lines to the list, also after a failing step.
    void show_lines() {
        if (!emptied_ || lines_.empty())
            return;
        lines_.pop_back();  // no line break after the last line
        list_.set_text(std::move(lines_));
    }

  private:
    widgets::edit_box& ratio_box_;
    widgets::memo& list_;
    std::u16string lines_;
    bool emptied_ = false;
    std::int32_t next_ = 0;
    bool skipped_ = false;
    std::vector<std::int32_t> listed_;
    std::optional<busy_cursor> busy_;
};

}  // namespace

namespace {

// A failure as the loads' dialog and the diagram's description name it:
//   "EZeroDivide: Floating point division by zero."
QString failure_words(std::string_view class_name, std::u16string_view message) {
    return QString::fromLatin1(class_name.data(), qsizetype(class_name.size())) +
           QStringLiteral(": ") + qtext::to_qstring(arith::failure_text(message));
}

}  // namespace

widgets::edit_box* TForm1::input_box(std::size_t k) const {
    widgets::edit_box* const boxes[] = {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8};
    Q_ASSERT(boxes[k]->objectName() == QLatin1String(calc::inputs[k].box));
    return boxes[k];
}

void TForm1::calculate() {
    // The seven texts, each from the box the table of inputs names.
    std::array<QString, calc::inputs.size()> texts;
    calc::input_texts in;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        texts[k] = input_box(k)->text();
        in.*calc::inputs[k].text = qtext::utf16_of(texts[k]);
    }
    const char16_t separator = text::decimal_separator();
    window_sink sink(*Edit9, *Memo1);
    const calc::outcome run =
        calc::run_calculation(in, separator, {axial_forces, moments, step_count}, sink);
    // A failure, at whatever step, takes the loads' section away (the dialog says why).
    last_failure_ =
        run.failed ? failure_words(run.failed->class_name, run.failed->message) : QString();
    if (run.steps)
        withdraw_results();  // the store no longer matches the diagram
    sink.show_lines();
    if (run.failed) {
        update_load_section();
        Image1->description_changed();
        ui::report_failure(run.failed->message);
        return;
    }
    kept_diagram_.clear();
    drawing_failure_.clear();
    const auto drawing_failed = [this](const QString& failure) {
        last_failure_ = failure;
        drawing_failure_ = failure;
        update_load_section();
        Image1->description_changed();
    };
    try {
        draw_image();
    } catch (const arith::Exception& failure) {
        drawing_failed(failure_words(failure.class_name(), failure.message()));
        throw;
    } catch (const std::bad_alloc&) {
        const calc::failure f = calc::out_of_memory_failure();
        drawing_failed(failure_words(f.class_name, f.message));
        throw;
    }
    // The section the loads are checked against and its control points: what this calculation
    // read and formed, taken once here rather than read again from the texts at each use.
    calc::load_check section(run, in, separator);
    std::optional<calc::control_points> points;
    if (const std::optional<calc::setup> su = section.section_setup())
        points = calc::find_control_points(*su);
    shown_ = shown_results{texts,           separator,          Edit9->text(),
                           *run.capacities, sink.take_listed(), std::move(section),
                           points,          step_count,         {}};
    // The ranges of the points drawn; none when the drawing had no points to place (a step
    // count of -1 empties the store and leaves the background alone).
    if (step_count >= 0 && moments.size() > std::size_t(step_count) &&
        axial_forces.size() > std::size_t(step_count)) {
        shown_->ranges = formats::diagram_ranges_text(Image1->bitmap().width(),
                                                      Image1->bitmap().height(), moments.values(),
                                                      axial_forces.values(), step_count, separator);
    }
    show_results(true);
}

void TForm1::withdraw_results() {
    if (shown_ && last_failure_.isEmpty()) {
        show_results(false);
        return;
    }
    if (shown_) {
        // The bitmap keeps the diagram before the failure, as it stood before its marks.
        if (marks_drawn_) {
            Image1->restore_bitmap(unmarked_);
            marks_drawn_ = false;
            unmarked_ = QImage();
        }
        std::u16string points;
        if (shown_->points)
            points = formats::control_points_text(*shown_->points, shown_->separator);
        kept_diagram_ = formats::diagram_description(shown_->n, shown_->ranges, points);
    }
    show_results(false);
}

void TForm1::draw_image() {
    // A drawn diagram is a stop of the Tab chain (its menu and its description are reached
    // from the keyboard); before the first drawing there is nothing to reach.
    Image1->setFocusPolicy(Qt::TabFocus);
    const ui::image_control::drawing repaint(*Image1);
    marks_drawn_ = false;  // the background covers them
    unmarked_ = QImage();
    draw_diagram_on(Image1->canvas(), Image1->width(), Image1->height(), text::decimal_separator());
}

void TForm1::draw_diagram_on(plot::canvas& canvas, std::int32_t width, std::int32_t height,
                             char16_t separator) const {
    if (dpi_ <= 96) {
        plot::draw_diagram(canvas, width, height, moments.values(), axial_forces.values(),
                           step_count, separator);
        return;
    }
    ui::curve_canvas scaled(canvas, dpi_);
    plot::draw_diagram(scaled, width, height, moments.values(), axial_forces.values(), step_count,
                       separator);
}

QString TForm1::diagram_description() const {
    if (!shown_) {
        if (!drawing_failure_.isEmpty())
            return qtext::to_qstring(
                formats::failed_drawing_description(qtext::utf16_of(drawing_failure_)));
        if (!kept_diagram_.empty())
            return qtext::to_qstring(kept_diagram_ +
                                     formats::earlier_diagram_text(qtext::utf16_of(last_failure_)));
        return qtext::to_qstring(formats::no_diagram_description);
    }
    std::u16string out = formats::diagram_description(step_count, shown_->ranges,
                                                      qtext::utf16_of(load_check_description()));
    if (!last_failure_.isEmpty())
        out += formats::earlier_diagram_text(qtext::utf16_of(last_failure_));
    return qtext::to_qstring(out);
}

void TForm1::apply_dpi(int dots_per_inch) {
    if (dots_per_inch < 30 || dots_per_inch == dpi_)
        return;
    const int from = dpi_;
    QWidget* const controls[] = {Memo1, Button1, GroupBox1, Label1, Edit2,  Edit3,  Label2,
                                 Edit4, Label3,  Edit5,     Label4, Label5, Edit6,  Label6,
                                 Edit7, Edit8,   Label7,    Label8, Edit9,  Panel1, Label9};
    for (QWidget* c : controls) {
        c->setGeometry(ui::scale_rect(c->geometry(), from, dots_per_inch));
    }
    Image1->setGeometry(Panel1->contentsRect());
    QFont f = font();
    f.setPixelSize(ui::mul_div(f.pixelSize(), dots_per_inch, from));
    setFont(f);
    if (loads_dialog_ != nullptr)
        loads_dialog_->apply_dpi(f, dots_per_inch);
    Image1->set_canvas_dpi(dots_per_inch);
    ui::set_file_dialog_dpi(dots_per_inch);
    resize(ui::mul_div(width(), dots_per_inch, from), ui::mul_div(height(), dots_per_inch, from));
    dpi_ = dots_per_inch;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (following_screen_ || windowHandle() == nullptr)
        return;
    following_screen_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) { follow_screen(); });
    follow_screen();
}

void TForm1::follow_screen() {
    QScreen* s = screen();
    if (s == nullptr)
        return;
    disconnect(dpi_connection_);
    dpi_connection_ = connect(s, &QScreen::logicalDotsPerInchChanged, this,
                              [this](qreal dpi) { apply_dpi(qRound(dpi)); });
    apply_dpi(qRound(s->logicalDotsPerInch()));
}
