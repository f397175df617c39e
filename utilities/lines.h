// Table files as bytes: lines read from large blocks into one buffer and handed out as views,
// output gathered in one buffer and written in large pieces. Bytes pass through unchanged, in
// any locale; only a table in UTF-16 or UTF-32 (told by its byte-order mark) is read as UTF-8.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/fail.h"
#include "utilities/unicode.h"

// Reads of a block that stays in the processor's cache while its bytes are scanned and copied
// out (a block of several megabytes doubled the system time of copying modes). A line longer
// than a block grows the buffer.
constexpr size_t kReadBlock = size_t(128) << 10;
// changedelim copies in reads of its own: the copies into and out of the kernel stay in the
// cache (4 MiB pieces took nearly twice as long).
constexpr size_t kCopyBlock = size_t(256) << 10;

inline std::string_view view(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Input opened for reading (openInput: a file that cannot be opened ends the run with its
// message). A UTF-8 byte-order mark at the start of the file is skipped; a UTF-16 or UTF-32
// mark makes the reader decode the rest of the file to UTF-8.
class TableInput {
 public:
  explicit TableInput(const QByteArray& name, const char* role = "input");
  ~TableInput();
  TableInput(const TableInput&) = delete;
  TableInput& operator=(const TableInput&) = delete;

  // The next line, without its line feed and with every carriage return removed wherever it
  // stands; false at the end. A last line without line feed is a line; a final line feed
  // gives no extra empty line. The view lasts until the next call. A read error ends the run
  // with a message.
  bool next(std::string_view& line);

  // Up to `most` next lines, whole with their line feeds, as one view into the buffer, when
  // they need no change (no carriage return in what was read, none empty) and are read already;
  // returns how many, 0 when next() must read the next line. For copying lines in bulk.
  size_t nextRun(size_t most, std::string_view& run);

  // Back to the start of the file.
  void rewind();

  // File offset of the first byte of the line that next() returned last; with
  // linesAreFileBytes() that line's bytes are the file's bytes from there.
  int64_t lineOffset() const { return lineOffset_; }
  // True while every line read is the file's own bytes: no carriage return was met anywhere,
  // and the file is not decoded.
  bool linesAreFileBytes() const { return !sawCr_ && encoding_ == TextEncoding::Bytes; }
  int descriptor() const { return fd_; }
  const QByteArray& name() const { return name_; }

  void close();

 private:
  bool fill();         // reads more after the unread bytes; false at the end of the file
  bool fillDecoded();  // the same for a decoded file
  void readStart();    // the byte-order mark, at the first read

  QByteArray name_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t begin_ = 0;     // first unread byte
  size_t end_ = 0;       // end of the bytes read
  size_t scanned_ = 0;   // bytes from begin_ known to hold no line feed
  int64_t base_ = 0;     // file offset of buffer_[0]
  int64_t lineOffset_ = 0;
  bool atEnd_ = false;
  bool atStart_ = true;
  bool sawCr_ = false;
  // A decoded file: its bytes not yet decoded, and whether the file's end was read.
  TextEncoding encoding_ = TextEncoding::Bytes;
  std::vector<char> raw_;
  size_t rawSize_ = 0;
  bool rawAtEnd_ = false;
};

// Output file: refuses to overwrite any of `inputs` (same file through any name), then is
// opened for writing, created or emptied (openOutput). Open the inputs first. When the run
// fails before close(), what was put reaches the file before the process ends.
class TableOutput {
 public:
  TableOutput(const QByteArray& name, const QList<QByteArray>& inputs);
  ~TableOutput();
  TableOutput(const TableOutput&) = delete;
  TableOutput& operator=(const TableOutput&) = delete;

  void put(std::string_view bytes) {
    const size_t n = bytes.size();
    if (n <= capacity_ - used_) {
      char* to = buffer_.get() + used_;
      const char* from = bytes.data();
      // Most cells are a few bytes: fixed-size moves (overlapping for sizes in between)
      // instead of a call per cell.
      if (n > 16) {
        std::memcpy(to, from, n);
      } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
      } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
      } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
      }
      used_ += n;
    } else {
      putLarge(bytes);
    }
  }
  void put(char c) {
    if (used_ == capacity_) flush();
    buffer_[used_++] = c;
  }
  // Like "%g" with 6 significant digits, in the C locale.
  void putReal(double value);
  void putInt(int64_t value);

  // Writes what is gathered and closes; a write error met at any time (e.g. a full disk)
  // ends the run with a message here.
  void close();

 private:
  void putLarge(std::string_view bytes);
  void flush();
  void writeAll(const char* bytes, size_t size);
  void closeFile();  // writes what is gathered, closes; a write error ends the run

  QByteArray name_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;  // not cleared: many small files cost no more than their bytes
  size_t capacity_ = 0;
  size_t used_ = 0;
  bool failed_ = false;
  std::optional<FailureCleanup> onFailure_;  // from open to close
};
