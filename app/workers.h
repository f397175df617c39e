// Work handed to helper threads in slots, taken back in the order it was handed over: the
// main thread fills a slot, hands it over, and later takes the slots back oldest first, each
// once its work is done. With one worker the slots are worked in the order handed over, so a
// single reader (of a file, say) can fill them ahead of their consumer; with several, the
// work of different slots overlaps and only the taking back keeps the order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/fail.h"

// The CPUs this process may run on (its affinity mask: taskset, cgroup cpusets and cluster
// schedulers set it); 1 when it cannot be read.
int usableCpus();

class SlotWorkers {
 public:
  // work(slot, worker) does a handed-over slot's work on worker thread `worker` (from 0).
  // With threads 0, or where no thread can be started, handOver() does the work itself on
  // the calling thread, as worker 0, with the same results. slots: at least 1. Created,
  // used and destroyed on the main thread; a failure of the run (app/fail.h) stops and joins
  // the threads, waiting for the work in progress, before the process ends.
  SlotWorkers(int slots, int threads, std::function<void(int slot, int worker)> work);
  ~SlotWorkers();  // stop()
  SlotWorkers(const SlotWorkers&) = delete;
  SlotWorkers& operator=(const SlotWorkers&) = delete;

  int slots() const { return slots_; }
  int threads() const { return static_cast<int>(threads_.size()); }

  // The slot to fill next, or -1 when every slot is in flight (take one back first).
  int nextFree() const;
  // Hands the slot nextFree() gave over to the workers.
  void handOver();
  // Slots handed over and not yet released.
  int inFlight() const { return static_cast<int>(handed_ - released_); }
  // The oldest slot in flight, once its work is done; -1 when none is in flight. Rethrows
  // what its work threw (the slot is still held then).
  int oldest();
  // Gives the oldest slot back, to be filled again.
  void release();

  // Ends the threads, once: each finishes the slot it works on; slots not started stay
  // undone. Nothing is handed over or taken back afterwards.
  void stop();

 private:
  void run(int worker);

  const int slots_;
  std::function<void(int, int)> work_;
  // Slot numbers count every slot handed over, from 0; slot n lives at n % slots_.
  uint64_t handed_ = 0;    // handed over
  uint64_t started_ = 0;   // taken by a worker (under mutex_)
  uint64_t released_ = 0;  // given back by the main thread
  std::unique_ptr<bool[]> done_;  // per slot place, under mutex_
  std::unique_ptr<std::exception_ptr[]> errors_;
  bool stop_ = false;
  int waitingWorkers_ = 0;
  bool mainWaits_ = false;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::vector<std::thread> threads_;
  FailureCleanup stopOnFailure_{[this] { stop(); }};
};
