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

}  // namespace kestiva::platform
