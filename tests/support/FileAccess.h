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
// FailingFile fails part way as a failing disk does. A WatchedFifo is a FIFO
// that no reader can hang on; a PlacedFile puts an empty file, or something
// that is no regular file, where a file is chosen. A FileSizeLimit makes the
// writes of the whole process (every thread) fail past a size with "File too
// large", as a full disk fails them with "No space left on device", also for
// root.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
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

// While it lives, a write that would take a file past bytes fails (EFBIG),
// in every thread of the process; the signal such a write raises is ignored
// meanwhile, so the write reports the error instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) {
            return;
        }
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(bytes, saved_.rlim_max);
        changed_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        if (changed_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
        }
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isValid() const { return changed_; }

private:
    rlimit saved_{};
    bool changed_ = false;
    void (*oldSignal_)(int) = SIG_DFL;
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

// A FIFO made at path (owner-only) for code that must never open it. An
// open of a FIFO blocks until the other side comes; a thread of this object
// comes as that other side to whoever opens it, so the test does not hang: a
// reader gets an end of file at once, what a writer writes is taken until it
// closes. Each such opening counts; a test asserts openings() == 0. The FIFO
// goes with the object.
class WatchedFifo {
public:
    explicit WatchedFifo(const QString &path) : path_(QFile::encodeName(path)) {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        if (made_) {
            watcher_ = std::thread([this] { watch(); });
        }
    }
    ~WatchedFifo() {
        stop_ = true;
        if (watcher_.joinable()) {
            watcher_.join();
        }
        if (made_) {
            ::unlink(path_.constData());
        }
    }
    WatchedFifo(const WatchedFifo &) = delete;
    WatchedFifo &operator=(const WatchedFifo &) = delete;

    bool isValid() const { return made_; }
    int openings() const { return openings_; }

private:
    void watch() {
        while (!stop_) {
            // Succeeds only while someone has it open to read (also one still
            // waiting in its open); otherwise ENXIO. Closed at once: an end of file.
            int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++openings_;
                ::close(fd);
            }
            // Always succeeds; a writer (also one waiting in its open) makes
            // the read wait for data (EAGAIN) rather than end: take what it
            // writes until it closes.
            fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                bool writer = false;
                while (!stop_) {
                    char buf[4096];
                    const ssize_t n = ::read(fd, buf, sizeof buf);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                        break;  // no writer (any more)
                    }
                    if (!writer) {
                        writer = true;
                        ++openings_;
                    }
                    if (n < 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> openings_{0};
    std::thread watcher_;
};

// What a test puts at a path where a file is chosen: an empty regular file,
// or something that is no regular file. The FIFOs are WatchedFifos (an open
// of them comes back and is counted); the links are symbolic. unchanged()
// is true while the path holds what was put there (a FIFO not replaced, a
// folder still empty). Everything goes with the object.
class PlacedFile {
public:
    enum class Kind { EmptyFile, Fifo, LinkToFifo, LinkToZero, LinkToRandom, Folder };

    PlacedFile(const QString &path, Kind kind) : path_(path), kind_(kind) {
        switch (kind) {
            case Kind::EmptyFile: {
                QFile file(path);
                made_ = file.open(QIODevice::WriteOnly);
                break;
            }
            case Kind::Fifo:
                fifo_ = std::make_unique<WatchedFifo>(path);
                made_ = fifo_->isValid();
                break;
            case Kind::LinkToFifo:
                fifo_ = std::make_unique<WatchedFifo>(path + QStringLiteral(".fifo"));
                made_ = fifo_->isValid() && QFile::link(path + QStringLiteral(".fifo"), path);
                break;
            case Kind::LinkToZero:
                made_ = QFile::link(QStringLiteral("/dev/zero"), path);
                break;
            case Kind::LinkToRandom:
                made_ = QFile::link(QStringLiteral("/dev/urandom"), path);
                break;
            case Kind::Folder:
                made_ = QDir().mkdir(path);
                break;
        }
    }
    ~PlacedFile() {
        if (kind_ == Kind::Folder) {
            QDir(path_).removeRecursively();
        } else if (kind_ != Kind::Fifo) {
            ::unlink(QFile::encodeName(path_).constData());  // the file or the link itself
        }
    }
    PlacedFile(const PlacedFile &) = delete;
    PlacedFile &operator=(const PlacedFile &) = delete;

    // Every kind, as the tables name it, and why the program refuses to open
    // or replace it ("" for the empty file, which it opens).
    struct Case {
        const char *name;
        Kind kind;
        const char *why;
    };
    static const std::vector<Case> &cases() {
        static const std::vector<Case> all = {
            {"an empty file", Kind::EmptyFile, ""},
            {"a FIFO", Kind::Fifo, "a FIFO, not a regular file"},
            {"a link to a FIFO", Kind::LinkToFifo, "a FIFO, not a regular file"},
            {"a link to /dev/zero", Kind::LinkToZero, "a device, not a regular file"},
            {"a link to /dev/urandom", Kind::LinkToRandom, "a device, not a regular file"},
            {"a folder", Kind::Folder, "a folder, not a regular file"},
        };
        return all;
    }
    // The rows of a save's table: what a save may not replace (no device:
    // an old save would replace it, as root).
    static void addSaveRows() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("why");
        for (const Case &c : cases()) {
            if (c.kind == Kind::Fifo || c.kind == Kind::LinkToFifo || c.kind == Kind::Folder) {
                QTest::newRow(c.name) << c.kind << QString::fromLatin1(c.why);
            }
        }
    }

    bool isValid() const { return made_; }
    // The openings of a FIFO (the FIFO kinds alone can count them).
    bool countsOpenings() const { return fifo_ != nullptr; }
    int openings() const { return fifo_ ? fifo_->openings() : 0; }
    bool unchanged() const {
        const QByteArray name = QFile::encodeName(path_);
        struct stat own {};
        struct stat st {};
        if (::lstat(name.constData(), &own) != 0 || ::stat(name.constData(), &st) != 0) {
            return false;
        }
        const bool link = S_ISLNK(own.st_mode);
        switch (kind_) {
            case Kind::EmptyFile:
                return !link && S_ISREG(st.st_mode) && st.st_size == 0;
            case Kind::Fifo:
                return !link && S_ISFIFO(st.st_mode);
            case Kind::LinkToFifo:
                return link && S_ISFIFO(st.st_mode);
            case Kind::LinkToZero:
            case Kind::LinkToRandom:
                return link && S_ISCHR(st.st_mode);
            case Kind::Folder:
                return !link && S_ISDIR(st.st_mode) &&
                       QDir(path_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                           QDir::NoDotAndDotDot);
        }
        return false;
    }

private:
    QString path_;
    Kind kind_;
    bool made_ = false;
    std::unique_ptr<WatchedFifo> fifo_;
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

// The file at a path, each of whose opens (tried, whether it succeeds or
// not) adds one to a count: a test passes it to code that opens a file
// through a seam and sees whether it was opened, whatever is at the path.
class CountedFile : public QFile {
public:
    CountedFile(const QString &path, int &opens) : QFile(path), opens_(opens) {}
    bool open(OpenMode mode) override {
        ++opens_;
        return QFile::open(mode);
    }

private:
    int &opens_;
};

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

Q_DECLARE_METATYPE(kestiva::test::PlacedFile::Kind)

namespace kestiva::test {

// The rows of a save's table ("kind", "why"): what a save may not replace
// (no device: a save that replaced it, as root, would replace the device).
inline void addNotRegularSaveRows() {
    QTest::addColumn<PlacedFile::Kind>("kind");
    QTest::addColumn<QString>("why");
    for (const PlacedFile::Case &c : PlacedFile::cases()) {
        if (c.kind == PlacedFile::Kind::Fifo || c.kind == PlacedFile::Kind::LinkToFifo ||
            c.kind == PlacedFile::Kind::Folder) {
            QTest::newRow(c.name) << c.kind << QString::fromLatin1(c.why);
        }
    }
}

}  // namespace kestiva::test
