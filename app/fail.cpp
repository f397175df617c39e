#include "app/fail.h"

#include <QByteArray>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

FailureCleanup* newestCleanup = nullptr;

[[noreturn]] void endRun() {
  runFailureCleanups();
  fflush(stdout);
  exit(1);
}

}  // namespace

FailureCleanup::FailureCleanup(std::function<void()> work) : work_(std::move(work)), older_(newestCleanup) {
  newestCleanup = this;
}

FailureCleanup::~FailureCleanup() { unlink(); }

void FailureCleanup::unlink() {
  if (!listed_) return;
  listed_ = false;
  // Objects may end out of order: unlink from wherever this stands.
  for (FailureCleanup** at = &newestCleanup; *at; at = &(*at)->older_) {
    if (*at == this) {
      *at = older_;
      break;
    }
  }
}

void runFailureCleanups() {
  // A failure inside a cleanup goes on with the ones still listed: each is unlisted before
  // it runs, so none runs twice.
  while (FailureCleanup* cleanup = newestCleanup) {
    cleanup->unlink();
    if (cleanup->work_) cleanup->work_();
  }
}

void fail(const char* message) {
  fputs(message, stdout);
  fflush(stdout);
  endRun();
}

void fail(const QString& message) {
  const QByteArray text = message.toLocal8Bit();
  fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  fflush(stdout);
  endRun();
}

void failf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stdout, format, args);
  va_end(args);
  fflush(stdout);
  endRun();
}

void failSilently() { endRun(); }

void failToStderr(const char* message) {
  writeToStderr(message);
  endRun();
}

void writeToStderr(const char* message) {
  fflush(stdout);
  fputs(message, stderr);
}
