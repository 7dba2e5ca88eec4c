#pragma once
// What the cores of the two verification windows share: the view interface
// both windows implement (the boxes they have in common), the three boxes
// that go into every record (Performed By, Meter TAG, Comments), the log
// file box and its browse, and the window's close rule.
//
// The close rule (ui/WindowLife.h) with its policy for procedures: a close
// while a handler runs (a procedure, the load, the browse's file window, a
// certificate) only hides the window; the handler runs on to its end, its
// record included, and the window goes once the last one has returned,
// unless a route showed it again meanwhile. Closed while idle it goes at once.

#include <QObject>
#include <QString>

#include "ui/WindowLife.h"
#include "verify/VerifyCommon.h"

namespace kestiva::verify {

// What a verification window shows, as its core tells it; each window's own
// view (ZeroCheckView, SenQView) adds what only it has.
class ProcedureView {
public:
    // The boxes of both windows: the three every record takes, the log
    // file's, and the results frame's (the SEN-Q window's value box is its
    // "SEN-Q Value").
    enum class Box { PerformedBy, MeterTag, Comments, LogFile, Value, TimeRemaining, Result };
    static constexpr int kBoxCount = int(Box::Result) + 1;

    virtual ~ProcedureView() = default;
    // A box's text (a box that already shows it is left alone, so typing
    // is not disturbed).
    virtual void showBox(Box box, const QString &text) = 0;
};

// The boxes every record takes, and the log file box.
struct LoggedBoxes {
    QString performedBy;
    QString meterTag;
    QString comments;
    QString logFilename;
};

class ProcedureCore : public QObject {
    Q_OBJECT
public:
    // What the user types into the three logged boxes.
    void setPerformedBy(const QString &text);
    void setMeterTag(const QString &text);
    void setComments(const QString &text);
    // The result of the browse's file window.
    void browsed(const QString &chosen);

    ui::WindowLife &life() { return life_; }

protected:
    ProcedureCore(ProcedureView &view, QObject *parent);

    // The logged boxes and the log file box into the view.
    void showLoggedBoxes();
    void setLogFilename(const QString &path);
    // The boxes into a record (takeLoggedBoxes), the window told.
    void takeBoxes(CommentsRule rule, VerifyRecord &record);
    // The end of a run during which the meter went unanswered: the box its
    // result would be in says that there is none (kNoResult).
    void showNoResult(ProcedureView::Box where);
    // The end of a run the meter never ran (ProgressWatch): the box its
    // result would be in says so (kNotStarted), the accepted password is
    // forgotten (a meter restarted has forgotten it too, so the main window
    // asks for it at the next window it opens), and a box says why
    // (kNotStartedAdvice). The run shows itself ended before.
    void showNotStarted(ProcedureView::Box where);

    LoggedBoxes boxes_;
    ui::WindowLife life_;

private:
    // A box's text kept and shown.
    void keep(QString &field, ProcedureView::Box box, const QString &text);

    ProcedureView &view_;
};

}  // namespace kestiva::verify
