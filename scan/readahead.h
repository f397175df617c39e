// Reading a file ahead of its parser: one background thread fills one piece of the caller's
// buffer while the caller works on another, so that reads overlap the work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "app/fail.h"

class ReadAhead {
 public:
  // Pieces are half the buffer, but at most kLargestPiece: two such pieces stay in the cache
  // between the copy out of the kernel and the parse, and the rest of a large buffer is
  // never touched.
  static constexpr size_t kLargestPiece = size_t{4096} << 10;
  static constexpr size_t pieceSize(size_t bufferSize) {
    return bufferSize / 2 < kLargestPiece ? bufferSize / 2 : kLargestPiece;
  }

  // Reads the open descriptor fd to its end through buffer (size bytes, at least 2, so that
  // a piece holds a byte; a smaller buffer throws std::invalid_argument). The descriptor
  // stays the caller's. Where no thread can be started, next() reads each piece itself, with the
  // same pieces. A failure of the run (app/fail.h) stops and joins the thread, waiting for
  // the piece it is reading, before the process ends.
  ReadAhead(int fd, char* buffer, size_t size);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next piece of the file, valid until the next call. False at the end of the file
  // or after a read error (then error() is its errno value).
  bool next(const char** data, size_t* n);
  int error() const { return error_; }

 private:
  struct Slot {
    size_t n = 0;
    bool filled = false;
    bool last = false;  // the end of the file or an error came with this piece
    int error = 0;
  };

  void run();
  bool fill(int slot);  // true when the piece is the last
  void stop();          // ends the thread, once

  int fd_;
  char* pieces_[2];
  size_t piece_;
  Slot slots_[2];
  int next_ = 0;       // the slot the caller takes next
  int held_ = -1;      // the slot the caller holds, given back on the next call
  bool finished_ = false;
  bool stop_ = false;
  int error_ = 0;
  bool threaded_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread reader_;
  FailureCleanup stopOnFailure_{[this] { stop(); }};
};
