// Reads a gzip file ahead of its consumer in the program's one helper thread: while the caller
// works on one window of inflated bytes, the next is read and inflated.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "app/fail.h"
#include "genfile/inflate.h"

namespace genfile {

class GzipReadAhead {
 public:
  // Starts reading windows of `window` bytes from an open reader, which must outlive this.
  // Where no thread can be started, next() reads each window itself, with the same results.
  // A failure of the run (app/fail.h) stops the thread as the destructor does before the
  // process ends.
  GzipReadAhead(GzipReader* reader, std::size_t window);
  // Stops the thread, waiting for the window it is filling.
  ~GzipReadAhead();
  GzipReadAhead(GzipReadAhead const&) = delete;
  GzipReadAhead& operator=(GzipReadAhead const&) = delete;

  struct Window {
    char const* bytes;  // valid until the next call
    std::size_t n;      // 0 at the end
    bool failed;        // the reader failed while filling this window
    bool truncated;     // ... by an early end
  };

  // The next window as reader->read(buf, window) would have filled it, in order. After a
  // window of 0 bytes or a failure there is no more.
  Window next();

 private:
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::size_t n = 0;
    bool failed = false;
    bool truncated = false;
    bool full = false;
  };

  void run();
  void stop();  // ends the thread, once

  GzipReader* const reader_;
  const std::size_t window_;
  Slot slots_[2];
  int consumer_ = -1;  // the slot the caller holds, -1 before the first call
  bool stop_ = false;
  bool ended_ = false;  // the thread has filled its last window
  bool threaded_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  FailureCleanup stopOnFailure_{[this] { stop(); }};
};

}  // namespace genfile
