#pragma once
// The chart setup windows Form_Chart_1 and Form_Chart_2, one class for both
// (by chart index): the controls wired to the window's ChartSetup, which
// tells the window what to show through its view, and the live preview.
// The window closes by its core's close rule: hidden and out of the registry
// at once, deleted once its own running samples have ended.

#include <array>

#include "charts/ChartSetup.h"
#include "charts/ChartSetupView.h"
#include "ui/TopLevelWindow.h"
#include "ui/WindowRegistry.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kestiva::ui {
class PushCheckButton;
class StripChartView;
}  // namespace kestiva::ui

namespace kestiva::charts {

class ChartSetupWindow : public ui::TopLevelWindow, public ui::ChartPreview, public ChartSetupView {
    Q_OBJECT
public:
    // The window's load: caption, place, initChart, open for previews.
    explicit ChartSetupWindow(int chartIndex);
    ~ChartSetupWindow() override;

    // One preview sample, called by the main loop when due; nothing when the
    // window is not visible or has been closed.
    void UpdateChart() override;

    ChartSetup &core() { return core_; }
    int chartIndex() const { return core_.chartIndex(); }

    QLabel *Label_Flow;
    QGroupBox *Frame1;
    QLineEdit *txtNumPoints;
    QLineEdit *txtSampleRate;
    QComboBox *cmbDataDisplayed;
    std::array<QRadioButton *, 3> Option1{};  // 0 "% Scale", 1 "Manual Settings", 2 "Auto"
    QLineEdit *txtMin;
    QLineEdit *txtMax;
    QLineEdit *txtVerticalMargin;
    ui::PushCheckButton *Check_Save;
    ui::StripChartView *chartSetup = nullptr;
    QLabel *lbl_XAxis = nullptr;

    QLineEdit *box(Box which) const { return boxes_[static_cast<size_t>(which)]; }

    // ChartSetupView.
    void showBoxText(Box which, const QString &text) override;
    void enableBox(Box which, bool enabled) override;
    void showDataType(int dataType) override;
    void showScaleMode(int mode) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void check(Box which, CheckOn on);

    ChartSetup core_;
    std::array<QLineEdit *, kBoxCount> boxes_{};
};

}  // namespace kestiva::charts
