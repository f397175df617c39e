#include "utilities/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/files.h"
#include "utilities/console.h"

// Opened by the system rather than by QFile, which prints to standard error on an empty name
// and gives no reason.
int openInput(const QByteArray& name, const char* role) {
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failToOpen(role, name, errno);
  // A directory opens for reading but holds no lines.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    failToOpen(role, name, EISDIR);
  }
  return fd;
}

int openOutput(const QByteArray& name, const char* role) {
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) failToOpen(role, name, errno);
  return fd;
}

void refuseOverwrite(const QByteArray& output, const QByteArray& input) {
  if (sameFile(output, input))
    fail(QByteArray("Output file '") + output + "' is the input file '" + input + "'; choose another output name\n");
}
