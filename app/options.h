// Option lookup in Switches, shared by every mode. A value is the element after the FIRST
// occurrence of the option word; a word with nothing after it is absent. Later occurrences
// are never looked at.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Text value: present even when empty, and even when it is itself an option word.
std::optional<QString> textOption(const char* word);

// The same value as the command line's bytes (SwitchBytes), undecoded. A value whose bytes are
// not kept (Switches filled without the front end) is its text in the local 8-bit encoding.
std::optional<QByteArray> byteOption(const char* word);
