// The factory window's configuration backup file: the save of CfgSaveList,
// the recall with the window's replay policy, and the compare of a file with
// the meter. The file's form, the line check, the save into a file that
// replaces the old one only when complete, the replay walk and the compare
// walk with its last box are those of config/backupfile; one backup-file
// operation runs at a time.

#include <QIODevice>

#include "config/backupfile/BackupLines.h"
#include "config/backupfile/BackupOperations.h"
#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "link/Link.h"
#include "platform/Prompts.h"
#include "shared/Formats.h"
#include "shared/ParamTables.h"

namespace kestiva::factory {

namespace {

const QString kTitle = QStringLiteral("Kestiva");
const QString kProposedName = QStringLiteral("*.txt");
const QString kNoSaveList = QStringLiteral(
    "There is no list of parameters to save: the meter did not answer when this window opened. "
    "Close the window and open it again.");

// Textfile while an operation works on the file: shown from its start,
// holding the latest reply (passwords masked), hidden at its end.
class FileProgress : public backupfile::OperationHost {
public:
    explicit FileProgress(FactoryCore &core) : core_(core) {}
    ~FileProgress() override { hide(); }
    FileProgress(const FileProgress &) = delete;
    FileProgress &operator=(const FileProgress &) = delete;

    void start() {
        core_.showControl(Ctl::Textfile, true);
        shown_ = true;
    }
    void hide() {
        if (shown_) {
            core_.showControl(Ctl::Textfile, false);
            shown_ = false;
        }
    }
    void created() override { start(); }
    void replied(const QString &reply) override {
        core_.show(Ctl::Textfile, link::MaskPasswords(reply));
    }
    bool stopping() const override { return core_.closing(); }
    bool textParam(int param) const override {
        return shared::paramTables().prmByNumber(param).isText();
    }

private:
    FactoryCore &core_;
    bool shown_ = false;
};

}  // namespace

void FactoryActions::SaveCfgToFile() {
    const backupfile::OperationGuard guard;
    if (!guard.held()) {
        return;
    }
    // The list comes with the window's load: after a load the meter did not
    // answer it is empty, and a save would replace the chosen file by nothing.
    const QList<int> params = backupfile::listParams(core_.CfgSaveList);
    if (params.isEmpty()) {
        tell(kNoSaveList);
        return;
    }
    const QString path = chooseFile_(kProposedName);
    if (path.isEmpty() ||
        !confirm(QStringLiteral("Saving configuration to ") + path + QStringLiteral(" ?"),
                 kTitle)) {
        return;
    }
    FileProgress progress(core_);
    backupfile::saveParameters(path, params, progress);
}

void FactoryActions::RecallCfgFromFile() {
    const backupfile::OperationGuard guard;
    if (!guard.held()) {
        return;
    }
    // Stopped from here on; an early end leaves it so until the next refresh.
    link::pauseRefresh();
    const QString path = chooseFile_(kProposedName);
    if (path.isEmpty() ||
        !confirm(QStringLiteral("Recall configuration from ") + path +
                     QStringLiteral(" ?  ** Current calibration data will be lost **"),
                 kTitle)) {
        return;
    }
    const std::unique_ptr<QIODevice> file = openFile_(path);
    if (!backupfile::openForReading(*file, path)) {
        return;
    }
    core_.EnableWaitFlashMessage(3000, 1000);
    FileProgress progress(core_);
    progress.start();
    const backupfile::ReplayEnd end =
        backupfile::replayLines(*file, path, backupfile::ReplayPolicy::factoryWindow(), progress)
            .end;
    file->close();
    progress.hide();
    core_.DisableWaitFlashMessage();
    link::resumeRefresh();
    if (end != backupfile::ReplayEnd::Stopped && !closing()) {
        core_.UpdateCfgScreen();
    }
}

void FactoryActions::CheckCfgAgainstFile() {
    const backupfile::OperationGuard guard;
    if (!guard.held()) {
        return;
    }
    const QString path = chooseFile_(kProposedName);
    if (path.isEmpty() || closing()) {
        return;
    }
    const std::unique_ptr<QIODevice> file = openFile_(path);
    if (!backupfile::openForReading(*file, path)) {
        return;
    }
    FileProgress progress(core_);
    progress.start();
    const backupfile::CompareResult result = backupfile::compareLines(*file, progress);
    file->close();
    progress.hide();
    if (result.end != backupfile::CompareResult::End::Stopped && !closing()) {
        tell(backupfile::compareEndText(result, path));
    }
}

}  // namespace kestiva::factory
