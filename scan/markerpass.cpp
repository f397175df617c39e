#include "scan/markerpass.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "app/fail.h"
#include "app/globals.h"
#include "scan/largearrays.h"
#include "scan/ols.h"
#include "scan/scan.h"

MarkerJob::MarkerJob() {
  main = open_memstream(&mainBytes, &mainSize);
  summary = open_memstream(&summaryBytes, &summarySize);
  if (!main || !summary) failToStderr("Memory error4");
}

MarkerJob::~MarkerJob() {
  if (main) fclose(main);
  if (summary) fclose(summary);
  free(mainBytes);
  free(summaryBytes);
}

void MarkerJob::fail(std::string text, bool stderrStream) {
  failed = true;
  toStderr = stderrStream;
  message = std::move(text);
}

int markersPerJob(int individuals) {
  // The four arrays of a marker take 16 bytes per individual: a job's should fit in a core's
  // share of the last-level cache.
  constexpr long kArrayBytes = 4L << 20;
  const long fit = kArrayBytes / (16L * std::max(individuals, 1));
  return static_cast<int>(std::max(1L, std::min<long>(kMarkersAtOnce, fit)));
}

int markerWorkers() {
  const int cpus = usableCpus();
  return cpus > 1 ? cpus : 0;
}

int jobSlots(int threads, int individuals, int traits) {
  if (threads <= 0) return 1;
  // Rows are written in marker order, so a worker that loses its CPU for a while (a shared
  // machine) holds up the oldest job, and the others go on only while free slots remain.
  // Slots for some milliseconds of work per worker ride that out; large jobs need fewer, and
  // each slot holds a job's input and rows.
  constexpr long kWindow = 2L << 20;  // individuals times markers times blocks of traits, per worker
  const long blocks = (std::max(traits, 1) + kTraitLanes - 1) / kTraitLanes;
  const long perJob = static_cast<long>(markersPerJob(individuals)) * std::max(individuals, 1) * blocks;
  const long perWorker = std::min(8L, std::max(2L, (kWindow + perJob - 1) / perJob));
  return static_cast<int>(perWorker) * threads;
}

int helperThreads(long long items, long long itemsPerThread, int tasks) {
  const long long worth = items / std::max(itemsPerThread, 1LL);
  const long long threads = std::min<long long>({worth, tasks, markerWorkers()});
  return threads >= 2 ? static_cast<int>(threads) : 0;
}

namespace {

// A worker thread's current-marker arrays, made on its first job (the main thread's come
// from getData) and kept for the thread's life.
thread_local LargeArray<float> workerArrays;

void ensureMarkerArrays() {
  if (gdata) return;
  const size_t geno = static_cast<size_t>(genolength), n = static_cast<size_t>(phenolength);
  // Left unset: each marker fills what it reads.
  workerArrays = allocateLarge<float>(geno + 4 * n);
  if (!workerArrays) throw std::bad_alloc();
  gdata = workerArrays.get();
  individual = gdata + geno;
  countAA = individual + n;
  countAB = countAA + n;
  countBB = countAB + n;
}

// The job's memory stands in for the result files while its markers are worked on.
class JobFiles {
 public:
  explicit JobFiles(MarkerJob& job) : main_(sF), summary_(sF2) {
    sF = job.main;
    sF2 = job.summary;
  }
  ~JobFiles() {
    sF = main_;
    sF2 = summary_;
  }
  JobFiles(const JobFiles&) = delete;
  JobFiles& operator=(const JobFiles&) = delete;

 private:
  FILE* main_;
  FILE* summary_;
};

}  // namespace

MarkerPassBase::MarkerPassBase(int slots, int threads, MarkerJob* (*create)(),
                               std::function<void(MarkerJob&)> work)
    : work_(std::move(work)), workers_(slots, threads, [this](int slot, int) { runJob(slot); }) {
  for (int k = 0; k < workers_.slots(); ++k) jobs_.emplace_back(create());
}

MarkerPassBase::~MarkerPassBase() { workers_.stop(); }

void MarkerPassBase::runJob(int slot) {
  MarkerJob& job = *jobs_[static_cast<size_t>(slot)];
  job.analysed.clear();
  try {
    ensureMarkerArrays();
    JobFiles files(job);
    analyseInBlocks(markersPerJob(phenolength), &job.analysed);
    work_(job);
    finishAnalyses();
    analyseInBlocks(1, nullptr);
  } catch (const std::bad_alloc&) {
    // As the main thread's marker arrays would have failed.
    job.fail("Memory error2", true);
  }
  fflush(job.main);
  fflush(job.summary);
}

MarkerJob& MarkerPassBase::nextJob() {
  while (workers_.nextFree() < 0) writeOldest();
  MarkerJob& job = *jobs_[static_cast<size_t>(workers_.nextFree())];
  job.failed = false;
  job.toStderr = false;
  job.message.clear();
  return job;
}

void MarkerPassBase::handOver() { workers_.handOver(); }

void MarkerPassBase::finish() {
  while (workers_.inFlight() > 0) writeOldest();
}

void MarkerPassBase::writeOldest() {
  MarkerJob& job = *jobs_[static_cast<size_t>(workers_.oldest())];
  if (job.mainSize > 0) fwrite(job.mainBytes, 1, job.mainSize, sF);
  if (job.summarySize > 0) fwrite(job.summaryBytes, 1, job.summarySize, sF2);
  fseeko(job.main, 0, SEEK_SET);
  fseeko(job.summary, 0, SEEK_SET);
  for (const int marker : job.analysed) countProgress(marker);
  if (job.failed) {
    if (job.toStderr) failToStderr(job.message.c_str());
    fail(job.message.c_str());
  }
  workers_.release();
}
