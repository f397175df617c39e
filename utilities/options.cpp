#include "utilities/options.h"

#include "utilities/console.h"
#include "utilities/numbers.h"

int intOption(const char* word, int absent) {
  const std::optional<QString> value = textOption(word);
  return value ? readInt(*value) : absent;
}

std::optional<QByteArray> bytesOption(const char* word) {
  const std::optional<QString> value = textOption(word);
  if (!value) return std::nullopt;
  QByteArray bytes = value->toLocal8Bit();
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

QString fileOption() {
  const std::optional<QString> file = textOption("-file");
  if (!file) fail(kMissingFileMessage);
  return *file;
}

QString outputOption(const QString& file) {
  if (const std::optional<QString> out = textOption("-out")) return *out;
  say(kOutputNameNotice);
  return file + ".out";
}
