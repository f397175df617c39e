// The table utilities' option kinds, on top of the shared first-occurrence lookup. Values that
// name files, delimiters or words to match are the command line's bytes, never decoded.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "app/options.h"  // textOption, byteOption

// Text value read as a decimal integer (readInt: text that is no integer gives 0), or
// `absent` when the option is not given.
int intOption(const char* word, int absent);

// "Bounded 8-bit" value (changedelim, combitable): the value's bytes; an empty value counts as
// absent. Values of any length are taken whole.
std::optional<QByteArray> bytesOption(const char* word);

// "-file"; when absent prints kMissingFileMessage and fails.
QByteArray fileOption();

// "-out"; when absent, file + ".out", and kOutputNameNotice is printed.
QByteArray outputOption(const QByteArray& file);
