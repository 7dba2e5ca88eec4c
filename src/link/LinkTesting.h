#pragma once
// What the tests see of the link's own state beyond link/Link.h: the lock,
// the nesting, the reception and the counters they assert, and a few
// switches to set a case up. Program code never includes this header.

#include <QString>

namespace kestiva::link::testing {

// The advisory lock; a test sets it as another holder would.
bool commBusy();
void setCommBusy(bool busy);

// MeterTransaction calls running now, the deepest nesting seen since the
// last clear, and whether any request still has its exchange open.
int transactionDepth();
int maxTransactionDepth();
void clearMaxTransactionDepth();
bool exchangesOpen();

// The link's own reception state: what has come of the current reply, the
// last complete raw reply (CR and checksum included), whether it is
// complete, and the characters of it dropped (an over-long line).
struct Reception {
    QString buffer;
    QString reply;
    bool complete = false;
    int dropped = 0;
};
Reception reception();
// Empties it, as a handler that clears the link's buffers before it sends.
void clearReception();
// The receive handler's rule on text read from the port: true when the
// reply became complete.
bool receiveText(const QString &chars);
// Characters dropped in the run (over-long lines, what follows a reply).
qint64 droppedCharCount();

// The port's read length (ClearInputLen sets it to 0).
int inputLen();
void setInputLen(int length);

// The number the meter's port is pointed at.
int portNumber();

// Lets requests out again after BeginExit.
void endExit();

}  // namespace kestiva::link::testing
