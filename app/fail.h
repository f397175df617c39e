// The one failure path of every mode: a failed check writes its message (or none) and ends
// the process with status 1. Before the process ends, the work held by live FailureCleanup
// objects runs: output gathered in memory reaches its file, helper threads are stopped and
// joined. Nothing else is freed or closed; open result files keep what was written to them.
// No line end is added to a message.
#pragma once

#include <QString>
#include <functional>

// The message on standard output, flushed.
[[noreturn]] void fail(const char* message = "");
[[noreturn]] void fail(const QString& message);  // in the local 8-bit encoding

// The same with a printf format.
[[noreturn]] void failf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// No message.
[[noreturn]] void failSilently();

// The message on standard error. Standard output is flushed first, so that the two streams
// keep program order where they meet.
[[noreturn]] void failToStderr(const char* message);

// The same message on standard error, but the run goes on: for what a run notes there on the
// way (the BGEN summary line, a refusal that a reader's caller may catch).
void writeToStderr(const char* message);

// Work a failure must still do, registered for the lifetime of this object. A failure runs
// the live cleanups newest first, each once, after its message is written; a failure met
// inside a cleanup writes its message and goes on with the rest. Created, destroyed and
// failed on the main thread only.
class FailureCleanup {
 public:
  explicit FailureCleanup(std::function<void()> work);
  ~FailureCleanup();
  FailureCleanup(const FailureCleanup&) = delete;
  FailureCleanup& operator=(const FailureCleanup&) = delete;

 private:
  friend void runFailureCleanups();
  void unlink();

  std::function<void()> work_;
  FailureCleanup* older_;  // the one registered before this
  bool listed_ = true;
};

// Runs the live cleanups, newest first, once; fail() and its kin call it.
void runFailureCleanups();
