#pragma once
// What a handler of a configuration window checks after each exchange with
// the meter: that its window is still open. Every wait pumps events, so the
// window may be closed meanwhile (its core is then marked closed) or even
// deleted (a deleted-later window goes once the outer event loop runs); a
// handler that finds it so stops at once, touching nothing of it and sending
// nothing more.

#include <QObject>
#include <QPointer>

namespace kestiva::config {

class StillOpen {
public:
    // core: the window's core; closed: its closed flag (read only while core lives).
    StillOpen(QObject *core, const bool &closed) : core_(core), closed_(&closed) {}

    explicit operator bool() const { return !core_.isNull() && !*closed_; }

private:
    QPointer<QObject> core_;
    const bool *closed_;
};

}  // namespace kestiva::config
