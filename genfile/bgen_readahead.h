// Reads a BGEN file ahead of its consumer in the program's one helper thread: while the caller
// decodes one variant, the next few are read and their blocks inflated.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/fail.h"
#include "genfile/BgenParser.h"

namespace genfile {

class BgenReadAhead {
 public:
  // A variant's identifying data as read_variant gives them.
  struct Variant {
    std::string chromosome;
    std::string rsid;
    bgen::uint32_t position = 0;
    std::vector<std::string> alleles;
  };

  // Reads from parser, which must stand before a variant and outlive this; from then on only
  // this reads from it (its const members may still be called). At most `depth` variants
  // (at least 1; fewer for very many samples) are held, the caller's included; their buffers
  // are reused. Where no thread can be started, next() reads each variant itself, with the
  // same results. A failure of the run (app/fail.h) stops the thread as the destructor does
  // before the process ends.
  explicit BgenReadAhead(BgenParser* parser, std::size_t depth = 8);
  // Stops the thread, waiting for the variant it is reading.
  ~BgenReadAhead();
  BgenReadAhead(BgenReadAhead const&) = delete;
  BgenReadAhead& operator=(BgenReadAhead const&) = delete;

  // The next variant's identifying data, valid until the next call; null at the end of the
  // data. Throws what read_variant threw for it.
  Variant const* next();
  // The inflated block of the variant next() gave last. Throws what read_block threw for it.
  std::vector<byte_t> const& block() const;
  // After the end or a failure nothing more is read: next() and block() give the same again.

 private:
  struct Slot {
    Variant variant;
    std::vector<byte_t> block;      // as read_block gives it
    bool end = false;               // no variant: the end of the data
    std::exception_ptr read_error;  // reading the identifying data failed
    std::exception_ptr block_error; // reading or inflating the block failed
    bool last() const { return end || read_error || block_error; }
  };

  void run();
  void stop();  // ends the thread, once
  void fill(Slot* slot);
  Variant const* take(Slot const& slot) const;

  BgenParser* const parser_;
  const std::size_t depth_;
  std::unique_ptr<Slot[]> slots_;
  std::size_t head_ = 0;     // the slot the caller takes next, or holds
  bool holding_ = false;     // the caller holds slots_[head_]
  bool finished_ = false;    // the caller holds the last slot
  // Shared with the thread, under mutex_: slots filled and not yet given back, the caller's
  // included; who waits.
  std::size_t ready_ = 0;
  bool stop_ = false;
  bool filler_waits_ = false;
  bool taker_waits_ = false;
  bool threaded_ = false;
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable freed_;
  std::thread thread_;
  FailureCleanup stopOnFailure_{[this] { stop(); }};
};

}  // namespace genfile
