#pragma once
// The verification suites' fixture: the meter fixture on the virtual clock
// with short procedures (the meter's clock twice as fast as the program's,
// so a procedure takes 20 to 30 of its 500 ms poll waits), a fixed record
// clock and English month names, the log in the settings folder, and the
// meter logged in at the user level.

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "link/Link.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"
#include "support/MeterFixture.h"
#include "verify/VerifyLog.h"

namespace kestiva::test {

class VerifyBench {
public:
    static constexpr int kClockFactor = 2;

    VerifyBench() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        emu::MeterModel &m = fixture.model();
        m.setClock(emu::MeterModel::fastClock(kClockFactor));
        m.setSenQBehaviour({20, 3.125, 1.25});  // 10 s: 20 polls
        m.setParam(263, QStringLiteral("30"));  // 15 s: 30 polls
        m.setParam(12, QStringLiteral("70.25"));
        m.setAccessLevel(emu::kLevelUser);
        verify::setRecordClock([] { return QDateTime(QDate(2025, 1, 5), QTime(9, 7, 3)); });
        logPath = fixture.settings().folder() + QStringLiteral("/verify log.txt");
        shared::settings::verifyLogFileForZeroCheck().write(logPath);
        shared::flags().VerifyLogFilename = logPath;
        logTransactions();
    }

    emu::MeterModel &model() { return fixture.model(); }
    ScriptedPrompts &prompts() { return fixture.prompts(); }

    // The records of the log (the lines after the header and its two empty lines).
    QStringList records() const {
        const verify::LogLines log = verify::readVerifyLog(logPath);
        return log.lines.mid(3);
    }
    QStringList logLines() const { return verify::readVerifyLog(logPath).lines; }

    // The requests sent for parameter or action text (e.g. "S 57 ", "R 268").
    int sentCount(const QString &prefix) const {
        int n = 0;
        for (const QString &line : fixture.sent()) {
            n += line.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }

    // The meter stops answering requests for param.
    void silence(int param) {
        emu::FaultRule rule;
        rule.fault = emu::Fault::NoReply;
        rule.param = param;
        fixture.meter().addFault(rule);
    }

    // The meter leaves the given transactions (1 the first) of "R" and param
    // unanswered, every attempt of each.
    void leaveUnanswered(int param, const QList<int> &transactions) {
        auto transaction = std::make_shared<int>(0);
        auto silentLeft = std::make_shared<int>(0);
        emu::MeterEmulator *meter = &fixture.meter();
        QObject::connect(
            meter, &emu::MeterEmulator::lineReceived, meter,
            [meter, param, transactions, transaction, silentLeft](const QString &line) {
                if (!line.startsWith(QLatin1String("R ")) || line.mid(2).toInt() != param) {
                    return;
                }
                if (*silentLeft == 0 && transactions.contains(++*transaction)) {
                    *silentLeft = link::kAttempts;
                }
                meter->clearFaults();
                if (*silentLeft > 0) {
                    --*silentLeft;
                    emu::FaultRule rule;
                    rule.fault = emu::Fault::NoReply;
                    rule.param = param;
                    meter->addFault(rule);
                }
            });
    }

    // The meter answers the given transactions (1 the first; none given:
    // every one) of "R" and param with text where the value stands ("*",
    // "NaN", "32"), the others with what it holds.
    void answerWith(int param, const QString &text, const QList<int> &transactions = {}) {
        auto transaction = std::make_shared<int>(0);
        auto held = std::make_shared<std::optional<QString>>();  // what a stored parameter held
        emu::MeterEmulator *meter = &fixture.meter();
        emu::MeterModel *model = &fixture.model();
        const QString reply = QStringLiteral("R %1 ").arg(param);
        QObject::connect(meter, &emu::MeterEmulator::lineReceived, meter, [=](const QString &line) {
            if (!line.startsWith(QLatin1String("R ")) || line.mid(2).toInt() != param) {
                return;
            }
            ++*transaction;
            if (transactions.isEmpty() || transactions.contains(*transaction)) {
                if (!model->isLive(param) && !*held) {
                    *held = model->param(param);
                }
                model->setParam(param, text);
            }
        });
        // Once the reply has gone, the parameter holds what it held.
        QObject::connect(meter, &emu::MeterEmulator::replySent, meter, [=](const QString &line) {
            if (!line.startsWith(reply)) {
                return;
            }
            if (model->isLive(param)) {
                model->releaseParam(param);
            } else if (*held) {
                model->setParam(param, **held);
                held->reset();
            }
        });
    }

    // The requests the meter received since the bench was made, one per
    // transaction: a request left unanswered that comes again at once is
    // the next attempt of the same transaction (up to link::kAttempts).
    QStringList transactions() const { return transactions_->requests; }

    // Runs action once, inside the wait that follows the first request that
    // starts with prefix (a click while a procedure runs).
    void duringWaitAfter(const QString &prefix, std::function<void()> action) {
        auto fired = std::make_shared<bool>(false);
        emu::MeterEmulator *meter = &fixture.meter();
        QObject::connect(meter, &emu::MeterEmulator::lineReceived, meter,
                         [meter, prefix, action, fired](const QString &line) {
                             if (!*fired && line.startsWith(prefix)) {
                                 *fired = true;
                                 platform::ClockTimer::singleShot(0, meter, action);
                             }
                         });
    }

    MeterFixture fixture;
    QString logPath;

private:
    struct TransactionLog {
        QStringList requests;
        int attempts = 0;       // of the last request
        bool answered = false;  // the last request
    };
    std::shared_ptr<TransactionLog> transactions_ = std::make_shared<TransactionLog>();

    void logTransactions() {
        emu::MeterEmulator *meter = &fixture.meter();
        const std::shared_ptr<TransactionLog> log = transactions_;
        QObject::connect(meter, &emu::MeterEmulator::lineReceived, meter,
                         [log](const QString &line) {
                             if (!log->requests.isEmpty() && log->requests.last() == line &&
                                 !log->answered && log->attempts < link::kAttempts) {
                                 ++log->attempts;
                                 return;
                             }
                             log->requests << line;
                             log->attempts = 1;
                             log->answered = false;
                         });
        QObject::connect(meter, &emu::MeterEmulator::replySent, meter,
                         [log](const QString &) { log->answered = true; });
    }
};

// A record line made of its fields.
inline QString fields(const QStringList &f) {
    return f.join(u'\t');
}

}  // namespace kestiva::test
