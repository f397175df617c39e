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

TableReader::TableReader(const QString& name, const char* role) : name_(name) {
  if (!file_.open(openInput(name, role), QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle))
    fail("Cannot open " + QString::fromLatin1(role) + " file '" + name + "'\n");
  in_ = std::make_unique<QTextStream>(&file_);
}

bool TableReader::readLine(QString& line) {
  // A file can end before its stated size (files under /sys, a failed read): atEnd() then
  // stays false, and only the failed line read tells the end.
  if (in_->atEnd() || !in_->readLineInto(&line)) {
    // The stream reports a failed read as its end; the file keeps the error.
    if (file_.error() != QFileDevice::NoError) fail("Error reading file '" + name_ + "'\n");
    return false;
  }
  line.remove(QChar('\r'));
  return true;
}

void TableReader::rewind() {
  in_.reset();
  if (!file_.seek(0)) fail("Error reading file '" + name_ + "'\n");
  in_ = std::make_unique<QTextStream>(&file_);
}

TableWriter::TableWriter(const QString& name, const QStringList& inputs) : name_(name) {
  for (const QString& input : inputs) refuseOverwrite(name, input);
  if (!file_.open(openOutput(name, "output"), QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle))
    fail("Cannot open output file '" + name + "'\n");
  out_ = std::make_unique<QTextStream>(&file_);
}

void TableWriter::close() {
  out_->flush();
  const bool written = out_->status() == QTextStream::Ok && file_.flush();
  file_.close();
  if (!written || file_.error() != QFileDevice::NoError) fail("Error writing file '" + name_ + "'\n");
}

void refuseOverwrite(const QString& output, const QString& input) {
  if (sameFile(output, input))
    fail("Output file '" + output + "' is the input file '" + input + "'; choose another output name\n");
}

QStringList splitFields(const QString& line, const QString& delim) {
  return line.split(delim, Qt::KeepEmptyParts);
}

QString fieldAt(const QStringList& fields, int n) {
  return n >= 1 && n <= fields.size() ? fields.at(n - 1) : QString();
}
