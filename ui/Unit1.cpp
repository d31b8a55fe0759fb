#include "ui/Unit1.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <limits>
#include <new>
#include <string>

#include "arith/extended.h"
#include "calc/curve.h"
#include "plot/diagram.h"
#include "text/number_forms.h"
#include "ui/application.h"
#include "ui/image_control.h"
#include "ui/memory.h"
#include "ui/scaling.h"
#include "ui_TForm1.h"

calc::growable_array axial_forces;
calc::growable_array moments;
std::int32_t step_count = 0;
TForm1* Form1 = nullptr;

namespace {

constexpr int design_dpi = 96;
constexpr int design_font_height = 11;  // pixels at 96 dpi
constexpr QSize design_client_size(896, 580);

std::u16string_view text_of(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

QString to_qstring(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// An edit box's text as a stored double (a value beyond the double range overflows here).
double read_double(const QLineEdit* edit) {
    return arith::store(text::read_float(text_of(edit->text())));
}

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

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(new Ui::TForm1) {
    Form1 = this;
    ui::install_font_substitutes();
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
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9}) {
        e->setMaxLength(std::numeric_limits<int>::max());
    }

    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(design_font_height);
    setFont(f);
    setWindowIcon(QIcon(QStringLiteral(":/pmmcurve.png")));
    resize(design_client_size);
    Memo1->setFocus(Qt::OtherFocusReason);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        apply_dpi(qRound(screen->logicalDotsPerInch()));
}

TForm1::~TForm1() {
    delete ui_;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::Button1Click() {
    try {
        calculate();
    } catch (const arith::Exception& failure) {
        ui::report_failure(failure);
    } catch (const std::bad_alloc&) {
        try {
            arith::throw_out_of_memory();
        } catch (const arith::Exception& failure) {
            ui::report_failure(failure);
        }
    }
}

void TForm1::calculate() {
    calc::section s;
    s.fcu = read_double(Edit6);
    s.B = read_double(Edit2);
    s.H = read_double(Edit3);
    s.as1 = read_double(Edit4);
    const double h0 = calc::form_h0(s.H, s.as1);
    s.As = read_double(Edit5);
    s.Fy = read_double(Edit7);
    const std::int32_t n = text::read_int(text_of(Edit8->text()));
    step_count = n;

    const double rebar_ratio = calc::form_rebar_ratio(s.As, s.B, s.H);
    Edit9->setText(to_qstring(text::format_fixed3(rebar_ratio)));
    const calc::setup su{s, h0, calc::form_capacities(s, h0)};

    Memo1->clear();
    const busy_cursor busy(step_count >= busy_threshold);
    const std::int32_t length = calc::store_length(step_count);
    if (length > 0 && length <= calc::growable_array::max_length) {
        ui::ensure_memory_for_steps(std::uint64_t(length));
    }
    axial_forces.set_length(length);
    moments.set_length(length);

    if (step_count >= 0) {
        // The lines are gathered and handed to the memo at once, also when a step fails: the
        // window shows them only after the click anyway.
        std::u16string lines;
        lines.reserve(std::size_t(length) * 32);
        auto show_lines = [&] {
            if (!lines.empty())
                lines.pop_back();  // no line break after the last line
            Memo1->set_text(std::move(lines));
        };
        try {
            calc::stepper steps(su, n);
            for (std::int32_t i = 0; i <= n; ++i) {
                const auto p = steps.step(i);
                if (!p)
                    continue;
                text::append_point_line(lines, static_cast<long double>(p->N) / 1000.0L,
                                        static_cast<long double>(p->M) / 1000000.0L);
                lines += u'\n';
                axial_forces[std::size_t(i)] = p->N;
                moments[std::size_t(i)] = p->M;
            }
        } catch (...) {
            show_lines();
            throw;
        }
        show_lines();
    }
    draw_image();
}

void TForm1::draw_image() {
    struct repaint_after {
        ui::image_control* image;
        ~repaint_after() {
            image->canvas().finish();
            image->update();
        }
    } repaint{Image1};
    plot::draw_diagram(Image1->canvas(), Image1->width(), Image1->height(), moments.values(),
                       axial_forces.values(), step_count, text::decimal_separator());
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
    Image1->set_canvas_dpi(dots_per_inch);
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
