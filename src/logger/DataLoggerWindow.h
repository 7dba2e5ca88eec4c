#pragma once
// The data logger window (Form_Datalog_Excel): six readings to tick, their
// preview grid, the workbook's name and its "Select" button, the sample
// interval in hours, minutes and seconds, the start and stop button and the
// last logged rows. The window only wires its controls to DataLoggerCore.

#include <array>

#include "logger/LoggerCore.h"
#include "ui/TopLevelWindow.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kestiva::ui {
class PushCheckButton;
}

namespace kestiva::logger {

class Form_Datalog_Excel : public ui::TopLevelWindow {
    Q_OBJECT
public:
    explicit Form_Datalog_Excel(QWidget *parent = nullptr);

    // The load (run once, by the window's factory).
    void load();

    DataLoggerCore &core() { return core_; }

    QFrame *Frame1;
    QFrame *Frame4;
    ui::PushCheckButton *Check_excel_file_select;
    QPlainTextEdit *txtDataLogFilename;
    std::array<QCheckBox *, kChoiceCount> choiceBoxes{};  // CheckBox_CSV ... CheckBox_Elapsed_Time
    QTableWidget *MSFlexGrid1;
    QPlainTextEdit *Text_log;
    QComboBox *Combo_hr;
    QComboBox *Combo_min;
    QComboBox *Combo_sec;
    ui::PushCheckButton *Check_DataLogEnable;
    QListWidget *lstParms;      // hidden and disabled
    QPushButton *Command_exit;  // hidden and disabled

protected:
    void closeBox(QCloseEvent *event) override;

private:
    void showState();  // the core's state into the controls
    QComboBox *list(IntervalList which) const;

    DataLoggerCore core_;
};

}  // namespace kestiva::logger
