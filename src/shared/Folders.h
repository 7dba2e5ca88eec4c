#pragma once
// Folder helpers run before a file is written: create a folder path, check
// that the folder of a file exists (offering to create it) and can be
// written. Paths use "/" as separator.

#include <QByteArray>
#include <QString>

namespace kestiva::shared {

// Result codes of CreateFolderPath.
namespace FolderResult {
enum : int {
    Done = 0,           // the folder exists, or every missing folder was created
    Relative = 1,       // the path is relative
    NoDrive = 2,        // no drive (root) can be found in the path
    CreateFailed = 3,   // creating one of the folders failed
    LooksLikeFile = 4,  // the last component has an extension, so it names a file
    BadPath = 5,        // the path cannot be examined (malformed, or not accessible)
};
}  // namespace FolderResult

// Creates every missing folder of the path, from the outside in; a trailing
// "/" is allowed. The last component looks like a file when it holds a dot
// after its first character (a leading dot is a hidden folder here). Shows
// nothing; returns a FolderResult code.
int CreateFolderPath(const QString &path);

// True when the folder of filePath (the text up to its last "/"; the current
// folder when it has none) exists, or was created after the user agreed, and
// a test file could be written and deleted in it. Shows its own messages.
// The test file is "junk.txt"; when the folder already holds a file of that
// name, a fresh uniquely named file is used instead, so the user's files are
// never touched.
bool CheckFileFolder(const QString &filePath);

// True when a file can be created and deleted in the folder of path (path
// without its last "/"-separated component; the current folder when it has
// no "/"). Silent. The test file is "DummyFile.txt", or a fresh uniquely
// named file when that name is taken.
bool FolderWritable(const QString &path);

// Writes content into a new file called name in the folder dir, checks that
// the file is there and deletes it again; true when all of that worked. A
// file of that name that is already there belongs to the user: it is left
// alone and a fresh uniquely named file takes its place in the test.
bool writeTestFile(const QString &dir, const QString &name, const QByteArray &content);

// The default path of a file in the user's documents folder, as the program
// proposes it ("c:\users\<user>\Documents\<fileName>" mapped to this platform).
QString userDocumentsPath(const QString &fileName);

}  // namespace kestiva::shared
