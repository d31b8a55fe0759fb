// The main window, its "Calculation" handler and the result store.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "calc/curve.h"
#include "calc/growable_array.h"
#include "calc/loads.h"
#include "formats/title_block.h"
#include "plot/load_marks.h"
#include "widgets/edit_box.h"
#include "widgets/memo.h"
#include "worksheet/worksheet.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QFrame;
class QAction;
class QCloseEvent;
class QMenu;

namespace Ui {
class TForm1;
}
namespace ui {
class image_control;
class check_loads_dialog;
}  // namespace ui

// The result store of the last calculation: entry i of both arrays belongs to step i.
// Axial forces in N, moments in N*mm; step_count is the n of the last calculation.
extern calc::growable_array axial_forces;
extern calc::growable_array moments;
extern std::int32_t step_count;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, as laid out in the window description.
    widgets::memo* Memo1;
    QPushButton* Button1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    widgets::edit_box* Edit2;
    widgets::edit_box* Edit3;
    QLabel* Label2;
    widgets::edit_box* Edit4;
    QLabel* Label3;
    widgets::edit_box* Edit5;
    QLabel* Label4;
    QLabel* Label5;
    widgets::edit_box* Edit6;
    QLabel* Label6;
    widgets::edit_box* Edit7;
    widgets::edit_box* Edit8;
    QLabel* Label7;
    QLabel* Label8;
    widgets::edit_box* Edit9;
    QFrame* Panel1;
    ui::image_control* Image1;
    QLabel* Label9;

    // The click of "Calculation": runs one calculation; a failure is reported in a message box
    // and whatever was done before it stays.
    void Button1Click();
    // Draws the result store onto Image1 (throws on failure, see plot/diagram.h).
    void draw_image();

    // Scales the layout from the current resolution to `dots_per_inch`.
    void apply_dpi(int dots_per_inch);

    // What Image1 shows, in words: its accessible description, read by screen readers. The
    // axes and their ranges as the grid's end labels write them, and the number of points:
    //   "Interaction curve through 31 points. Moment M in kN·m across, from 1 to 1120; axial
    //    force N in kN up, from 0 to 7304."
    // and "No diagram: press Calculation to draw one." before the first drawing. After a failed
    // calculation it tells what stays: the diagram before it, without marks, followed by
    // formats::earlier_diagram_text, or a drawing that failed (formats::
    // failed_drawing_description). Everything the diagram shows is told here, in this one place.
    QString diagram_description() const;

    // Taking the results out (Image1's context menu, and "Save List As CSV..." in Memo1's).
    // They are there while the diagram shows the result store: from a calculation that drew
    // its diagram until one that changed the store fails.
    // The bitmap as shown, on the clipboard as an image (PNG offered too).
    void copy_picture();
    // The file contents: the bitmap as PNG, the same drawing as SVG, the report as PDF, the
    // points as the command-line tool's csv. Empty when no results are shown.
    QByteArray picture_png() const;
    QByteArray picture_svg() const;
    QByteArray report_pdf() const;
    // The title block of the reports: what the title-block dialog of the last Save Report As
    // PDF... took (ui/title_block_dialog.h), else the fields remembered from an earlier run.
    formats::title_block report_title;
    QByteArray list_csv() const;
    // The readout of the point nearest to (x, y) on Image1: "Step i\nN = ... kN\nM = ... kN·m",
    // the numbers exactly as the list writes them; empty when none is shown.
    QString readout_at(QPoint image_position) const;
    // The menu actions: ask for a file (a name that tells the section, in the session's last
    // folder), then save all or nothing; a file that cannot be written is reported. The picture
    // is written as PNG or SVG by the extension of the name typed (ui::picture_file).
    void save_picture_as();
    void save_report_as();
    void save_list_as();
    // Each has a shortcut that works anywhere in the window and in the Check Loads dialog while
    // the action is enabled, shown in the menus: Ctrl+Shift+C, Ctrl+Shift+S, Ctrl+Shift+R and
    // Ctrl+Shift+L (Check Loads...: Ctrl+Shift+K). Shift+F10 and the Menu key open the context
    // menu of the control that has the focus, Image1 among them: once a diagram is drawn, Tab
    // reaches it (after Edit9), and it shows its focus frame while it has the focus.
    QAction* copy_picture_action;
    QAction* save_picture_action;
    QAction* save_report_action;
    QAction* save_list_action;

    // The design-load check (ui/check_loads.h): "Check Loads..." in Image1's context menu or
    // Ctrl+Shift+K opens the dialog, laid out at the window's resolution, made at the first opening
    // and kept until the window closes, so its loads live for the program's run. The loads are
    // checked against the section of the diagram after each calculation that draws it, and shown on
    // it as marks (plot/load_marks.h) while they have results; a load off the bitmap is drawn at
    // its edge with an arrow pointing out (the axes stay the curve's). The dialog, or null before
    // it was first opened (or made, hidden, by opening a worksheet).
    void check_loads();
    ui::check_loads_dialog* loads_dialog() const { return loads_dialog_; }
    QAction* check_loads_action;
    // The control points of the section behind the diagram and the loads' verdicts, in words
    // and numbers as the list writes them (part of diagram_description()):
    //   "Control points: N_b 2.221863E+003 kN, M_b 1.120153E+003 kN·m; M0 7.988160E+002 kN·m;
    //    N_max 2.145000E+003 kN, M_max 1.120566E+003 kN·m; N0 7.304400E+003 kN, M_u(N0)
    //    9.530441E-001 kN·m. 2 design loads: 1 ok, 1 exceeds M_u; governing load 2."
    // and, when loads lie off Image1 (drawn at its edge with an arrow, plot/load_marks.h),
    //   " Outside the diagram, drawn at its edge with an arrow: loads 2, C3." (the first 20).
    // Empty while no results are shown.
    QString load_check_description() const;

    // The worksheet (worksheet/worksheet.h, ui/window_worksheet.cpp): the seven boxes as typed,
    // the decimal separator, the loads of Check Loads... and the reports' title block.
    // "Open Worksheet..." (Ctrl+O), "Open Recent", "Save Worksheet" (Ctrl+S) and "Save Worksheet
    // As..." (Ctrl+Shift+W) are in the Worksheet submenu of the boxes', the list's and the
    // diagram's context menus; their keys work from every control and in the Check Loads
    // dialog, as the actions above. A worksheet file dropped on the window opens as Open does.
    QAction* open_worksheet_action;
    QAction* save_worksheet_action;
    QAction* save_worksheet_as_action;
    // The worksheets last opened or saved, newest first (at most 8, kept between runs), as the
    // Open Recent submenu lists them.
    QMenu* recent_worksheets_menu;
    static QStringList recent_worksheets();
    // What the window states now: the boxes' texts (not necessarily those of the diagram),
    // text::decimal_separator(), the loads as typed and report_title.
    worksheet::worksheet stated_worksheet() const;
    // The actions: asks whether to save changes first (Open) and for the file, in the
    // session's folder, proposing the section's name (pmm_B500_H600.pmmcurve). Save writes to
    // the worksheet's file, and asks as Save As does while there is none.
    void open_worksheet();
    void save_worksheet();
    void save_worksheet_as();
    // Opens a worksheet's file: fills the boxes, the loads and the title block, then calculates
    // as Calculation does; a worksheet written with another decimal separator has its numbers'
    // separators turned into the window's. A file that does not read changes nothing and is
    // reported in the failure box with its name and why:
    //   Cannot open "/home/u/c1.pmmcurve": inputs.fcu is missing.
    // Keys the program does not know are named in a warning box after the calculation. Returns
    // whether the file was opened.
    bool open_worksheet_file(const QString& path);
    // Writes stated_worksheet() to `path` through a temporary file and a rename (a failure is
    // reported); from then on the loads count as saved. Returns whether it was written.
    bool save_worksheet_file(const QString& path);
    // The loads were added or changed since the worksheet was last saved or opened (or since
    // start), and there are loads.
    bool loads_unsaved() const;
    // The worksheet's file: the one last opened or saved, empty before. The window's title
    // names it, "c1.pmmcurve[*] — Rect Section PMM Curve(hand Calc)", marked as modified while
    // worksheet_changed(); without one the title is the caption alone.
    const QString& worksheet_path() const { return worksheet_path_; }
    // What the window states differs from the worksheet's file: a box's text, the loads (as
    // loads were changed, an undone change not counting) or the title block. Closing the
    // window or opening another worksheet asks whether to save it first (Save, Discard,
    // Cancel); without a file, whether to save the loads (loads_unsaved()).
    bool worksheet_changed() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void calculate();
    // The box of input k in calc::inputs' order (Edit2 .. Edit8, as the table names them).
    widgets::edit_box* input_box(std::size_t k) const;
    void follow_screen();
    void set_up_exports();
    void set_up_worksheet();
    // Asks whether to save unsaved loads (loads_unsaved()); false: the user cancelled, or the
    // save did not happen.
    bool may_leave_loads(const QString& before);
    // The submenu of the worksheet's actions, in every context menu of the window.
    QMenu* worksheet_menu_ = nullptr;
    // The worksheet's file and what the window stated when it was last opened or saved.
    QString worksheet_path_;
    std::array<QString, 7> saved_texts_;
    formats::title_block saved_title_;
    // From now on the window's state is that of the file `path` (opened or saved): the title
    // names it and it heads the recent worksheets.
    void take_worksheet_file(const QString& path);
    void update_title();
    void fill_recent_menu();
    // Opens a worksheet the user chose (a recent one, a dropped one): asks about unsaved
    // changes first, as Open does.
    void open_chosen_worksheet(const QString& path);
    // A drag over a box that carries a worksheet's file: taken as the window takes it (true),
    // else left to the box.
    bool worksheet_drag(QEvent* event);
    void show_results(bool shown);
    // The context menu of the focused control, as a right click on it would open it.
    void open_focus_context_menu();

    // What the calculation behind the diagram read and formed.
    struct shown_results {
        std::array<QString, 7> inputs;  // B, H, as1, As, fcu, Fy, steps, as typed
        char16_t separator = u'.';
        QString rebar_ratio;
        calc::capacities capacities;
        std::vector<std::int32_t> listed_steps;  // empty: every step 0..step_count
        std::optional<calc::load_check> check;   // the loads' section, from the calculation
        std::optional<calc::control_points> points;
        std::int32_t n = 0;     // the step count drawn
        std::u16string ranges;  // formats::diagram_ranges_text of the drawing
    };
    std::optional<shown_results> shown_;
    // The failure of the last calculation, as the loads' dialog shows it ("EZeroDivide: Floating
    // point division by zero."); empty after one that drew its diagram. While it is there no
    // load is checked: a verdict never stands beside a section that failed.
    QString last_failure_;
    // What Image1 shows once the results are gone after a failure: the description of the
    // diagram before it (without loads), or the failure of a drawing that stopped part way;
    // each empty otherwise.
    std::u16string kept_diagram_;
    QString drawing_failure_;
    // Takes the shown results away after a failure that changed the store: the diagram stays
    // on Image1 without its marks, and its description says whose it is.
    void withdraw_results();

    // The loads' marks on Image1: the marks of the loads with results, and drawing them (the
    // diagram drawn again first when marks are on it already). Called whenever the loads or
    // their results change.
    std::vector<plot::load_mark> load_marks() const;
    std::vector<std::size_t> load_mark_rows() const;  // the table's row of each mark
    std::int32_t load_mark_size() const;  // the marks' half-size at the window's resolution
    void show_load_marks();
    // Draws the store's diagram (plot::draw_diagram) on `canvas`, its points and curve grown
    // with the window's resolution above 96 dpi (ui/curve_canvas.h) as its texts are.
    void draw_diagram_on(plot::canvas& canvas, std::int32_t width, std::int32_t height,
                         char16_t separator) const;
    // Hands the section of the shown results to the loads' check, or takes it away.
    void update_load_section();
    // The dialog, made (hidden) when it was not yet: Check Loads... and opening a worksheet.
    ui::check_loads_dialog& made_loads_dialog();
    QString describe_load_check() const;
    ui::check_loads_dialog* loads_dialog_ = nullptr;
    bool marks_drawn_ = false;  // Image1's bitmap holds load marks
    QImage unmarked_;           // while it does, the bitmap without them

    std::unique_ptr<Ui::TForm1> ui_;
    int dpi_ = 96;
    bool following_screen_ = false;
    QMetaObject::Connection dpi_connection_;
};

// The one main window.
extern TForm1* Form1;
