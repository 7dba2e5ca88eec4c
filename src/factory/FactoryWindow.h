#pragma once
// Form_Configure_2, the factory configuration window: the widgets of its
// layout (factory/FactoryControls.h), each named by its control's name,
// wired to its core (FactoryCore). The constructor only builds widgets and
// stops the main loop; the load runs once the window has first been shown
// (queued, so that the registry already holds the window). Every close event
// counts as the close box.

#include <array>

#include "factory/FactoryControls.h"
#include "factory/FactoryView.h"
#include "ui/TopLevelWindow.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace kestiva::ui {
class ClickOnRelease;
}

namespace kestiva::factory {

class FactoryCore;

class FactoryWindow : public ui::TopLevelWindow, public FactoryView {
    Q_OBJECT
public:
    FactoryWindow();
    ~FactoryWindow() override;

    FactoryCore &core() { return *core_; }

    QWidget *control(int ctl) const { return controls_.at(static_cast<size_t>(ctl)); }
    QLineEdit *box(int ctl) const;
    QComboBox *list(int ctl) const;
    QAbstractButton *button(int ctl) const;

    // FactoryView.
    void setControlText(int ctl, const QString &text) override;
    QString controlText(int ctl) const override;
    void showControl(int ctl, bool shown) override;
    bool controlShown(int ctl) const override;
    void enableControl(int ctl, bool enabled) override;
    bool controlEnabled(int ctl) const override;
    void setFontSize(int ctl, double points) override;
    double fontSize(int ctl) const override;
    void setButtonFace(int ctl, Face face) override;
    int listIndex(int ctl) const override;
    int listCount(int ctl) const override;
    void setListIndex(int ctl, int index) override;
    bool windowPlugged(OtherWindow window) const override;
    void showWindow(OtherWindow window) override;
    void setMainTimerEnabled(bool on) override;
    bool mainTimerEnabled() const override;
    void setConfigureCaption(const QString &caption) override;
    void unloadNow() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeBox(QCloseEvent *event) override;

private:
    void build();
    QWidget *makeControl(const ControlSpec &spec, QWidget *parent);

    std::array<QWidget *, Ctl::Count> controls_{};
    FactoryCore *core_;
    ui::ClickOnRelease *boxClicks_;
    bool loadQueued_ = false;
};

}  // namespace kestiva::factory
