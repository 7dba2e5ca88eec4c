#pragma once
// File-system helpers in place of the Windows functions the program used.

#include <QString>

namespace kestiva::platform {

// The user's login name.
QString userName();

// Maps a Windows default such as "c:\users\" + name + "\Documents\x.txt" or
// "c:\veltrum\KX4_log.txt" to this platform: on Linux "c:\users\<name>\",
// "c:\users\" and any other "c:\" become the home folder and backslashes
// become slashes. On Windows the text stays as given.
QString mapDefaultPath(const QString &windowsDefault);

bool isRelativePath(const QString &path);
bool folderExists(const QString &path);
bool createFolder(const QString &path);  // one level; true when it exists afterwards
// Creates the missing folders on the way to a file, each readable by its owner
// only (0700); folders that exist are left as they are. True when the file's
// folder exists afterwards.
bool createFoldersOf(const QString &filePath);
QString driveOfPath(const QString &path);  // "/" on Linux for an absolute path, "" otherwise

// The system's words for an error number ("No space left on device"); safe
// on any thread.
QString systemErrorText(int error);

// What stands at a file's path, a link followed, found without opening it
// (stat): the open of a FIFO waits for its other side for good, and a
// folder or a device holds no file's lines. The settings, the access codes
// and the configuration backup file are opened only when Regular.
enum class FileKind {
    Missing,  // nothing there (a dangling link included), or a path that cannot be looked at
    Regular,
    Folder,
    Fifo,
    Device,  // a character or block device
    Other,   // a socket
};
struct FileState {
    FileKind kind = FileKind::Missing;
    bool othersMayUse = false;  // group or others may read or write it
    // There, and not a regular file.
    bool notRegular() const { return kind != FileKind::Missing && kind != FileKind::Regular; }
};
FileState fileState(const QString &path);

// The per-user folder for the program's own working files (the data logger's
// journals): <user data folder>/<application name>, as the settings folder is
// named, so a test program never meets the real program's files. Created
// owner-only (0700) when missing, at each call; when that fails the path is
// still returned and writing into it fails.
QString dataFolder();
// Points dataFolder() elsewhere (tests); empty: back to the default.
void setDataFolder(const QString &folder);
QString dataFolderOverride();  // what setDataFolder set; empty: the default

}  // namespace kestiva::platform
