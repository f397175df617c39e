#include "app/options.h"

#include "app/globals.h"

namespace {

// Position of the value of word in Switches, or -1 when absent.
int valueAt(const char* word) {
  const int at = Switches.indexOf(QString::fromLatin1(word));
  return at < 0 || at + 1 >= Switches.size() ? -1 : at + 1;
}

}  // namespace

std::optional<QString> textOption(const char* word) {
  const int at = valueAt(word);
  if (at < 0) return std::nullopt;
  return Switches.at(at);
}

std::optional<QByteArray> byteOption(const char* word) {
  const int at = valueAt(word);
  if (at < 0) return std::nullopt;
  // The kept bytes belong to this value only when they decode to it.
  if (SwitchBytes.size() == Switches.size() && QString::fromUtf8(SwitchBytes.at(at)) == Switches.at(at))
    return SwitchBytes.at(at);
  return Switches.at(at).toLocal8Bit();
}
