// The table utilities' option kinds, on top of the shared first-occurrence lookup.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "app/options.h"  // textOption

// Text value read as a decimal integer (readInt: text that is no integer gives 0), or
// `absent` when the option is not given.
int intOption(const char* word, int absent);

// "Bounded 8-bit" value (changedelim, combitable): the text value in the local 8-bit
// encoding; an empty value counts as absent. Values of any length are taken whole.
std::optional<QByteArray> bytesOption(const char* word);

// "-file" as a text value; when absent prints kMissingFileMessage and fails.
QString fileOption();

// "-out" as a text value; when absent, file + ".out", and kOutputNameNotice is printed.
QString outputOption(const QString& file);
