#include "genfile/readahead.h"

#include <new>
#include <system_error>

namespace genfile {

GzipReadAhead::GzipReadAhead(GzipReader* reader, std::size_t window)
    : reader_(reader), window_(window) {
  // Under a memory limit: without the thread, or without a window at all (a read error).
  try {
    slots_[0].bytes.reset(new char[window]);
    slots_[1].bytes.reset(new char[window]);
    thread_ = std::thread(&GzipReadAhead::run, this);
    threaded_ = true;
  } catch (std::bad_alloc const&) {
    slots_[1].bytes.reset();
  } catch (std::system_error const&) {
  }
}

GzipReadAhead::~GzipReadAhead() { stop(); }

void GzipReadAhead::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void GzipReadAhead::run() {
  // Fills the slots in turn; the reader is used by this thread only.
  for (int next = 0;; next = 1 - next) {
    Slot& slot = slots_[next];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !slot.full; });
      if (stop_) return;
    }
    const std::size_t n = reader_->read(slot.bytes.get(), window_);
    const bool failed = reader_->failed();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.n = n;
      slot.failed = failed;
      slot.truncated = reader_->truncated();
      slot.full = true;
      ended_ = n == 0 || failed;
    }
    changed_.notify_all();
    if (n == 0 || failed) return;
  }
}

GzipReadAhead::Window GzipReadAhead::next() {
  if (!threaded_) {
    char* const bytes = slots_[0].bytes.get();
    const std::size_t n = bytes ? reader_->read(bytes, window_) : 0;
    return Window{bytes, n, !bytes || reader_->failed(), bytes && reader_->truncated()};
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (consumer_ >= 0) {
    // The caller is done with its window: hand it back to be filled again.
    slots_[consumer_].full = false;
    changed_.notify_all();
  }
  consumer_ = consumer_ < 0 ? 0 : 1 - consumer_;
  Slot& slot = slots_[consumer_];
  changed_.wait(lock, [&] { return slot.full || ended_; });
  // Past the last window there is nothing: its failure, if any, was told with it.
  if (!slot.full) return Window{slot.bytes.get(), 0, false, false};
  return Window{slot.bytes.get(), slot.n, slot.failed, slot.truncated};
}

}  // namespace genfile
