#pragma once
// A chart setup window's view as plain values, for driving its core without
// widgets: what the window would show, as the core last told it.

#include <QString>
#include <array>

#include "charts/ChartSetupView.h"

namespace kestiva::test {

class ChartSetupRecorder : public charts::ChartSetupView {
public:
    std::array<QString, charts::kBoxCount> texts;
    std::array<bool, charts::kBoxCount> enabled{true, true, true, true, true};
    int dataType = -1;
    int scaleMode = -1;

    QString text(charts::Box box) const { return texts[size_t(box)]; }
    bool isEnabled(charts::Box box) const { return enabled[size_t(box)]; }

    void showBoxText(charts::Box box, const QString &shown) override { texts[size_t(box)] = shown; }
    void enableBox(charts::Box box, bool on) override { enabled[size_t(box)] = on; }
    void showDataType(int type) override { dataType = type; }
    void showScaleMode(int mode) override { scaleMode = mode; }
};

}  // namespace kestiva::test
