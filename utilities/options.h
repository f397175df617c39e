// Option lookup in Switches for the table utilities. A value is the element after the FIRST
// occurrence of the option word; a word with nothing after it is absent. Later occurrences
// are never looked at.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Text value: present even when empty, and even when it is itself an option word.
std::optional<QString> textOption(const char* word);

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
