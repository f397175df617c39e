#include "utilities/numbers.h"

#include <charconv>

int readInt(const QString& text, bool* ok) { return text.toInt(ok, 10); }

double readReal(const QString& text, bool* ok) { return text.toDouble(ok); }

QString formatReal(double value) {
  // to_chars is "%g" in the C locale; printf would take the decimal point from the locale.
  char text[32];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return QString::fromLatin1(text, static_cast<int>(r.ptr - text));
}
