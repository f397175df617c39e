/*
 * Defines the shared user messages and writes text to standard output.
 */
#include "utilities/console.h"

#include <cstdio>

const char* const kMissingFileMessage = "You need to specify '-file'.\n\n";
const char* const kOutputNameNotice = "output name = input name + '.out'\n";

void say(const char* text) { fputs(text, stdout); }
void say(const QString& text) { say(text.toLocal8Bit()); }
// Writes exactly size bytes, zero bytes included, where the char pointer form stops at the first
// zero.
void say(const QByteArray& text) { fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout); }

void fail(const QByteArray& message) { fail(message.constData()); }
