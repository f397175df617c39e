/*
 * Runs the two pieces of the caller's buffer between a reader thread and the caller through slots
 * guarded by mutex_ and changed_. The thread fills the slots alternately, waiting until the caller
 * has given a slot back; next() gives back the held slot and waits for the next one in order.
 * Without a thread, next() fills each slot itself.
 */
#include "scan/readahead.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

ReadAhead::ReadAhead(int fd, char* buffer, size_t size)
    : fd_(fd),
      pieces_{buffer, buffer + pieceSize(size)},
      piece_(pieceSize(size)) {
  // An empty piece would never reach the end of the file.
  if (piece_ == 0) throw std::invalid_argument("ReadAhead: a buffer of at least 2 bytes");
  try {
    // A failure to start the thread throws std::system_error, which selects the unthreaded mode.
    reader_ = std::thread(&ReadAhead::run, this);
    threaded_ = true;
  } catch (const std::system_error&) {
    threaded_ = false;
  }
}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::stop() {
  // Not joinable once joined or never started, so a second call returns at once.
  if (!reader_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ReadAhead::run() {
  // Slots alternate 0, 1, 0, in the same order as next_ in next().
  for (int r = 0;; r ^= 1) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !slots_[r].filled; });
      if (stop_) return;
    }
    const bool last = fill(r);
    changed_.notify_all();
    if (last) return;
  }
}

bool ReadAhead::fill(int r) {
  // The whole piece: fewer, larger reads.
  size_t n = 0;
  int error = 0;
  bool end = false;
  while (n < piece_) {
    const ssize_t got = read(fd_, pieces_[r] + n, piece_ - n);
    // An interrupted read is retried rather than taken as an error.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      end = true;
      break;
    }
    n += static_cast<size_t>(got);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  slots_[r].n = n;
  slots_[r].error = error;
  slots_[r].last = end;
  slots_[r].filled = true;
  return end;
}

bool ReadAhead::next(const char** data, size_t* n) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (held_ >= 0) {
    slots_[held_].filled = false;
    held_ = -1;
    changed_.notify_all();
  }
  while (!finished_) {
    // Filled here outside the lock; the wait below then returns at once.
    if (!threaded_) {
      lock.unlock();
      fill(next_);
      lock.lock();
    }
    changed_.wait(lock, [&] { return slots_[next_].filled; });
    Slot& slot = slots_[next_];
    held_ = next_;
    next_ ^= 1;
    // Later calls end at once; a last piece with no bytes returns false now.
    if (slot.last) {
      finished_ = true;
      error_ = slot.error;
    }
    // Bytes that came before an error are still given; the error follows.
    if (slot.n > 0) {
      *data = pieces_[held_];
      *n = slot.n;
      return true;
    }
  }
  return false;
}
