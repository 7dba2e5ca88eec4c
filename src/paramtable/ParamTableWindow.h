#pragma once
// Form1, the parameter table window, wired to ParamTableCore: the scan grid
// (MSFlexGrid1), the full table (MSFlexGrid2) and three buttons. It loads
// before it shows: the registry's factory makes it, adopts it (so a second
// "Prm Menu" click meanwhile finds it instead of making another) and runs
// its load, whose first full read comes inside; a show asked for during the
// load waits for the load's end.
//
// The close box puts "Prm" on the factory window's "Prm Menu" button while
// that window is open; the window then closes by its core's close rule
// (hidden and out of the registry at once, deleted once none of its
// handlers runs any more).

#include "paramtable/ParamTableCore.h"
#include "ui/LoadedWindow.h"

class QLabel;
class QLineEdit;

namespace kestiva::ui {
class CellGrid;
class PushCheckButton;
}  // namespace kestiva::ui

namespace kestiva::paramtable {

class ParamTableWindow : public ui::LoadedWindow, public ParamTableView {
    Q_OBJECT
public:
    ParamTableWindow();

    ParamTableCore &core() { return *core_; }

    QLabel *Label1;
    ui::CellGrid *MSFlexGrid1;
    ui::CellGrid *MSFlexGrid2;
    ui::PushCheckButton *Check_Scan_Enable_Disable;
    QWidget *Picture1;
    ui::PushCheckButton *Check_display;
    ui::PushCheckButton *Check_print_log;
    QLineEdit *Text1;

    // ParamTableView.
    void setTableCell(int row, int column, const QString &text) override;
    QString tableCell(int row, int column) const override;
    void setScanCell(int row, int column, const QString &text) override;
    QString scanCell(int row, int column) const override;

protected:
    void closeBox(QCloseEvent *event) override;
    void runLoad() override { core_->load(); }

private:
    ParamTableCore *core_;
};

}  // namespace kestiva::paramtable
