#pragma once
// What the cores of the two verification windows share: the three boxes
// that go into every record (Performed By, Meter TAG, Comments), the log
// file box and its browse, and the signal by which the window follows every
// change of what it shows.

#include <QObject>
#include <QString>

#include "verify/VerifyCommon.h"

namespace kestiva::verify {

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

signals:
    void screenChanged();

protected:
    using QObject::QObject;

    // The derived core's screen holds the boxes.
    virtual LoggedBoxes &loggedBoxes() = 0;
    void changed();
    // The boxes into a record (takeLoggedBoxes), the window told.
    void takeBoxes(CommentsRule rule, VerifyRecord &record);
};

}  // namespace kestiva::verify
