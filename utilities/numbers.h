// Number reading and writing of the table utilities.
#pragma once

#include <QString>
#include <string_view>

// Decimal integer as QString::toInt(base 10) reads it: surrounding white space allowed, an
// optional sign; anything else (empty text, "1.5", overflow) is no integer and gives 0.
int readInt(const QString& text, bool* ok = nullptr);

// Real number as QString::toDouble reads it (C locale: point as decimal separator, optional
// exponent, "nan"/"inf" in any case, surrounding white space allowed). Text that is no number
// gives 0 with *ok false; an overflow such as "1e400" gives +-inf with *ok false, as Qt does.
double readReal(const QString& text, bool* ok = nullptr);

// The same rules on bytes, as the tables hold them: the value, with *ok telling whether the
// text was a number. Bytes outside ASCII are taken in the locale's encoding, as a decoded
// line would hold them.
double readRealBytes(std::string_view text, bool* ok);

// The real written as C's "%g" with 6 significant digits writes it in the C locale, whatever
// the process locale: 2.5 -> "2.5", 1234567 -> "1.23457e+06", 1e-5 -> "1e-05", 3.0 -> "3".
QString formatReal(double value);
// The same bytes written at `at` (room for 32 bytes needed); returns their end.
char* formatRealTo(char* at, double value);
