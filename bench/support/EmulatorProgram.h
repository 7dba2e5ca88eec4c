#pragma once
// The meter emulator as a program of its own (kx4-emulator, paced at 9600
// baud), for benchmarks whose CPU figure must be the program's alone.

#include <QProcess>
#include <QString>

namespace kestiva::bench {

class EmulatorProgram {
public:
    // programPath: the kx4-emulator program ("" when the build has none).
    explicit EmulatorProgram(const QString &programPath);
    ~EmulatorProgram();  // ends the program
    EmulatorProgram(const EmulatorProgram &) = delete;
    EmulatorProgram &operator=(const EmulatorProgram &) = delete;

    // Starts it behind linkPath; false when the program is missing or its
    // link did not appear within 5 s.
    bool start(const QString &linkPath);
    void stop();

private:
    QString programPath_;
    QProcess process_;
};

}  // namespace kestiva::bench
