#include "app/fail.h"

#include <QByteArray>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fail(const char* message) {
  fputs(message, stdout);
  fflush(stdout);
  exit(1);
}

void fail(const QString& message) {
  const QByteArray text = message.toLocal8Bit();
  fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  fflush(stdout);
  exit(1);
}

void failf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stdout, format, args);
  va_end(args);
  fflush(stdout);
  exit(1);
}

void failSilently() { exit(1); }

void failToStderr(const char* message) {
  fflush(stdout);
  fputs(message, stderr);
  exit(1);
}
