// The marker pass on worker threads: the main thread reads the genotype file and cuts it into
// jobs of consecutive markers; a worker parses or decodes a job's markers and analyses them
// into its current-marker record (app/globals.h), the rows going to the job's memory; the main
// thread writes the jobs' rows, progress lines and failure in marker order. So the files, the
// console and the exit status are the same for any number of threads, and with one CPU the
// jobs run on the main thread as they are handed over.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/workers.h"

// What a job's markers leave for the main thread, and what every job starts from.
struct MarkerJob {
  MarkerJob();
  virtual ~MarkerJob();
  MarkerJob(const MarkerJob&) = delete;
  MarkerJob& operator=(const MarkerJob&) = delete;

  int firstMarker = 1;  // number of the job's first marker

  // The rows, as the result files would have them.
  FILE* main = nullptr;
  FILE* summary = nullptr;
  char* mainBytes = nullptr;
  size_t mainSize = 0;
  char* summaryBytes = nullptr;
  size_t summarySize = 0;
  std::vector<int> analysed;  // markers analysed, for the progress lines

  // The failure that ends the run after the rows of the markers before it.
  bool failed = false;
  bool toStderr = false;
  std::string message;
  void fail(std::string text, bool stderrStream = false);
};

// Markers per job: as many as keep a job's genotype arrays near a few megabytes, so that the
// passes over the phenotypes serve them all while the arrays stay in the cache.
int markersPerJob(int individuals);

// The pass's workers: as many as the process has CPUs, none with one.
int markerWorkers();

// Jobs in flight for `threads` workers (1 without): from two to eight per worker, fewer as the
// jobs grow with the individuals and traits.
int jobSlots(int threads, int individuals, int traits);

// Helpers for a piece of set-up work of `items` in `tasks` tasks: a thread costs more to start
// than a few thousand items take, so one per itemsPerThread at most, no more than tasks or
// markerWorkers(), and none (the work on the calling thread) when that leaves fewer than two.
int helperThreads(long long items, long long itemsPerThread, int tasks);

class MarkerPassBase {
 protected:
  // slots jobs made by create(); work(job) runs on a worker: the job's markers, into the
  // worker's own record.
  MarkerPassBase(int slots, int threads, MarkerJob* (*create)(), std::function<void(MarkerJob&)> work);
  ~MarkerPassBase();

  MarkerJob& nextJob();  // a free job, after writing the oldest when none is free

 public:
  // Hands the job nextJob() gave over to the workers.
  void handOver();
  // Writes every job in flight, in order. Each job's failure ends the run after its rows.
  void finish();

 private:
  void writeOldest();
  void runJob(int slot);

  std::vector<std::unique_ptr<MarkerJob>> jobs_;
  std::function<void(MarkerJob&)> work_;
  SlotWorkers workers_;
};

template <class Job>
class MarkerPass : public MarkerPassBase {
 public:
  MarkerPass(int slots, int threads, void (*work)(Job&))
      : MarkerPassBase(slots, threads, [] { return static_cast<MarkerJob*>(new Job); },
                       [work](MarkerJob& job) { work(static_cast<Job&>(job)); }) {}
  Job& next() { return static_cast<Job&>(nextJob()); }
};
