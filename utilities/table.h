// Table files of the utilities: reading lines, splitting fields, writing the output, and the
// check that an output never overwrites an input.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

// Opens a file for reading, or for writing (created, or emptied when it exists). A file that
// cannot be opened, a directory or an empty name included, ends the run with one line naming
// its role ("input", "list", "output"), its name and the system's reason. Returns the descriptor.
int openInput(const QString& name, const char* role);
int openOutput(const QString& name, const char* role);

// Input table opened for reading in text mode; decoded in the locale's encoding, or by a
// byte-order mark (which is not part of the first line).
class TableReader {
 public:
  explicit TableReader(const QString& name, const char* role = "input");
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // The next line, without its line feed and with every carriage return removed wherever it
  // stands; false at the end. A last line without line feed is a line; a final line feed
  // gives no extra empty line. A read error ends the run with a message.
  bool readLine(QString& line);

  // Back to the start of the file (the byte-order mark is read again as one).
  void rewind();

  void close() { file_.close(); }

 private:
  QString name_;
  QFile file_;
  std::unique_ptr<QTextStream> in_;
};

// Output file opened for writing (created, or emptied) in text mode, written in the locale's
// encoding. Before anything is opened, an output that is the same file as one of `inputs`
// (same device and inode, through any name or link) ends the run with a message, as does a
// file that cannot be opened (openOutput). Open every input first: nothing is emptied then
// when an input is missing.
class TableWriter {
 public:
  TableWriter(const QString& name, const QStringList& inputs);
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  QTextStream& out() { return *out_; }

  // Flushes and closes; a write error (e.g. a full disk) ends the run with a message.
  void close();

 private:
  QString name_;
  QFile file_;
  std::unique_ptr<QTextStream> out_;
};

// Ends the run with a message when output and input name the same existing file.
void refuseOverwrite(const QString& output, const QString& input);

// The line split at every occurrence of delim (exact, case-sensitive), empty fields kept:
// k delimiters give k + 1 fields; an empty line gives one empty field.
QStringList splitFields(const QString& line, const QString& delim);

// Field n (1-based) of a split row, or the empty text when the row has no field n; no mode
// reads beyond the end of a short row.
QString fieldAt(const QStringList& fields, int n);
