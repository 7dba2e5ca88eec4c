#pragma once
// The data logger window (Form_Datalog_Excel): six readings to tick, their
// preview grid, the workbook's name and its "Select" button, the sample
// interval in hours, minutes and seconds, the start and stop button and the
// last logged rows. The window only wires its controls to DataLoggerCore and
// shows what the core tells it (DataLoggerView). It loads before it shows,
// and closes by its core's close rule.

#include <array>

#include "logger/DataLoggerCore.h"
#include "ui/LoadedWindow.h"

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

class DataLoggerWindow : public ui::LoadedWindow, public DataLoggerView {
    Q_OBJECT
public:
    explicit DataLoggerWindow(QWidget *parent = nullptr);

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

    // DataLoggerView.
    void showFileName(const QString &path) override;
    void showChoice(int choice, bool checked) override;
    void showGridCell(int row, int column, const QString &text) override;
    void showLoggedLines(const QString &text) override;
    void showInterval(IntervalList list, int position) override;
    void showButtonCaption(const QString &caption) override;
    void enableExit(bool enabled) override;
    void showHiddenList(const QStringList &names, const QList<bool> &selected) override;

protected:
    void runLoad() override;
    // The close box and a close from code: the core's close.
    void closeBox(QCloseEvent *event) override;

private:
    QComboBox *list(IntervalList which) const;

    DataLoggerCore core_{*this};
};

}  // namespace kestiva::logger
