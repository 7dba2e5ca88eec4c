#pragma once
// File access in tests. While a WithoutFileOverride lives, the calling thread's file access is
// checked as an ordinary user's, also when the tests run as root (as CI
// does): the capabilities that pass over file modes leave the thread's
// effective set and come back at the end. Only the calling thread is
// affected; threads started meanwhile inherit it, threads already running
// (the global thread pool's) keep theirs, so a test of a refused write on a
// worker thread needs a file that root cannot write either (a folder path
// that is a file, for instance). A Umask sets the process's file mode mask
// for its lifetime; contentOf and writeFile read and write a whole file; a
// FailingFile fails part way as a failing disk does.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <cstring>
#include <utility>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestiva::test {

class WithoutFileOverride {
public:
    WithoutFileOverride() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &=
            ~(bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH) | bit(CAP_FOWNER));
        changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileOverride() {
        if (changed_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutFileOverride(const WithoutFileOverride &) = delete;
    WithoutFileOverride &operator=(const WithoutFileOverride &) = delete;

private:
    static constexpr __u32 bit(int capability) { return __u32(1) << capability; }
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool changed_ = false;
};

class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t old_;
};

// The whole file; empty when it cannot be read.
inline QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the file anew with content; false when that failed.
inline bool writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// A file of the given bytes that reads up to failAt, then fails with
// "Input/output error" as a failing disk does. It reads nothing ahead, so
// the failure comes where its reader stands.
class FailingFile : public QIODevice {
public:
    FailingFile(QByteArray bytes, qint64 failAt) : bytes_(std::move(bytes)), failAt_(failAt) {}
    bool open(OpenMode mode) override { return QIODevice::open(mode | Unbuffered); }
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 at = pos();
        if (at >= failAt_) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min(maxSize, std::min<qint64>(failAt_, bytes_.size()) - at);
        std::memcpy(data, bytes_.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 failAt_;
};

}  // namespace kestiva::test
