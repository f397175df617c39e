#include "genfile/bgen_readahead.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace genfile {

namespace {
// Fewer slots where blocks are large: the blocks held stay near 16 MB at two bytes per value,
// but at least two are held, so that reading still overlaps decoding.
std::size_t slotsFor(std::size_t depth, bgen::uint32_t samples) {
  const std::size_t fit = (std::size_t(16) << 20) / (5 * static_cast<std::size_t>(samples) + 16);
  return std::max<std::size_t>({1, std::min<std::size_t>(depth, 2), std::min(depth, fit)});
}
}  // namespace

BgenReadAhead::BgenReadAhead(BgenParser* parser, std::size_t depth)
    : parser_(parser), depth_(slotsFor(depth, parser->number_of_samples())), slots_(new Slot[depth_]) {
  try {
    thread_ = std::thread(&BgenReadAhead::run, this);
    threaded_ = true;
  } catch (std::system_error const&) {
  } catch (std::bad_alloc const&) {
  }
}

BgenReadAhead::~BgenReadAhead() { stop(); }

void BgenReadAhead::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  freed_.notify_all();
  thread_.join();
}

void BgenReadAhead::fill(Slot* slot) {
  slot->end = false;
  slot->read_error = nullptr;
  slot->block_error = nullptr;
  Variant& v = slot->variant;
  try {
    slot->end = !parser_->read_variant(&v.chromosome, &v.position, &v.rsid, &v.alleles);
  } catch (...) {
    slot->read_error = std::current_exception();
  }
  if (slot->last()) return;
  try {
    parser_->read_block(&slot->block);
  } catch (...) {
    slot->block_error = std::current_exception();
  }
}

void BgenReadAhead::run() {
  // Fills the slots in turn; the parser is used by this thread only. Once all are full it
  // waits until half are free again, so that the threads wake each other once per few
  // variants rather than once per variant.
  const std::size_t resume = depth_ / 2;
  for (std::size_t next = 0;; next = (next + 1) % depth_) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (ready_ == depth_) {
        filler_waits_ = true;
        freed_.wait(lock, [&] { return stop_ || ready_ <= resume; });
        filler_waits_ = false;
      }
      if (stop_) return;
    }
    Slot& slot = slots_[next];
    fill(&slot);
    const bool last = slot.last();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++ready_;
      if (taker_waits_) filled_.notify_one();
    }
    if (last) return;
  }
}

BgenReadAhead::Variant const* BgenReadAhead::take(Slot const& slot) const {
  if (slot.read_error) std::rethrow_exception(slot.read_error);
  return slot.end ? nullptr : &slot.variant;
}

BgenReadAhead::Variant const* BgenReadAhead::next() {
  if (finished_) return take(slots_[head_]);
  if (!threaded_) {
    fill(&slots_[0]);
    holding_ = true;
    finished_ = slots_[0].last();
    return take(slots_[0]);
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
      // The caller is done with its variant: give its slot back to be filled again.
      --ready_;
      head_ = (head_ + 1) % depth_;
      holding_ = false;
      if (filler_waits_ && ready_ <= depth_ / 2) freed_.notify_one();
    }
    if (ready_ == 0) {
      taker_waits_ = true;
      filled_.wait(lock, [&] { return ready_ > 0; });
      taker_waits_ = false;
    }
    holding_ = true;
  }
  Slot const& slot = slots_[head_];
  finished_ = slot.last();
  return take(slot);
}

std::vector<byte_t> const& BgenReadAhead::block() const {
  Slot const& slot = slots_[head_];
  if (slot.block_error) std::rethrow_exception(slot.block_error);
  return slot.block;
}

}  // namespace genfile
