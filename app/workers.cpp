/*
 * Implements the slot pool: three counters, handed_, started_ and released_, move each slot from
 * the main thread to a worker and back. done_ and errors_ carry each slot's result across under
 * mutex_. Workers sleep on work_ready_ until handed_ passes started_. The main thread sleeps on
 * work_done_ only while it waits in oldest().
 */
#include "app/workers.h"

#include <sched.h>

#include <new>
#include <system_error>

int usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 asks for the calling thread's mask; a failing call falls back to one CPU.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

SlotWorkers::SlotWorkers(int slots, int threads, std::function<void(int, int)> work)
    : slots_(slots < 1 ? 1 : slots),
      work_(std::move(work)),
      done_(new bool[static_cast<size_t>(slots_)]()),
      errors_(new std::exception_ptr[static_cast<size_t>(slots_)]) {
  // Under a thread limit: as many as can be started, none at all being the inline form.
  for (int w = 0; w < threads; ++w) {
    try {
      threads_.emplace_back(&SlotWorkers::run, this, w);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

SlotWorkers::~SlotWorkers() { stop(); }

void SlotWorkers::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call, such as the destructor's after the failure cleanup has run, returns at once.
    if (stop_) return;
    stop_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

int SlotWorkers::nextFree() const {
  // E.g. with 4 slots, handed 6 and released 3, slot 6 % 4 = 2 is free; with released 2, all four
  // are in flight.
  if (stop_ || handed_ - released_ >= static_cast<uint64_t>(slots_)) return -1;
  return static_cast<int>(handed_ % static_cast<uint64_t>(slots_));
}

void SlotWorkers::handOver() {
  const int slot = static_cast<int>(handed_ % static_cast<uint64_t>(slots_));
  if (threads_.empty()) {
    ++handed_;
    // started_ is advanced along with handed_, so the counters agree as they do when workers run.
    ++started_;
    try {
      work_(slot, 0);
    } catch (...) {
      errors_[slot] = std::current_exception();
    }
    done_[slot] = true;
    return;
  }
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[slot] = false;
    errors_[slot] = nullptr;
    ++handed_;
    // A busy worker finds the new slot when it returns to its loop, so only a sleeping worker
    // needs a signal.
    wake = waitingWorkers_ > 0;
  }
  if (wake) work_ready_.notify_one();
}

int SlotWorkers::oldest() {
  if (released_ == handed_) return -1;
  const int slot = static_cast<int>(released_ % static_cast<uint64_t>(slots_));
  if (!threads_.empty()) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_[slot]) {
      mainWaits_ = true;
      work_done_.wait(lock, [&] { return done_[slot]; });
      mainWaits_ = false;
    }
  }
  if (errors_[slot]) std::rethrow_exception(errors_[slot]);
  return slot;
}

void SlotWorkers::release() {
  if (released_ == handed_) return;
  const int slot = static_cast<int>(released_ % static_cast<uint64_t>(slots_));
  std::lock_guard<std::mutex> lock(mutex_);
  done_[slot] = false;
  errors_[slot] = nullptr;
  ++released_;
}

void SlotWorkers::run(int worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!stop_ && started_ == handed_) {
      ++waitingWorkers_;
      work_ready_.wait(lock, [&] { return stop_ || started_ < handed_; });
      --waitingWorkers_;
    }
    if (stop_) return;
    const int slot = static_cast<int>(started_++ % static_cast<uint64_t>(slots_));
    // More work waiting: another worker may take it while this one works.
    if (started_ < handed_ && waitingWorkers_ > 0) work_ready_.notify_one();
    // Work runs unlocked, so the main thread can hand over and take back other slots meanwhile.
    lock.unlock();
    std::exception_ptr error;
    try {
      work_(slot, worker);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    errors_[slot] = error;
    done_[slot] = true;
    if (mainWaits_) work_done_.notify_one();
  }
}
