// Console output of the table utilities, and the failure path they share with every mode.
// Every utility line goes to standard output through these, so lines keep program order.
#pragma once

#include <QByteArray>
#include <QString>

#include "app/fail.h"  // fail: the message on standard output, then status 1

// Messages shared by several utilities, exactly as the user sees them.
extern const char* const kMissingFileMessage;   // "You need to specify '-file'.\n\n"
extern const char* const kOutputNameNotice;     // "output name = input name + '.out'\n"

// fail() with a message of bytes (file names as given), written as they are.
[[noreturn]] void fail(const QByteArray& message);

// Writes text to standard output as it is (no line end added); QStrings in the local 8-bit
// encoding.
void say(const char* text);
void say(const QString& text);
void say(const QByteArray& text);
