// The slot mechanism the scan's workers run on: every slot handed over is worked once and
// taken back in the order handed over, with any number of threads (none included); a slot's
// failure comes back with it; stop() joins the threads with slots still in flight. And the
// read-ahead on it: pieces filled in order on one thread, none after the last, a failure at
// its piece, the same pieces without the thread, a clean stop part way.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include "app/workers.h"

namespace {

TEST(SlotWorkers, TakesBackInTheOrderHandedOver) {
  for (const int threads : {0, 1, 3, 8}) {
    for (const int slots : {1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << slots << " slots");
      std::vector<int> input(slots), output(slots), worker(slots);
      std::atomic<int> workedByOthers{0};
      const std::thread::id mainThread = std::this_thread::get_id();
      SlotWorkers w(slots, threads, [&](int slot, int who) {
        // Later slots finish first now and then, so that only the taking back keeps order.
        if (input[slot] % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        output[slot] = input[slot] * 2;
        worker[slot] = who;
        if (std::this_thread::get_id() != mainThread) ++workedByOthers;
      });
      std::vector<int> taken;
      int next = 0;
      const int total = 40;
      while (static_cast<int>(taken.size()) < total) {
        const int slot = next < total ? w.nextFree() : -1;
        if (slot >= 0) {
          input[slot] = next++;
          w.handOver();
          continue;
        }
        const int done = w.oldest();
        ASSERT_GE(done, 0);
        taken.push_back(output[done]);
        EXPECT_GE(worker[done], 0);
        EXPECT_LT(worker[done], threads > 0 ? threads : 1);
        w.release();
      }
      EXPECT_EQ(w.inFlight(), 0);
      EXPECT_EQ(w.oldest(), -1);
      for (int k = 0; k < total; ++k) EXPECT_EQ(taken[k], 2 * k);
      EXPECT_EQ(w.threads(), threads);
      EXPECT_EQ(workedByOthers.load() > 0, threads > 0);
    }
  }
}

TEST(SlotWorkers, AFailedSlotRethrowsWhenTakenBack) {
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(threads);
    SlotWorkers w(3, threads, [](int slot, int) {
      if (slot == 1) throw std::runtime_error("slot 1");
    });
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(w.nextFree(), k);
      w.handOver();
    }
    EXPECT_EQ(w.nextFree(), -1);
    EXPECT_EQ(w.oldest(), 0);
    w.release();
    EXPECT_THROW(w.oldest(), std::runtime_error);
    w.release();
    EXPECT_EQ(w.oldest(), 2);
    w.release();
  }
}

TEST(SlotWorkers, StopJoinsWithSlotsInFlight) {
  std::atomic<int> worked{0};
  {
    SlotWorkers w(4, 2, [&](int, int) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++worked;
    });
    for (int k = 0; k < 4; ++k) w.handOver();
    w.stop();
    EXPECT_EQ(w.nextFree(), -1);  // nothing more is handed over
    const int after = worked.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(worked.load(), after);  // no thread works on
  }
  EXPECT_LE(worked.load(), 4);
}

TEST(SlotWorkers, UsableCpusIsTheAffinityMask) {
  EXPECT_GE(usableCpus(), 1);
  EXPECT_LE(usableCpus(), static_cast<int>(std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency() : 1024));
}

// A counting input: piece k holds k; `total` pieces, or a failure at piece `throwAt`.
struct Counted {
  int value = -1;
  std::thread::id filledBy;
};

struct CountingInput {
  int total = 0;
  int throwAt = -1;
  int filled = 0;  // fill calls, on the read-ahead's one thread
  bool fill(Counted& c) {
    if (filled == throwAt) {
      ++filled;
      throw std::runtime_error("piece " + std::to_string(throwAt));
    }
    c.value = filled++;
    c.filledBy = std::this_thread::get_id();
    return c.value == total - 1;
  }
};

TEST(ReadAhead, GivesEachPieceOnceInOrderAndNothingAfterTheLast) {
  for (const int threads : {0, 1}) {
    for (const int slots : {1, 2, 5}) {
      for (const int total : {1, 2, 7, 40}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << slots << " slots, " << total << " pieces");
        CountingInput input;
        input.total = total;
        ReadAhead<Counted> ahead(slots, [&](Counted& c) { return input.fill(c); }, threads);
        EXPECT_EQ(ahead.threads(), threads);
        std::set<const Counted*> places;
        for (int k = 0; k < total; ++k) {
          const Counted* c = ahead.next();
          ASSERT_NE(c, nullptr);
          EXPECT_EQ(c->value, k);
          EXPECT_EQ(c->filledBy != std::this_thread::get_id(), threads > 0);
          // Without the thread a piece is read only when asked for.
          if (threads == 0) {
            EXPECT_EQ(input.filled, k + 1);
          }
          places.insert(c);
        }
        for (int again = 0; again < 3; ++again) EXPECT_EQ(ahead.next(), nullptr);
        EXPECT_EQ(input.filled, total);
        EXPECT_EQ(places.size(), static_cast<size_t>(std::min(slots, total)));
      }
    }
  }
}

TEST(ReadAhead, AFailureComesAtItsPieceAndAgain) {
  for (const int threads : {0, 1}) {
    for (const int slots : {1, 3}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << slots << " slots");
      CountingInput input;
      input.total = 100;
      input.throwAt = 6;
      ReadAhead<Counted> ahead(slots, [&](Counted& c) { return input.fill(c); }, threads);
      for (int k = 0; k < 6; ++k) {
        const Counted* c = ahead.next();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->value, k);
      }
      for (int again = 0; again < 2; ++again) EXPECT_THROW(ahead.next(), std::runtime_error);
      EXPECT_EQ(input.filled, 7);  // nothing read after the failure
    }
  }
}

TEST(ReadAhead, StopsPartWay) {
  for (const int slots : {1, 2, 4}) {
    for (const int take : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << slots << " slots, " << take << " taken");
      std::atomic<int> filled{0};
      {
        ReadAhead<int> ahead(slots, [&](int& piece) {
          std::this_thread::sleep_for(std::chrono::microseconds(300));
          piece = filled++;
          return false;  // endless
        });
        for (int k = 0; k < take; ++k) {
          const int* piece = ahead.next();
          ASSERT_NE(piece, nullptr);
          EXPECT_EQ(*piece, k);
        }
      }
      // Joined: at most the slots handed over were read, and nothing after.
      const int after = filled.load();
      EXPECT_LE(after, take + slots);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      EXPECT_EQ(filled.load(), after);
    }
  }
}

}  // namespace
