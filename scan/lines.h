// Line reading and field counting shared by the phenotype file and the genotype first-line
// check.
#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>

// Fields of a line split at every occurrence of delim, empty parts kept, and how many of the
// last parts (at most 2) are empty.
struct FieldCount {
  int parts = 0;
  int emptyAtEnd = 0;
};
FieldCount countFields(const QString& line, const QString& delim);
// The same for a line of bytes in the local encoding.
FieldCount countFields(const char* line, size_t size, const QString& delim);

// Reads lines of any length, without the line feed and a carriage return before it, and
// without a UTF-8 byte-order mark at the start of the first line. The file is read in large
// pieces (stdio's line reading refills a few kilobytes at a time), so it is read from where
// it stands and not used by anything else while the reader lives.
class LineReader {
 public:
  explicit LineReader(FILE* f) : f_(f) {}
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False at the end of the file or on a read error (see failed()).
  bool next();
  const char* text() const { return buf_; }
  size_t size() const { return size_; }
  int64_t number() const { return number_; }  // 1-based number of the last line read
  bool failed() const { return noMemory_ || ferror(f_) != 0; }  // errno says why

 private:
  bool append(const char* bytes, size_t n);

  FILE* f_;
  char* buf_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
  int64_t number_ = 0;
  std::unique_ptr<char[]> piece_;  // what was read and not yet taken: [pos_, end_)
  size_t pos_ = 0, end_ = 0;
  bool noMemory_ = false;
};
