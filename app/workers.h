// Work handed to helper threads in slots, taken back in the order it was handed over: the
// main thread fills a slot, hands it over, and later takes the slots back oldest first, each
// once its work is done. With one worker the slots are worked in the order handed over, so a
// single reader (of a file, say) can fill them ahead of their consumer; with several, the
// work of different slots overlaps and only the taking back keeps the order. ReadAhead is
// that single reader: the pieces of one input filled ahead by one worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstddef>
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

// The pieces of one input, filled in order on one worker thread while the caller works on
// the piece before. fill(piece) reads the next piece into a slot's Piece and says whether it
// was the last one (the end of the input, or a failure the piece records); nothing is read
// after it. Where no thread can be started, next() fills each piece itself as it is asked
// for, with the same pieces. The caller sets up each slot's Piece (piece(k)) before the first
// next(). Created, used and destroyed on the main thread, as SlotWorkers is. threads: 1, or 0
// for the form without a thread.
template <class Piece>
class ReadAhead {
 public:
  ReadAhead(int slots, std::function<bool(Piece&)> fill, int threads = 1)
      : pieces_(new Piece[static_cast<std::size_t>(slots < 1 ? 1 : slots)]),
        last_(new bool[static_cast<std::size_t>(slots < 1 ? 1 : slots)]()),
        fill_(std::move(fill)),
        workers_(slots, threads > 0 ? 1 : 0, [this](int slot, int) { fillSlot(slot); }) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  int slots() const { return workers_.slots(); }
  int threads() const { return workers_.threads(); }
  Piece& piece(int slot) { return pieces_[slot]; }

  // The next piece, valid until the next call; null after the last. Rethrows what fill threw
  // for it, and then again on every later call.
  Piece* next() {
    if (error_) std::rethrow_exception(error_);
    if (held_) {
      workers_.release();
      held_ = false;
    }
    if (finished_) return nullptr;
    // Every free slot is read ahead; without the thread, only the one asked for.
    while (workers_.nextFree() >= 0 && (workers_.threads() > 0 || workers_.inFlight() == 0)) workers_.handOver();
    int slot;
    try {
      slot = workers_.oldest();
    } catch (...) {
      error_ = std::current_exception();
      finished_ = true;
      throw;
    }
    if (slot < 0) return nullptr;  // stopped: the run is ending
    held_ = true;
    finished_ = last_[slot];
    return &pieces_[slot];
  }

 private:
  // On the worker (one only, so in order): slots handed over after the last stay unread.
  void fillSlot(int slot) {
    last_[slot] = false;
    if (ended_) return;
    ended_ = true;  // also when fill throws
    ended_ = last_[slot] = fill_(pieces_[slot]);
  }

  std::unique_ptr<Piece[]> pieces_;
  std::unique_ptr<bool[]> last_;  // the slot's piece was the last
  std::function<bool(Piece&)> fill_;
  bool ended_ = false;     // the worker has filled the last piece
  bool held_ = false;      // the caller holds the oldest slot
  bool finished_ = false;  // the caller has had the last piece
  std::exception_ptr error_;
  SlotWorkers workers_;  // last: stopped and joined before the pieces go
};
