/*
 * Opens a pseudo-terminal pair with POSIX calls, keeps the slave side open in raw mode at 9600
 * baud, and watches the non-blocking master side with a QSocketNotifier that runs the owner's
 * callback. readAvailable drains the master side until it would block, and write passes on only
 * what the master side accepts right now; both report their byte counts to the wire end. makeLink
 * and removeLink manage a symbolic link to the slave name. wireText turns bytes into text for
 * logs.
 */
#include "PseudoTerminal.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

namespace kestiva::emu {

namespace {
constexpr int kMaxShownBytes = 120;
}  // namespace

// Above 120 bytes the text is built from the first 112 bytes, "...", the last 5 bytes and the
// total count. For example, 200 bytes give 112 shown bytes, "...", 5 shown bytes and " [200
// bytes]". Both recursive calls are under the limit, so they never cut again.
QString wireText(const QByteArray &bytes) {
    if (bytes.size() > kMaxShownBytes) {
        return wireText(bytes.left(kMaxShownBytes - 8)) + QStringLiteral("...") +
               wireText(bytes.right(5)) + QStringLiteral(" [%1 bytes]").arg(bytes.size());
    }
    QString out;
    for (char c : bytes) {
        // The unsigned copy makes bytes 0x80 and above compare as 128..255, not as negative
        // values. Bytes from 0xa0 up become the Latin-1 character with the same code, and a byte
        // such as 0x1b becomes "<1B>".
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += QLatin1String("<CR>");
        else if (c == '\n')
            out += QLatin1String("<LF>");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QChar(u);
    }
    return out;
}

PseudoTerminal::~PseudoTerminal() {
    close();
}

// Because close() runs first, any failure before the members are assigned leaves the object
// closed. The master descriptor is closed on each failure path.
bool PseudoTerminal::open(QObject *context, std::function<void()> onReadable) {
    close();
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0)
        return false;
    char name[128] = {};
    if (::grantpt(m) != 0 || ::unlockpt(m) != 0 || ::ptsname_r(m, name, sizeof name) != 0) {
        ::close(m);
        return false;
    }
    const int s = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        ::close(m);
        return false;
    }
    termios t{};
    // If tcgetattr fails, the slave keeps its default settings and open still succeeds.
    if (::tcgetattr(s, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        t.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(s, TCSANOW, &t);
    }
    ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK);
    ::fcntl(m, F_SETFD, FD_CLOEXEC);
    master_ = m;
    slaveFd_ = s;
    slave_ = QString::fromLocal8Bit(name);
    wire_.attach(slave_);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, context);
    QObject::connect(notifier_, &QSocketNotifier::activated, context, std::move(onReadable));
    return true;
}

// The notifier is disabled and disconnected at once but deleted later, since close may run inside
// the notifier's own activated signal.
void PseudoTerminal::close() {
    if (notifier_) {
        notifier_->setEnabled(false);
        QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (master_ >= 0)
        ::close(master_);
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
    master_ = slaveFd_ = -1;
    slave_.clear();
    wire_.detach();
}

// Reads in 256-byte chunks and retries on EINTR. End of file (0) or any other error disables the
// notifier and returns false. Bytes read before that stay appended to into.
bool PseudoTerminal::readAvailable(QByteArray *into) {
    if (master_ < 0)
        return false;
    char buf[256];
    for (;;) {
        const ssize_t got = ::read(master_, buf, sizeof buf);
        if (got > 0) {
            into->append(buf, int(got));
            wire_.read(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (notifier_)
            notifier_->setEnabled(false);
        return false;
    }
}

// A partial write returns the smaller count, and the caller must send the rest. EAGAIN or EINTR
// gives 0; any other error gives -1.
qsizetype PseudoTerminal::write(const char *data, qsizetype size) {
    if (master_ < 0)
        return -1;
    const ssize_t put = ::write(master_, data, size_t(size));
    if (put >= 0) {
        wire_.wrote(put);
        return put;
    }
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

// The path is remembered even when empty, and an empty path means "no link" and succeeds. lstat
// examines the link itself, not the device it points to.
bool PseudoTerminal::makeLink(const QString &linkPath) {
    linkPath_ = linkPath;
    if (linkPath.isEmpty())
        return true;
    const QByteArray path = QFile::encodeName(linkPath);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return false;  // never replace a real file
        ::unlink(path.constData());
    }
    if (::symlink(QFile::encodeName(slave_).constData(), path.constData()) != 0)
        return false;
    // Records the slave name the link was made to, which removeLink compares against.
    linkTarget_ = slave_;
    return true;
}

void PseudoTerminal::removeLink() {
    if (linkPath_.isEmpty() || linkTarget_.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(linkPath_);
    char target[4096];
    // readlink does not add a terminator, so the length it returns is used to build the text.
    const ssize_t len = ::readlink(path.constData(), target, sizeof target - 1);
    if (len > 0 && QFile::decodeName(QByteArray(target, int(len))) == linkTarget_)
        ::unlink(path.constData());
    linkTarget_.clear();
}

}  // namespace kestiva::emu
