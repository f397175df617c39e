// The one failure path of every mode: a failed check writes its message (or none) and ends
// the process at once with status 1. Nothing is freed or closed first; open result files keep
// what was written to them. No line end is added to a message.
#pragma once

#include <QString>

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
