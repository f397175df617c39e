/*
 * Builds the table utilities' option kinds on textOption and byteOption: decimal integers, byte
 * values where empty means absent, and the names of the input and output files.
 */
#include "utilities/options.h"

#include "utilities/console.h"
#include "utilities/numbers.h"

int intOption(const char* word, int absent) {
  const std::optional<QString> value = textOption(word);
  return value ? readInt(*value) : absent;
}

std::optional<QByteArray> bytesOption(const char* word) {
  std::optional<QByteArray> bytes = byteOption(word);
  if (bytes && bytes->isEmpty()) return std::nullopt;
  return bytes;
}

QByteArray fileOption() {
  const std::optional<QByteArray> file = byteOption("-file");
  if (!file) fail(kMissingFileMessage);
  return *file;
}

QByteArray outputOption(const QByteArray& file) {
  // Without "-out", "data.txt" is written as "data.txt.out".
  if (const std::optional<QByteArray> out = byteOption("-out")) return *out;
  say(kOutputNameNotice);
  return file + ".out";
}
