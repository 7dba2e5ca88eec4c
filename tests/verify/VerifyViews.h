/*
 * Records what the verification cores tell their views as public fields, so tests can read a
 * window's state without widgets. ProcedureRecorder<View> implements the shared box call over any
 * View base and routes each Box to one string field. ZeroCheckRecorder and SenQRecorder add the
 * flags and buttons of their own windows, and SenQRecorder adds the Test Type list. Each show
 * method and selectQuietly store the new value first and then call notify(), which runs the
 * optional changed callback. A test that reacts to changed therefore always sees the state already
 * updated.
 */
#pragma once
// The verification windows' views as plain values, for driving their cores
// without widgets: what each window would show, as its core last told it,
// and a callback after every change (where a window would repaint).

#include <QString>
#include <functional>

#include "verify/SenQCore.h"
#include "verify/ZeroCheckCore.h"

namespace kestiva::test {

// Compiles only for a View that declares a virtual showBox(Box, const QString &); the recorder
// adds one string field for each Box.
template <class View>
class ProcedureRecorder : public View {
public:
    using Box = verify::ProcedureView::Box;

    QString performedBy;
    QString meterTag;
    QString comments;
    QString logFilename;
    QString value;  // the SEN-Q window's "SEN-Q Value"
    QString timeRemaining;
    QString result;
    std::function<void()> changed;

    void showBox(Box box, const QString &text) override {
        field(box) = text;
        notify();
    }

protected:
    void notify() {
        if (changed) {
            changed();
        }
    }

private:
    QString &field(Box box) {
        switch (box) {
            case Box::PerformedBy:
                return performedBy;
            case Box::MeterTag:
                return meterTag;
            case Box::Comments:
                return comments;
            case Box::LogFile:
                return logFilename;
            case Box::Value:
                return value;
            case Box::TimeRemaining:
                return timeRemaining;
            // Box::Result, and any value not listed above, falls through to the result field after
            // the switch.
            case Box::Result:
                break;
        }
        return result;
    }
};

class ZeroCheckRecorder : public ProcedureRecorder<verify::ZeroCheckView> {
public:
    // Stays -1 until the core first shows a mode.
    int mode = -1;
    bool inBottle = false;
    bool baselineOptionShown = false;
    bool startShown = true;
    bool stopShown = false;

    void showMode(int m) override { set(mode, m); }
    void showInBottle(bool checked) override { set(inBottle, checked); }
    void showBaselineOption(bool shown) override { set(baselineOptionShown, shown); }
    // startShown is set first, so the single notify() inside set() already sees Start and Stop in
    // opposite states.
    void showStop(bool stop) override {
        startShown = !stop;
        set(stopShown, stop);
    }

private:
    template <typename T>
    void set(T &field, T to) {
        field = to;
        notify();
    }
};

class SenQRecorder : public ProcedureRecorder<verify::SenQView> {
public:
    int testType = -1;
    bool startSetShown = false;
    bool stopSetShown = false;
    bool startVerifyShown = true;
    bool stopVerifyShown = false;

    ui::CodeList &testTypeList() override { return testTypeList_; }
    void showSetButtons(bool start, bool stop) override {
        startSetShown = start;
        stopSetShown = stop;
        notify();
    }
    void showVerifyButtons(bool start, bool stop) override {
        startVerifyShown = start;
        stopVerifyShown = stop;
        notify();
    }

private:
    // The Test Type list: its two entries, its selection in testType.
    class TestTypeList : public ui::CodeList {
    public:
        explicit TestTypeList(SenQRecorder &view) : view_(view) {}
        // Always two entries; shownIndex stays -1 until something selects one.
        int entryCount() const override { return 2; }
        int shownIndex() const override { return view_.testType; }
        // Changes testType and notifies without going through any core.
        void selectQuietly(int index) override {
            view_.testType = index;
            view_.notify();
        }

    private:
        SenQRecorder &view_;
    };
    // Holds a reference to the enclosing recorder; its constructor only stores that reference.
    TestTypeList testTypeList_{*this};
};

}  // namespace kestiva::test
