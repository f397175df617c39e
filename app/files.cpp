/*
 * Checks, before anything is opened for real, whether a named file could be read or written, and
 * gives the answer as an errno value. It also builds the one-line report that ends the run when a
 * file cannot be opened. Names reach the system through QFile::encodeName, and the write check
 * creates nothing.
 */
#include "app/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "app/fail.h"

bool sameFile(const QByteArray& a, const QByteArray& b) {
  struct stat sa, sb;
  // stat follows links; a name that cannot be statted makes the answer false, so two missing names
  // are never the same file.
  if (stat(a.constData(), &sa) != 0 || stat(b.constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameFile(const QString& a, const QString& b) { return sameFile(QFile::encodeName(a), QFile::encodeName(b)); }

int readProblem(const QString& name) {
  const QByteArray path = QFile::encodeName(name);
  if (path.isEmpty()) return ENOENT;
  // Non-blocking, so that a FIFO without a writer does not stall the check.
  const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  // A directory opens read-only without error, so only fstat tells it apart.
  int problem = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  close(fd);
  return problem;
}

int writeProblem(const QString& name) {
  const QByteArray path = QFile::encodeName(name);
  if (path.isEmpty()) return ENOENT;
  struct stat st;
  if (stat(path.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // AT_EACCESS checks with the effective user and group.
    return faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  // A new file: its directory must be there and writable.
  const int slash = path.lastIndexOf('/');
  // E.g. "out/r.txt" gives "out", "r.txt" gives "." and "/r.txt" gives "/".
  const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
  if (stat(dir.constData(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // Making an entry needs both write and search permission on the directory.
  if (faccessat(AT_FDCWD, dir.constData(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

std::string cannotOpenMessage(const char* role, const QByteArray& name, int error) {
  return std::string("Cannot open ") + role + " file '" + name.toStdString() + "': " + strerror(error) + "\n";
}

std::string cannotOpenMessage(const char* role, const QString& name, int error) {
  return cannotOpenMessage(role, name.toLocal8Bit(), error);
}

void failToOpen(const char* role, const QByteArray& name, int error) {
  fail(cannotOpenMessage(role, name, error).c_str());
}

void failToOpen(const char* role, const QString& name, int error) {
  fail(cannotOpenMessage(role, name, error).c_str());
}
