#include "scan/textpass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "app/fail.h"
#include "app/files.h"
#include "app/globals.h"
#include "genfile/gzip_readahead.h"
#include "genfile/inflate.h"
#include "scan/genotext.h"
#include "scan/largearrays.h"
#include "scan/markerpass.h"
#include "scan/scan.h"
#include "scan/textranges.h"
#include "scan/textreadahead.h"
#include "scan/zerocut.h"

namespace {

void runMarkerStatistics(void*) { markerStatistics(); }

std::string readingMessage(const char* reason) {
  return "Error reading genotype file " + std::string(Genoname.toLocal8Bit().constData()) + ": " + reason + "\n";
}

// Parses a job's whole lines into this thread's current-marker record, each marker analysed as
// it ends. firstLine: the number of the first (1 at the file's start, where a byte-order mark
// is skipped); last: the text ends the file, so a last line without a line feed is a marker.
// A refused line fails the job; false then.
bool parseLines(MarkerJob& job, const char* text, size_t n, int64_t firstLine, bool last) {
  std::string* const fields[5] = {&chrom, &rsnumber, &rsposition, &alleleA, &alleleB};
  GenotypeTextParser parser(fields, gdata, genolength, runMarkerStatistics, nullptr);
  if (firstLine > 1) parser.startAtLine(firstLine);
  progress = job.firstMarker - 1;
  if (parser.feed(text, n) && (!last || parser.finish())) return true;
  job.fail("Error in genotype file " + std::string(Genoname.toLocal8Bit().constData()) + ", " + parser.error() + "\n");
  return false;
}

// ---- Text read on one thread and cut into jobs on the main thread: gzip, files of no size. ----

// Whole lines of genotype text, the last job's last one perhaps without its line feed.
struct TextJob : MarkerJob {
  LargeBytes text;
  int64_t firstLine = 1;  // number of the job's first line
  bool last = false;      // the end of the text: a last line without a line feed is a marker
};

void workTextJob(TextJob& job) { parseLines(job, job.text.data(), job.text.size(), job.firstLine, job.last); }

// Cuts the text into jobs of whole lines for the workers, in order.
class TextJobs {
 public:
  TextJobs() : perJob_(markersPerJob(phenolength)), threads_(markerWorkers()),
               pass_(threads_ > 0 ? 2 * threads_ : 1, threads_, workTextJob) {
    start();
  }

  void feed(const char* data, size_t n) {
    while (n > 0) {
      const size_t used = counter_.take(data, n);
      if (used == 0) {
        job_->text.append(data, n);
        return;
      }
      job_->text.append(data, used);
      data += used;
      n -= used;
      if (counter_.markers() - job_->firstMarker + 1 >= perJob_) {
        pass_.handOver();
        start();
      }
    }
  }

  // The text ends here (complete: a last line without a line feed is a marker; else cut short
  // by a read error). Writes every job in order.
  void finish(bool complete) {
    job_->last = complete;
    if (!job_->text.empty()) pass_.handOver();
    pass_.finish();
  }

 private:
  void start() {
    job_ = &pass_.next();
    job_->text.clear();
    job_->firstLine = counter_.lines() + 1;
    job_->firstMarker = static_cast<int>(counter_.markers()) + 1;
    job_->last = false;
  }

  const int perJob_;
  const int threads_;
  MarkerPass<TextJob> pass_;
  LineCounter counter_;
  TextJob* job_ = nullptr;
};

void gzipPass() {
  const QByteArray name = Genoname.toLocal8Bit();
  genfile::GzipReader gz;
  if (!gz.open(name.constData())) failToOpen("genotype", Genoname, errno ? errno : EIO);
  // Pieces as gzgets gave them once, for the zero bytes: at most length - 1 bytes.
  const int64_t length = buffersize > INT_MAX ? INT_MAX : buffersize;
  ZeroCut cut(static_cast<size_t>(length - 1));
  bool failed = false;
  {
    TextJobs jobs;
    const auto feed = [&jobs](const char* data, size_t n) {
      jobs.feed(data, n);
      return true;
    };
    {
      // zlib inflated 2 MB at a time (or to the end of a member) and dropped a window in
      // which it met damage, but kept what came before an early end. The next window is
      // inflated on the read-ahead thread while this one is cut into jobs.
      genfile::GzipReadAhead ahead(&gz, 2 << 20);
      for (;;) {
        const genfile::GzipReadAhead::Window w = ahead.next();
        failed = w.failed;
        if (w.failed && !w.truncated) break;
        if (w.n > 0) cut.apply(w.bytes, w.n, feed);
        if (w.failed || w.n == 0) break;
      }
    }
    jobs.finish(!failed);
  }
  // The read-ahead has stopped: the reader is this thread's again.
  // A failed window from a reader that has not failed: no window could be had.
  if (failed) failReadingGenotypes(gz.failed() ? gz.failure_reason() : strerror(ENOMEM));
}

void streamPass(int fd, char* buffer) {
  int error = 0;
  {
    TextJobs jobs;
    {
      // Reads go on in the background while the pieces before them are cut into jobs.
      TextReadAhead reader(fd, buffer, static_cast<size_t>(buffersize));
      const char* data = nullptr;
      size_t n = 0;
      while (reader.next(&data, &n)) jobs.feed(data, n);
      error = reader.error();
    }
    jobs.finish(error == 0);
  }
  if (error != 0) failReadingGenotypes(strerror(error));
}

// ---- A file on disk cut into byte ranges that the workers read: no thread reads it all. ----

// The jobs' line and marker counts in file order: a job learns the numbers of its first line
// and marker once every job before it has counted its own. Workers take jobs in the order
// they were handed over, so each job waited for is already at work, or done.
class LineLedger {
 public:
  struct Counts {
    int64_t lines = 0, markers = 0;
  };
  // Once per job, from any thread: waits for the jobs before `job` (from 0), adds `own`, and
  // returns the counts of those before.
  Counts enter(int64_t job, Counts own) {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_.wait(lock, [&] { return next_ == job; });
    const Counts before = total_;
    total_.lines += own.lines;
    total_.markers += own.markers;
    ++next_;
    lock.unlock();
    entered_.notify_all();
    return before;
  }

 private:
  std::mutex mutex_;
  std::condition_variable entered_;
  int64_t next_ = 0;
  Counts total_;
};

struct RangeJob : MarkerJob {
  int fd = -1;
  int64_t begin = 0, end = 0;  // the job's lines are those that start in [begin, end)
  int64_t sequence = 0;        // the job's place in the file, from 0
  LineLedger* ledger = nullptr;
};

// The text of a worker's job, kept for its next: the pages are faulted in once.
thread_local LargeBytes rangeText;

void workRangeJob(RangeJob& job) {
  RangeLines read;
  try {
    read = readRangeLines(job.fd, job.begin, job.end, &rangeText);
  } catch (...) {
    // The jobs after this one must not wait for it; its failure ends the run before theirs.
    job.ledger->enter(job.sequence, {});
    throw;
  }
  const char* text = rangeText.data() + read.offset;
  const size_t n = rangeText.size() - read.offset;
  // Counting is a fraction of parsing: the jobs after this one wait only for that.
  LineCounter counter(job.begin == 0);
  for (size_t at = 0; at < n;) {
    const size_t used = counter.take(text + at, n - at);
    if (used == 0) break;
    at += used;
  }
  const LineLedger::Counts before = job.ledger->enter(job.sequence, {counter.lines(), counter.markers()});
  job.firstMarker = static_cast<int>(before.markers) + 1;
  if (parseLines(job, text, n, before.lines + 1, read.atEnd) && read.error != 0)
    job.fail(readingMessage(strerror(read.error)));
}

// A job's range: about as many lines as a job has markers (the first line's length tells),
// at least kLeastRange, at most the piece a read takes with -buffer.
int64_t rangeBytes(int fd) {
  constexpr int64_t kLeastRange = int64_t{16} << 10;
  const int64_t most = static_cast<int64_t>(TextReadAhead::pieceSize(static_cast<size_t>(buffersize)));
  const int64_t line = firstLineBytes(fd, most);
  return std::max<int64_t>(1, std::min(most, std::max(kLeastRange, markersPerJob(phenolength) * line)));
}

void rangePass(int fd, int64_t size) {
  const int64_t range = rangeBytes(fd);
  const int threads = markerWorkers();
  LineLedger ledger;  // outlives the workers
  MarkerPass<RangeJob> pass(jobSlots(threads, phenolength, phenorows), threads, workRangeJob);
  int64_t sequence = 0;
  for (int64_t begin = 0; begin < size; begin += range) {
    RangeJob& job = pass.next();
    job.fd = fd;
    job.begin = begin;
    job.end = std::min(size, begin + range);
    job.sequence = sequence++;
    job.ledger = &ledger;
    pass.handOver();
  }
  pass.finish();
}

}  // namespace

void failReadingGenotypes(const char* reason) { fail(readingMessage(reason).c_str()); }

void genotypeTextPass(char* buffer, bool gzip) {
  if (!statsonly) prepareAnalysis();
  if (gzip) {
    gzipPass();
    return;
  }
  const QByteArray name = Genoname.toLocal8Bit();
  const int fd = open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failToOpen("genotype", Genoname, errno);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    rangePass(fd, static_cast<int64_t>(st.st_size));
  else
    streamPass(fd, buffer);
  close(fd);
}
