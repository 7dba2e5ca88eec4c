#pragma once
// Form_Cal_Data_Curve_1, _2 and _3, the calibration curve windows: one
// class for the three, by curve number, wired to CurveCore. A window loads
// before it is shown: the registry's factory makes it, adopts it (so a
// click meanwhile finds it instead of making a second one) and runs its
// load; a show asked for during the load waits for the load's end.
//
// The window closes by its core's close rule: hidden and out of the
// registry at once (a route then makes a fresh one), deleted once none of
// its handlers runs any more.

#include "config/curves/CurveCore.h"
#include "ui/LoadedWindow.h"

class QFrame;
class QLabel;
class QLineEdit;

namespace kestiva::ui {
class CellGrid;
class ClickOnRelease;
class PushCheckButton;
}  // namespace kestiva::ui

namespace kestiva::config {

class CurveWindow : public ui::LoadedWindow, public CurveView {
    Q_OBJECT
public:
    explicit CurveWindow(int curve);

    static QString nameOf(int curve);

    CurveCore &core() { return *core_; }

    ui::CellGrid *MSFlexGrid1;
    ui::PushCheckButton *Check_Curve2 = nullptr;  // curve 1 only
    ui::PushCheckButton *Check_Curve3 = nullptr;  // curve 1 only
    QFrame *Frame1 = nullptr;                     // curves 2 and 3: holds the next two
    QLabel *Label1;
    QLineEdit *Text_temp;           // Text_temp1_C, Text_temp2_C, Text_temp3_C
    QFrame *Frame_kfact = nullptr;  // curve 1 only
    QLabel *Label2 = nullptr;
    QLineEdit *Text_kfact = nullptr;
    ui::PushCheckButton *Check_Print;

    // CurveView.
    void setColumn(int column, int widthTwips, const QString &heading) override;
    void setCell(int row, int column, const QString &text) override;
    QString cell(int row, int column) const override;
    void setControlText(Control control, const QString &text) override;
    QString controlText(Control control) const override;
    void showControl(Control control, bool shown) override;
    bool controlShown(Control control) const override;
    QImage gridPicture() override;
    void print(const platform::PrintDocument &document) override;
    void openCurveWindow(int curve) override;

protected:
    void runLoad() override { core_->load(); }

private:
    QWidget *control(Control control) const;

    CurveCore *core_;
    ui::ClickOnRelease *boxClicks_;  // the reference temperature's and the K factor's clicks
};

}  // namespace kestiva::config
