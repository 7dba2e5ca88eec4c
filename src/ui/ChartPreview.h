#pragma once
// A chart setup window's preview sample, which the main loop takes when it
// is due (widget-free: the main loop's core calls it).

namespace kestiva::ui {

class ChartPreview {
public:
    virtual ~ChartPreview() = default;
    virtual void UpdateChart() = 0;
};

}  // namespace kestiva::ui
