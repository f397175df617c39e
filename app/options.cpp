#include "app/options.h"

#include "app/globals.h"

std::optional<QString> textOption(const char* word) {
  const int at = Switches.indexOf(QString::fromLatin1(word));
  if (at < 0 || at + 1 >= Switches.size()) return std::nullopt;
  return Switches.at(at + 1);
}
