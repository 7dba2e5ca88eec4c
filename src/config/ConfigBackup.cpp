// The user configuration window's hidden save and recall of the
// configuration backup file: finding the file, the questions, the progress
// line and the window's own first and last steps around the shared save and
// replay of config/backupfile.

#include <QFile>
#include <QFileInfo>

#include "config/ConfigureCore.h"
#include "config/backupfile/BackupLines.h"
#include "config/backupfile/BackupOperations.h"
#include "link/Link.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "shared/Folders.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/SettingsKeys.h"

namespace kestiva::config {

namespace {

using platform::Answer;
using platform::Buttons;

const QString kTitle = QStringLiteral("Kestiva");

// The file's path as the settings hold it; an empty value gives the default.
QString rememberedPath() {
    const shared::settings::TextKey key = shared::settings::configurationFile();
    const QString path = key.read();
    return path.isEmpty() ? key.defaultValue : path;
}

class WindowHost : public backupfile::OperationHost {
public:
    WindowHost(const ConfigureCore &core, ConfigView &view, const QString &path)
        : core_(core), view_(view), path_(path) {}

    void created() override { shared::settings::configurationFile().write(path_); }
    void saving(int param) override {
        view_.setControlText(Ctl::lblParmProgress,
                             QStringLiteral("Saving parm ") +
                                 link::requestNumber(param, link::Digits::Three) +
                                 QStringLiteral(" ...."));
    }
    void replaying(int lineNumber) override {
        view_.setControlText(Ctl::lblParmProgress, QStringLiteral("Downloading parm ") +
                                                       QString::number(lineNumber) +
                                                       QStringLiteral(" ...."));
    }
    bool stopping() const override { return core_.closing(); }
    bool textParam(int param) const override {
        return shared::paramTables().prmByNumber(param).isText();
    }

private:
    const ConfigureCore &core_;
    ConfigView &view_;
    QString path_;
};

// The progress line for a scope.
class ProgressLine {
public:
    explicit ProgressLine(ConfigView &view) : view_(view) {
        view_.showControl(Ctl::lblParmProgress, true);
    }
    ~ProgressLine() { view_.showControl(Ctl::lblParmProgress, false); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

private:
    ConfigView &view_;
};

// The folder of the file (the path up to its last "/"), created when the
// user agrees; false when the save must end.
bool folderReady(const QString &path) {
    const QString folder = path.left(path.lastIndexOf(u'/') + 1);
    if (platform::folderExists(folder)) {
        return true;
    }
    if (platform::messageBox(QStringLiteral("Directory Does Dot Exist, Create a new one?"),
                             Buttons::YesNo) != Answer::Yes) {
        return false;
    }
    const int code = shared::CreateFolderPath(folder);
    if (code != shared::FolderResult::Done || folder.size() < 3) {
        platform::messageBox(QStringLiteral("Error in Creating Folder, Err =") +
                                 QString::number(code).rightJustified(4, u'0'),
                             Buttons::Ok);
        return false;
    }
    return true;
}

// Runs a save or recall as one of the window's handlers: not once the window
// is closing, and not beside another backup-file operation.
template <typename Body>
void runOperation(ConfigureCore &core, Body body) {
    if (core.closing()) {
        return;
    }
    const ui::WindowLife::Handler running(core.life());
    const backupfile::OperationGuard guard;
    if (guard.held()) {
        body();
    }
}

}  // namespace

void ConfigureCore::saveConfig(const FileChooser &choose) {
    runOperation(*this, [this, &choose] { save(choose); });
}

void ConfigureCore::recallConfig(const FileChooser &choose) {
    runOperation(*this, [this, &choose] { recall(choose); });
}

void ConfigureCore::save(const FileChooser &choose) {
    const QString path = choose(rememberedPath());
    if (path.isEmpty() || closing()) {
        return;
    }
    if (platform::messageBox(
            QStringLiteral("Saving configuration to ") + path + QStringLiteral(" ?"),
            Buttons::OkCancel, platform::Icon::None, kTitle) != Answer::Ok ||
        closing() || !folderReady(path) || closing()) {
        return;
    }
    const BusyPointer pointer(view_);
    const ProgressLine progress(view_);
    WindowHost host(*this, view_, path);
    backupfile::saveParameters(path, backupfile::listParams(BackupParamList), host);
}

void ConfigureCore::recall(const FileChooser &choose) {
    // Paused from here on; every way out clears it again.
    link::pauseRefresh();
    const auto endEarly = [] { link::resumeRefresh(); };

    const QString path = choose(rememberedPath());
    if (path.isEmpty() || closing()) {
        return endEarly();
    }
    if (platform::messageBox(
            QStringLiteral("Recall configuration from ") + path +
                QStringLiteral(
                    " ?  **Current calibration/configuration data will be overwritten**"),
            Buttons::OkCancel, platform::Icon::None, kTitle) != Answer::Ok ||
        closing()) {
        return endEarly();
    }
    if (!QFileInfo::exists(path)) {
        platform::messageBox(QStringLiteral("File Not Found"), Buttons::Ok);
        return endEarly();
    }
    QFile file(path);
    if (!backupfile::openForReading(file)) {
        return endEarly();
    }

    const BusyPointer pointer(view_);
    EnableWaitFlashMessage(1000, 500);
    view_.showControl(Ctl::lblParmProgress, true);
    Timer_page_update.setEnabled(false);
    WindowHost host(*this, view_, path);
    const backupfile::ReplayEnd end =
        backupfile::replayLines(file, path, backupfile::ReplayPolicy::userWindow(), host).end;
    file.close();
    view_.showControl(Ctl::lblParmProgress, false);
    DisableWaitFlashMessage();
    link::resumeRefresh();
    if (end == backupfile::ReplayEnd::Stopped || closing()) {
        return;  // the window goes: nothing is refreshed or restarted
    }
    shared::UpdateUnits();
    UpdateCfgScreen();
    if (!closing()) {
        Timer_page_update.setEnabled(true);
    }
}

}  // namespace kestiva::config
