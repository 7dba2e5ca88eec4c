#pragma once
// The calibration curve editor's logic without widgets: the three curve
// windows (Form_Cal_Data_Curve_1 to _3) are one design; a table of their
// differences (CurveDesign) says what each one reads and shows. A window's
// load reads its 20 points (voltage and flow), its reference temperature and
// (curve 1) the K factor; a click on a cell, the reference temperature or
// the K factor sets that one value and reads it back; the print button
// prints the grid with a title and the reference temperature.
//
// Everything runs on the UI thread and every exchange pumps events, so
// clicks and other windows' timers run inside one another's waits. Each
// value shown comes from the reply of its own read. The window closes by the
// program's one close rule (ui/WindowLife.h, held here and bound by the
// window): once closed, every handler stops at its next wait or box without
// touching the view, and the window goes once none runs.

#include <QImage>
#include <QObject>
#include <QString>

#include "link/Protocol.h"
#include "ui/WindowLife.h"

namespace kestiva::platform {
class PrintDocument;
}

namespace kestiva::config {

// What a curve window needs of its controls.
class CurveView {
public:
    enum Control { Check_Curve2, Check_Curve3, Text_temp, Text_kfact };
    virtual ~CurveView() = default;

    // A grid column's width and heading (the fixed row 0).
    virtual void setColumn(int column, int widthTwips, const QString &heading) = 0;
    // Rows 1 to 20 of the grid.
    virtual void setCell(int row, int column, const QString &text) = 0;
    virtual QString cell(int row, int column) const = 0;
    virtual void setControlText(Control control, const QString &text) = 0;
    virtual QString controlText(Control control) const = 0;
    virtual void showControl(Control control, bool shown) = 0;
    virtual bool controlShown(Control control) const = 0;
    // The grid's own picture: headings and all 20 rows as shown.
    virtual QImage gridPicture() = 0;
    // Prints the document on the default printer (telling a failure).
    virtual void print(const platform::PrintDocument &document) = 0;
    // Makes curve window 2 or 3 visible; its load runs first when it is not
    // loaded, and this returns once it has ended.
    virtual void openCurveWindow(int curve) = 0;
};

// One window's row of the table of differences.
struct CurveDesign {
    int curve;
    int firstParam;  // voltage of point 1; point n at first + 2 (n - 1), its flow after it
    int refParam;    // the reference temperature
    // Curve 1: the load sets PauseRefresh, reads CurveType and shows the curve buttons.
    bool ownsSharedState;
    // Curves 2 and 3 check "R 216" first: 2 after setting up the grid, 3 before.
    enum class TypeCheck { None, AfterGrid, BeforeGrid } typeCheck;
    bool waitBeforePointReads;  // 5 ms before each attempt
    bool waitBeforeRefRead;
    bool flowNanMessage;  // a flow reply holding "NaN": the message, the cell empty
    // The reference temperature without a reading.
    enum class RefMissing {
        HideBox,           // "----", the box hidden, the load goes on
        NanOrUnsupported,  // "NaN": the message with point 21; else "-----" and unsupported
        Unsupported,       // "-----" and the unsupported-meter message
    } refMissing;
    bool kFactor;  // the K factor box (parameter 231)
};
const CurveDesign &curveDesign(int curve);  // curve 1 to 3 (others: curve 1)

class CurveCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kPoints = 20;
    static constexpr int kKFactorParam = 231;

    CurveCore(int curve, CurveView &view, QObject *parent = nullptr);

    int curve() const { return design_.curve; }
    const CurveDesign &design() const { return design_; }
    static QString caption(int curve);  // "Calibration Data Curve #1" ...
    // The parameter a grid cell edits; -1 for the heading row and outside.
    int cellParam(int row, int column) const;

    // Form_Load (the window is not shown yet).
    void load();
    bool loading() const { return loading_; }
    // The clicks.
    void cellClicked(int row, int column);
    void refTempClicked();
    void kFactorClicked();
    void printClicked();
    void curveButtonClicked(int curve);  // curve 1's Check_Curve2 and Check_Curve3

    // The window's close rule; close() is its close (the close box, or an
    // unload from code).
    ui::WindowLife &life() { return life_; }
    void close() { life_.close(); }
    bool closed() const { return !life_.isOpen(); }

    // The cell texts.
    static QString pointText(int row, int column, double value, bool edited);
    static QString noReadingText(int row, int column);

private:
    using Handler = ui::WindowLife::Handler;
    struct Reading {
        bool stopped = false;    // the window went meanwhile
        bool isReading = false;  // the reply holds a "." and its value is a number
        double value = 0;
        QString reply;
    };
    Reading readWithTries(int param, bool waitFirst);
    bool curveTypeSupported();
    void setUpGrid();
    bool loadPoint(int n);
    void loadRefTemp();
    void loadKFactor();
    void unsupported();
    // A set through SendSetCommand, waitMs, the read-back, waitMs; the
    // read-back's value (a number, a value without one, or no reply); false
    // when the window went.
    bool setAndReadBack(const QString &request, int param, int waitMs, link::ReplyValue *value);
    // A box's text of a value read: its number text, what the meter said
    // when it holds no number ("NaN", "*"), the dashes of no reading without
    // a reply.
    static QString boxValueText(const link::ReplyValue &value, const QString &after = QString());

    const CurveDesign &design_;
    CurveView &view_;
    ui::WindowLife life_;
    bool loading_ = false;
};

}  // namespace kestiva::config
