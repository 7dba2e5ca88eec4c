#pragma once
// The factory window's procedures behind its action buttons: the
// configuration backup file (save, recall, compare; FactoryBackup.cpp), the
// meter's service and memory actions, the NV test and the SEN-Q set and
// verify (ServiceActions.cpp), and the 4-20 mA calibration against the
// bench ammeter on a second serial port (CurrentCalibration.cpp).
//
// One FactoryActions lives in each FactoryCore (installActions makes it as a
// child of the core and wires the buttons). Every procedure runs as a click
// handler of the core (ui::WindowLife::Handler), so the window goes only once
// it has ended. A close ends a procedure at its next wait or
// exchange: from then on nothing more is sent, no box is shown and no
// control is written (a backup save keeps the old file, the ammeter port is
// closed).

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "link/Protocol.h"

class QIODevice;

namespace kestiva::platform {
class SerialPort;
}

namespace kestiva::factory {

class FactoryCore;

// The service actions' program-wide state: clear at program start (and at
// every program-state reset), kept while the window is closed.
struct ServiceState {
    bool BridgeOff = false;      // the last bridge click sent the bridge-off action
    bool NvTestRunning = false;  // an NV test runs; a click meanwhile aborts it
};
ServiceState &serviceState();

// One read of the procedures and the sensor factors: what the value after
// the reply's second blank gave (a number, a reply without one, no reply).
link::ReplyValue readAfterSecondBlank(const QString &request);
// The box for a read whose reply came without a number ("*", "NaN"): "The
// meter's reply to R 40 holds no number".
QString noNumberText(const QString &request);

// One point of the 4-20 mA calibration (OutputCalPoints).
struct OutputCalPoint {
    double Target = 0;     // amperes
    double Tolerance = 0;  // amperes
    int PrmNum = 0;
    int StartCount = 0;
    int MaxCount = 0;
    int SpareCount = 0;  // read by nothing
    double MaxReading = 0;
    double MinReading = 0;
    QString Name;
    bool isFourMilliamp() const { return Target == 0.004; }
};
// The four points: CH1 4 mA, CH1 20 mA, CH2 4 mA, CH2 20 mA.
const OutputCalPoint &outputCalPoint(int selection);

class FactoryActions : public QObject {
    Q_OBJECT
public:
    // The file choice: the chosen path, or "" when the user left it.
    using FileChooser = std::function<QString(const QString &proposed)>;

    explicit FactoryActions(FactoryCore &core);
    ~FactoryActions() override;
    static FactoryActions *of(FactoryCore &core);

    // The default asks the prompt service only (the window puts the
    // program's file window here).
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // How a chosen file is opened for a recall or a compare: the device to
    // read it from, not yet open. The default is the file itself.
    using FileOpener = std::function<std::unique_ptr<QIODevice>(const QString &path)>;
    void setFileOpener(FileOpener opener) { openFile_ = std::move(opener); }

    // ---- Configuration backup file ----
    void SaveCfgToFile();
    void RecallCfgFromFile();
    void CheckCfgAgainstFile();

    // ---- Service and memory actions ----
    void ResetTotal();
    void ResetDatabaseCrc();
    void ClearMaxTemp();
    void ClearShutdownCount();
    void InduceCrcError();
    void ToggleBridge();
    void InitializeEe();  // Command_ee_init
    void SaveEe();        // Command_sav_ee
    void RecallEe();      // Command_recall_ee
    void NV_Test();
    void SetRtdRatio();
    void VerifyRtdRatio();
    // Passes of one NV test (100; tests make it shorter).
    int nvTestPasses = 100;

    // ---- 4-20 mA calibration ----
    void Calibrate_4_20mA();
    bool Adjust_4_20mA(int selection, int countLoaded, int initialCount, int settleTime,
                       const QString &msg);
    // One reading: its text, or "" after a box.
    QString ReadAmpMeter(double minAmps, double maxAmps);
    platform::SerialPort &MSComm2() { return *ammeter_; }

private:
    // Sends a set request, or "S 57 n"; false after "No response detected"
    // for an empty reply (or once closing).
    bool sendSet(const QString &request);
    bool sendAction(int action);
    // Reads the number after the reply's second blank (a status word
    // rounded); false after "No response detected" for a failed read, or
    // after noNumberText for a reply without a number (no box once closing).
    bool readValue(const QString &request, double *value);
    bool readStatus(quint32 *status);
    // Asks text with OK and Cancel; true for OK (false once closing).
    bool confirm(const QString &text, const QString &title = QString());
    // An OK box unless the window is closing.
    void tell(const QString &text);
    bool closing() const;
    bool waitMs(int ms);  // a procedure wait; true while the window stays
    void memoryWait();
    void senQ(int button, int action, int valueParam, bool verify);
    bool ammeterCommand(const QString &command);
    void AmpMeter_Remote();
    void AmpMeter_Local();
    bool CalDelay(int ms);
    bool portFailed();

    FactoryCore &core_;
    FileChooser chooseFile_;
    FileOpener openFile_;
    platform::SerialPort *ammeter_;
    bool ammeterFailed_ = false;  // the ammeter port could not be opened or written
};

// Makes the core's FactoryActions and wires the buttons to it.
void installActions(FactoryCore &core);

}  // namespace kestiva::factory
