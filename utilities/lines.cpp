/*
 * Reads a table file line by line through one growing buffer and writes output through another.
 * TableInput keeps unread bytes in buffer_[begin_, end_) and refills through fill(), which
 * compacts and either reads raw bytes or decodes a text encoding found at the start into UTF-8;
 * next() returns lines as views into the buffer, valid until the next read, and nextRun() hands
 * over runs of lines untouched. TableOutput gathers bytes in a 1 MiB block and reports a failed
 * write when the file is closed.
 */
#include "utilities/lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "utilities/console.h"
#include "utilities/numbers.h"
#include "utilities/table.h"

namespace {

// Writes in large pieces.
constexpr size_t kWriteBlock = size_t(1) << 20;

}  // namespace

TableInput::TableInput(const QByteArray& name, const char* role)
    : name_(name), fd_(openInput(name, role)), buffer_(kReadBlock) {
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TableInput::~TableInput() { close(); }

void TableInput::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TableInput::fill() {
  if (atEnd_) return false;
  if (begin_ > 0) {
    // The unread part of a line moves to the front; a line longer than the buffer grows it.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    // base_ stays the offset of buffer_[0] within the input, so lineOffset_ remains an offset from
    // the start.
    base_ += static_cast<int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (encoding_ != TextEncoding::Bytes) return fillDecoded();
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n > 0) {
      // sawCr_, once set, sends every later line through the carriage-return pass in next() and
      // stops nextRun().
      if (!sawCr_ && std::memchr(buffer_.data() + end_, '\r', static_cast<size_t>(n))) sawCr_ = true;
      end_ += static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      atEnd_ = true;
      return false;
    }
    if (errno != EINTR) fail("Error reading file '" + name_ + "'\n");
  }
}

bool TableInput::fillDecoded() {
  for (;;) {
    if (!rawAtEnd_) {
      const ssize_t n = ::read(fd_, raw_.data() + rawSize_, raw_.size() - rawSize_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("Error reading file '" + name_ + "'\n");
      rawSize_ += static_cast<size_t>(n);
      rawAtEnd_ = n == 0;
    }
    if (buffer_.size() - end_ < utf8Room(rawSize_)) buffer_.resize(end_ + utf8Room(rawSize_));
    size_t written = 0;
    const size_t used = decodeToUtf8(encoding_, std::string_view(raw_.data(), rawSize_), rawAtEnd_,
                                     buffer_.data() + end_, &written);
    // Bytes the decoder left, such as an incomplete character, move to the front of raw_ for the
    // next read.
    rawSize_ -= used;
    std::memmove(raw_.data(), raw_.data() + used, rawSize_);
    if (!sawCr_ && std::memchr(buffer_.data() + end_, '\r', written)) sawCr_ = true;
    end_ += written;
    // No output yet with more raw input to come means the decoder needs more bytes, so the loop
    // reads again.
    if (written > 0) return true;
    if (rawAtEnd_) {
      atEnd_ = true;
      return false;
    }
  }
}

void TableInput::readStart() {
  atStart_ = false;
  while (end_ - begin_ < 4 && fill()) {
  }
  const std::string_view start(buffer_.data() + begin_, end_ - begin_);
  // A UTF-8 byte-order mark tells the encoding; it is no part of the first field.
  if (start.substr(0, 3) == "\xEF\xBB\xBF") {
    begin_ += 3;
    return;
  }
  size_t mark = 0;
  encoding_ = encodingByMark(start, &mark);
  if (encoding_ == TextEncoding::Bytes) return;
  // What was read after the mark is the first input of the decoder.
  raw_.resize(std::max(kReadBlock, start.size()));
  rawSize_ = start.size() - mark;
  std::memcpy(raw_.data(), start.data() + mark, rawSize_);
  // Whether the file has ended moves to the raw side; the decoded side starts empty, and any
  // carriage return seen so far was an undecoded byte, so sawCr_ is cleared.
  rawAtEnd_ = atEnd_;
  atEnd_ = false;
  end_ = begin_;
  sawCr_ = false;
}

bool TableInput::next(std::string_view& line) {
  if (atStart_) readStart();
  for (;;) {
    // scanned_ counts the bytes after begin_ already searched, so a long line is not searched
    // again from its start after each fill.
    const char* from = buffer_.data() + begin_ + scanned_;
    const void* feed = std::memchr(from, '\n', end_ - begin_ - scanned_);
    if (feed) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(feed) - (buffer_.data() + begin_));
      line = std::string_view(buffer_.data() + begin_, length);
      lineOffset_ = base_ + static_cast<int64_t>(begin_);
      begin_ += length + 1;
      scanned_ = 0;
      break;
    }
    scanned_ = end_ - begin_;
    if (!fill()) {
      if (begin_ == end_) return false;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      lineOffset_ = base_ + static_cast<int64_t>(begin_);
      begin_ = end_;
      scanned_ = 0;
      break;
    }
  }
  if (sawCr_) {
    // Carriage returns go wherever they stand; the line is compacted in the buffer.
    char* start = const_cast<char*>(line.data());
    char* end = start + line.size();
    // Every carriage return in the line is dropped, not only a trailing one: "a\rb\r" becomes
    // "ab".
    char* cr = static_cast<char*>(std::memchr(start, '\r', line.size()));
    if (cr) {
      char* to = cr;
      for (const char* p = cr; p < end; ++p)
        if (*p != '\r') *to++ = *p;
      line = std::string_view(start, static_cast<size_t>(to - start));
    }
  }
  return true;
}

size_t TableInput::nextRun(size_t most, std::string_view& run) {
  // A run is copied unchanged, so none is given before the start has been read or once carriage
  // returns must be removed.
  if (atStart_ || sawCr_) return 0;
  size_t lines = 0, pos = begin_;
  while (lines < most) {
    const void* feed = std::memchr(buffer_.data() + pos, '\n', end_ - pos);
    if (!feed) break;
    const size_t end = static_cast<size_t>(static_cast<const char*>(feed) - buffer_.data());
    // Runs stop before an empty line and before a line with no line feed yet, and never read from
    // the file: with "a\nb\n\nc" buffered, the run is "a\nb\n" and 2 is returned.
    if (end == pos) break;  // an empty line
    ++lines;
    pos = end + 1;
  }
  if (lines == 0) return 0;
  run = std::string_view(buffer_.data() + begin_, pos - begin_);
  lineOffset_ = base_ + static_cast<int64_t>(begin_);
  begin_ = pos;
  scanned_ = 0;
  return lines;
}

void TableInput::rewind() {
  // lseek must return offset 0, so an input that cannot seek is reported as a read error; the
  // start, with its mark, is examined again on the next call.
  if (::lseek(fd_, 0, SEEK_SET) != 0) fail("Error reading file '" + name_ + "'\n");
  begin_ = end_ = scanned_ = 0;
  base_ = 0;
  atEnd_ = false;
  atStart_ = true;
  encoding_ = TextEncoding::Bytes;
  rawSize_ = 0;
  rawAtEnd_ = false;
}

TableOutput::TableOutput(const QByteArray& name, const QList<QByteArray>& inputs) : name_(name) {
  for (const QByteArray& input : inputs) refuseOverwrite(name, input);
  fd_ = openOutput(name, "output");
  buffer_.reset(new char[kWriteBlock]);
  capacity_ = kWriteBlock;
  // Rows put before a failure stay in the file, as the user was told; a write that fails
  // then is reported after the failure's own message.
  onFailure_.emplace([this] { closeFile(); });
}

TableOutput::~TableOutput() {
  // The failure callback is dropped first so it does not run on an object being destroyed; nothing
  // buffered is written here, only close() flushes.
  onFailure_.reset();
  if (fd_ >= 0) ::close(fd_);
}

void TableOutput::writeAll(const char* p, size_t left) {
  // After a failed write nothing more is written; close() reports it.
  while (left > 0 && !failed_) {
    const ssize_t n = ::write(fd_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      failed_ = true;
    }
  }
}

void TableOutput::flush() {
  writeAll(buffer_.get(), used_);
  used_ = 0;
}

void TableOutput::putLarge(std::string_view bytes) {
  flush();
  // Bytes that fit start a fresh buffer; larger ones, say 2 MiB against 1 MiB, are written
  // straight from the caller's memory.
  if (bytes.size() < capacity_) {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  } else {
    writeAll(bytes.data(), bytes.size());
  }
}

void TableOutput::putReal(double value) {
  if (capacity_ - used_ < 32) flush();
  char* at = buffer_.get() + used_;
  used_ += static_cast<size_t>(formatRealTo(at, value) - at);
}

void TableOutput::putInt(int64_t value) {
  if (capacity_ - used_ < 24) flush();
  char* at = buffer_.get() + used_;
  const std::to_chars_result r = std::to_chars(at, at + 24, value);
  used_ += static_cast<size_t>(r.ptr - at);
}

void TableOutput::close() {
  // Dropping the callback first keeps a failure raised inside closeFile from closing the file a
  // second time.
  onFailure_.reset();
  closeFile();
}

void TableOutput::closeFile() {
  flush();
  if (fd_ >= 0 && ::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  if (failed_) fail("Error writing file '" + name_ + "'\n");
}
