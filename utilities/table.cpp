#include "utilities/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "app/files.h"
#include "utilities/console.h"

// Opened by the system rather than by QFile, which prints to standard error on an empty name
// and gives no reason.
int openInput(const QString& name, const char* role) {
  const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failToOpen(role, name, errno);
  // A directory opens for reading but holds no lines.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    failToOpen(role, name, EISDIR);
  }
  return fd;
}

int openOutput(const QString& name, const char* role) {
  const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) failToOpen(role, name, errno);
  return fd;
}

void refuseOverwrite(const QString& output, const QString& input) {
  if (sameFile(output, input))
    fail("Output file '" + output + "' is the input file '" + input + "'; choose another output name\n");
}

QStringList splitFields(const QString& line, const QString& delim) {
  return line.split(delim, Qt::KeepEmptyParts);
}
