#pragma once
// Form_Configure, the user configuration window: the widgets of its layout,
// wired to its core (ConfigureCore). The constructor only builds widgets;
// the load and the first activation run once the window has first been shown
// (queued, so that the registry already holds the window).

#include <QColor>
#include <array>

#include "config/ConfigView.h"
#include "ui/TopLevelWindow.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestiva::ui {
class ClickOnRelease;
class PushCheckButton;
}  // namespace kestiva::ui

namespace kestiva::config {

class ConfigureCore;

class ConfigureWindow : public ui::TopLevelWindow, public ConfigView {
    Q_OBJECT
public:
    ConfigureWindow();
    ~ConfigureWindow() override;

    ConfigureCore &core() { return *core_; }

    QWidget *control(int ctl) const { return controls_.at(static_cast<size_t>(ctl)); }
    QLineEdit *box(int ctl) const;
    QComboBox *list(int ctl) const;
    QLabel *label(int ctl) const;

    // The push-button column and the hidden exit button.
    ui::PushCheckButton *Check_reset_total;
    ui::PushCheckButton *Check_Set_Database_CRC;
    ui::PushCheckButton *Check_Print_Form;     // hidden and disabled
    ui::PushCheckButton *Check_kfactor_table;  // shown from access level 2
    ui::PushCheckButton *Check_rs485;
    ui::PushCheckButton *Check_display;
    QPushButton *Command_exit;  // hidden: the close box's first step
    // The hidden save and recall of the configuration backup file.
    QFrame *frmLevel2Password;
    QPushButton *Command_save_cfg;
    QPushButton *Command_recall_cfg;
    QLabel *lblParmProgress;
    // The hidden curve type and SEN-Q frames beyond the right edge.
    QFrame *Frame13;
    QFrame *Frame_sem_q;

    // ConfigView.
    void setControlText(int ctl, const QString &text) override;
    QString controlText(int ctl) const override;
    void showControl(int ctl, bool shown) override;
    bool controlShown(int ctl) const override;
    void enableControl(int ctl, bool enabled) override;
    bool controlEnabled(int ctl) const override;
    void setRed(int ctl, bool red) override;
    bool isRed(int ctl) const override;
    int listIndex(int ctl) const override;
    int listCount(int ctl) const override;
    void setListIndex(int ctl, int index) override;
    bool isChecked(int ctl) const override;
    void setBusy(bool busy) override;
    void unloadNow() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeBox(QCloseEvent *event) override;
    void aboutToUnload() override;

private:
    void build();
    void loadAndActivate();
    void openWindow(const QString &name);
    void openDisplayWindow();

    std::array<QWidget *, Ctl::Count> controls_{};
    ConfigureCore *core_;
    ui::ClickOnRelease *boxClicks_;  // the setting boxes' clicks
    bool loadQueued_ = false;
    int busyPointers_ = 0;
};

}  // namespace kestiva::config
