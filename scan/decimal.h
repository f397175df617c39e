// Phenotype value words read as strtod reads them, without its cost on the words that are
// plain decimals of a few digits, as phenotype files hold them.
#pragma once

// The value of word when it is a plain decimal: an optional sign, digits with at most one
// decimal point (the byte `point`) among or after them, at least one digit, then perhaps an
// exponent (e or E, an optional sign, digits), and nothing else. Only words whose value a
// single correctly rounded operation gives exactly (at most 19 digits, their integer below
// 2^53, a power of ten up to 10^22) are read; false for every other word, which the caller
// gives to strtod. Where true, *value is strtod's result bit for bit, in a locale whose
// decimal point is `point`.
bool readPlainDecimal(const char* word, char point, double* value);
