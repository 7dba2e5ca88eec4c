#pragma once
// One pseudo-terminal of an emulated device: the master side, read through a
// socket notifier in the owner's thread and event loop; the slave side kept
// open (raw, 9600 baud) so the master never sees a hang-up; and an optional
// symbolic link to the slave device that outlives a close and a new open.
// What it writes and reads is told to the one clock (platform::WireEnd), so a
// virtual clock waits for the bytes on their way to and from a program's
// port in the same process.

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/Clock.h"

class QObject;
class QSocketNotifier;

namespace kestiva::emu {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Opens a new pseudo-terminal (closing the present one); onReadable runs,
    // in context's thread, whenever the master side has input.
    bool open(QObject *context, std::function<void()> onReadable);
    // Closes both sides. Safe inside onReadable: the notifier goes later.
    void close();
    bool isOpen() const { return master_ >= 0; }
    QString slaveName() const { return slave_; }  // "/dev/pts/N"; empty while closed

    // Everything waiting on the master side, appended to into. False at end of
    // file or on an error; listening then stops rather than spin.
    bool readAvailable(QByteArray *into);
    // Writes what the master side takes now: the count written, 0 when it
    // would block, -1 when the line is gone.
    qsizetype write(const char *data, qsizetype size);

    // Makes linkPath a symbolic link to the present slave device, replacing a
    // stale link but never a real file.
    bool makeLink(const QString &linkPath);
    // Removes the link only while it still points at the device it was made
    // for: another emulator that took the path over keeps its link.
    void removeLink();

private:
    int master_ = -1;
    int slaveFd_ = -1;
    QString slave_;
    QSocketNotifier *notifier_ = nullptr;
    QString linkPath_;
    QString linkTarget_;
    platform::WireEnd wire_{platform::WireEnd::Side::Device};
};

// Wire text for an emulator's log: CR as <CR>, LF as <LF>, other control
// codes (C0, DEL and C1) as <hh>; more than 120 bytes are shown cut, with
// their count.
QString wireText(const QByteArray &bytes);

}  // namespace kestiva::emu
