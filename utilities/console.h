// Console output and the one failure path of the table utilities. Every utility line goes to
// standard output through these, so lines keep program order.
#pragma once

#include <QByteArray>
#include <QString>

// Messages shared by several utilities, exactly as the user sees them.
extern const char* const kMissingFileMessage;   // "You need to specify '-file'.\n\n"
extern const char* const kOutputNameNotice;     // "output name = input name + '.out'\n"

// Writes text to standard output as it is (no line end added); QStrings in the local 8-bit
// encoding.
void say(const char* text);
void say(const QString& text);
void say(const QByteArray& text);

// Writes the message (when not empty) to standard output and ends the process with status 1
// at once. Open files are neither completed nor removed.
[[noreturn]] void fail(const char* message = "");
[[noreturn]] void fail(const QString& message);
