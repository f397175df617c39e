// File checks shared by every mode that reads or writes files.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

// True when both names exist and are the same file (same device and inode), whatever path,
// link or spelling leads there.
bool sameFile(const QString& a, const QString& b);
bool sameFile(const QByteArray& a, const QByteArray& b);  // names as the system takes them

// Why a file cannot be opened, as an errno value; 0 when it can. Names go to the system in
// the local 8-bit encoding; an empty name gives ENOENT.

// For reading: the file is opened and closed again. A directory gives EISDIR, since it
// opens but cannot be read as a file.
int readProblem(const QString& name);

// For writing, found without creating or truncating anything: an existing file must be
// writable and no directory; for a new one, its directory must exist and let files be
// made in it.
int writeProblem(const QString& name);

// The line that reports it: "Cannot open <role> file '<name>': <reason>" and a line end.
// A QString name is shown in the local 8-bit encoding, a QByteArray name as its bytes.
std::string cannotOpenMessage(const char* role, const QString& name, int error);
std::string cannotOpenMessage(const char* role, const QByteArray& name, int error);

// Prints that line on standard output and ends the run with status 1.
[[noreturn]] void failToOpen(const char* role, const QString& name, int error);
[[noreturn]] void failToOpen(const char* role, const QByteArray& name, int error);

// The same for a check: returns when problem is 0.
inline void requireOpenable(const char* role, const QString& name, int problem) {
  if (problem != 0) failToOpen(role, name, problem);
}
