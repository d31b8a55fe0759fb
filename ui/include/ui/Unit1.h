// The main window, its "Calculation" handler and the result store.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "calc/growable_array.h"
#include "ui/memo.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace Ui {
class TForm1;
}
namespace ui {
class image_control;
}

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
    ui::memo* Memo1;
    QPushButton* Button1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLabel* Label2;
    QLineEdit* Edit4;
    QLabel* Label3;
    QLineEdit* Edit5;
    QLabel* Label4;
    QLabel* Label5;
    QLineEdit* Edit6;
    QLabel* Label6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLabel* Label7;
    QLabel* Label8;
    QLineEdit* Edit9;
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
    int current_dpi() const { return dpi_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void calculate();
    void follow_screen();

    std::unique_ptr<Ui::TForm1> ui_;
    int dpi_ = 96;
    bool following_screen_ = false;
    QMetaObject::Connection dpi_connection_;
};

// The one main window.
extern TForm1* Form1;
