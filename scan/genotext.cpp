#include "scan/genotext.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/hotpath.h"

#if defined(PLUVANT_HAVE_SSE2)
#include <emmintrin.h>
#endif

float ctextToFloat(const char* text, int o) {
  // Each digit is added in double precision and the sum rounded back to single precision
  // before the next one, so "0.999" gives 0.99899995, not the float nearest to 0.999.
  static const double kTenths[10] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
  static const double kHundredths[10] = {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09};
  static const double kThousandths[10] = {0,     0.001, 0.002, 0.003, 0.004,
                                          0.005, 0.006, 0.007, 0.008, 0.009};
  float v = text[0] == '1' ? 1.0f : 0.0f;
  if (o <= 1) return v;
  char c = text[2];
  if (c >= '1' && c <= '9') v = static_cast<float>(static_cast<double>(v) + kTenths[c - '0']);
  if (o == 2) return v;
  c = text[3];
  if (c >= '1' && c <= '9') v = static_cast<float>(static_cast<double>(v) + kHundredths[c - '0']);
  if (o == 3) return v;
  c = text[4];
  if (c >= '1' && c <= '9') v = static_cast<float>(static_cast<double>(v) + kThousandths[c - '0']);
  return v;
}

int exponentFixedForm(const char* text, size_t n, char fixed[5]) {
  size_t i = 0;
  // Significant digits (the first five are all that can show) and the number of digits
  // before the point once the exponent has moved it; leading zeros are not significant.
  char digits[5];
  size_t ndigits = 0;
  bool anyDigit = false;
  int64_t point = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    anyDigit = true;
    if (ndigits == 0 && text[i] == '0') continue;
    if (ndigits < sizeof digits) digits[ndigits] = text[i];
    ++ndigits;
    ++point;
  }
  if (i < n && (text[i] == '.' || text[i] == ',')) {
    for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      anyDigit = true;
      if (ndigits == 0 && text[i] == '0') {
        --point;
        continue;
      }
      if (ndigits < sizeof digits) digits[ndigits] = text[i];
      ++ndigits;
    }
  }
  if (!anyDigit || i >= n || (text[i] != 'e' && text[i] != 'E')) return 0;
  ++i;
  const bool negativeExponent = i < n && text[i] == '-';
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  if (i >= n) return 0;
  int64_t exponent = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');  // far beyond any shift that shows
  }
  if (i != n) return 0;
  point += negativeExponent ? -exponent : exponent;

  int out = 0;
  auto put = [&](char c) {
    if (out < 5) fixed[out++] = c;
  };
  if (ndigits == 0) {
    put('0');
    return out;
  }
  const size_t kept = ndigits < sizeof digits ? ndigits : sizeof digits;
  auto digit = [&](int64_t k) { return k < static_cast<int64_t>(kept) ? digits[k] : '0'; };
  if (point <= 0) {
    put('0');
    put('.');
    for (int64_t k = 0; k < -point && out < 5; ++k) put('0');
    for (int64_t k = 0; out < 5 && k < static_cast<int64_t>(ndigits); ++k) put(digit(k));
  } else {
    for (int64_t k = 0; k < point && out < 5; ++k) put(digit(k));
    if (point < static_cast<int64_t>(ndigits)) {
      put('.');
      for (int64_t k = point; out < 5 && k < static_cast<int64_t>(ndigits); ++k) put(digit(k));
    }
  }
  return out;
}

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isPoint(char c) { return c == '.' || c == ','; }

}  // namespace

bool readGenotypeWord(const char* text, size_t n, float* value) {
  if (n == 0) return false;
  size_t i = 0;
  if (text[0] == '0' || text[0] == '1') {
    i = 1;
    if (i < n && isPoint(text[i])) {
      for (++i; i < n && isDigit(text[i]); ++i) {
      }
    }
    if (i == n) {
      *value = ctextToFloat(text, n > 5 ? 4 : static_cast<int>(n) - 1);
      return true;
    }
  } else if (isPoint(text[0]) && n >= 2) {
    for (i = 1; i < n && isDigit(text[i]); ++i) {
    }
    if (i == n) {
      // The same digits after "0.": ".5" is "0.5".
      const char fixed[5] = {'0', '.', text[1], n > 2 ? text[2] : '0', n > 3 ? text[3] : '0'};
      *value = ctextToFloat(fixed, n > 4 ? 4 : static_cast<int>(n));
      return true;
    }
  }
  // Exponent form is rare: tried only for words that are no fixed form.
  char fixed[5];
  const int length = exponentFixedForm(text, n, fixed);
  if (length == 0 || (fixed[0] != '0' && fixed[0] != '1') || (length > 1 && fixed[1] != '.')) return false;
  *value = ctextToFloat(fixed, length - 1);
  return true;
}

GenotypeTextParser::GenotypeTextParser(std::string* const (&fields)[5], float* values,
                                       int nvalues, MarkerFn marker, void* context)
    : values_(values), valueCount_(nvalues), onMarker_(marker), markerContext_(context) {
  for (int i = 0; i < 5; ++i) markerTexts_[i] = fields[i];
  markerTexts_[0]->clear();
}

bool GenotypeTextParser::fail(const std::string& reason) {
  error_ = "line " + std::to_string(lineNumber_) + ": " + reason;
  return false;
}

bool GenotypeTextParser::refuseWord(int64_t field, const char* text, size_t n) {
  // Shown as read, control bytes as hexadecimal escapes; a long word by its start.
  const size_t kShown = 40;
  std::string word;
  for (size_t i = 0; i < n && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02X", c);
      word += escape;
    } else {
      word += static_cast<char>(c);
    }
  }
  if (n > kShown) word += "...";
  return fail("value " + std::to_string(field - 4) + " ('" + word + "') is not a probability");
}

namespace {

const char kByteOrderMark[3] = {'\xEF', '\xBB', '\xBF'};

// Every value ctextToFloat can give, by the first character ("1" or not) and the digits in
// the third to fifth places (a missing or non-digit character counts as 0, which adds
// nothing): built with ctextToFloat itself, so a lookup gives exactly its result.
struct ValueTable {
  float value[2000];
  ValueTable() {
    char text[5] = {'0', '.', '0', '0', '0'};
    for (int i = 0; i < 2000; ++i) {
      text[0] = i >= 1000 ? '1' : '0';
      text[2] = static_cast<char>('0' + i / 100 % 10);
      text[3] = static_cast<char>('0' + i / 10 % 10);
      text[4] = static_cast<char>('0' + i % 10);
      value[i] = ctextToFloat(text, 4);
    }
  }
};

const float* valueTable() {
  static const ValueTable table;
  return table.value;
}

#if defined(PLUVANT_HAVE_SSE2)
// The value table by the thousandths digit times 256 plus the rest of the index over ten
// (100 for a first character "1" plus tenths times 10 plus hundredths): two bytes side by
// side give an index at once.
struct PairTable {
  float value[10 * 256] = {};
  PairTable() {
    const float* const table = valueTable();
    for (int i = 0; i < 2000; ++i) value[(i % 10) * 256 + i / 10] = table[i];
  }
};

const float* pairTable() {
  static const PairTable table;
  return table.value;
}
#endif

// Per byte: its digit times 100, 10 and 1 for the value table's index (0 for a byte that is no
// digit), and its class for the check of a short word (kDigit, kPoint). Lookups rather than
// compares, so that no branch depends on the text.
constexpr uint8_t kDigit = 1, kPoint = 2;
struct ByteTables {
  uint16_t hundreds[256], tens[256], ones[256];
  uint8_t kind[256];
  ByteTables() {
    for (int c = 0; c < 256; ++c) {
      const bool digit = c >= '0' && c <= '9';
      const int d = digit ? c - '0' : 0;
      hundreds[c] = static_cast<uint16_t>(100 * d);
      tens[c] = static_cast<uint16_t>(10 * d);
      ones[c] = static_cast<uint16_t>(d);
      kind[c] = digit ? kDigit : c == '.' || c == ',' ? kPoint : 0;
    }
  }
};

const ByteTables& byteTables() {
  static const ByteTables tables;
  return tables;
}

// The classes the second to fifth bytes of a fixed-form word of n bytes (1 to 5, first byte
// "0" or "1") must have, one byte each: a point, then digits.
constexpr uint32_t kShortWordNeeds[6] = {0, 0, kPoint, kPoint | kDigit << 8, kPoint | kDigit << 8 | kDigit << 16,
                                         kPoint | kDigit << 8 | kDigit << 16 | uint32_t{kDigit} << 24};

// ---- SSE2 code, from here to plainRun: the per-field path's block scan and the runs of
// plain values. The per-field path alone reads every field as the runs do: without SSE2,
// fieldBreaks is a plain loop over the bytes and plainRun takes no field. ----

#if defined(PLUVANT_HAVE_SSE2)
// The field ends (blanks and line feeds) among the first 64 bytes from block, or the `left`
// bytes there when fewer: bit i for byte i.
PLUVANT_INLINE uint64_t fieldBreaks(const char* block, size_t left) {
  alignas(16) char tail[64];
  uint64_t valid = ~uint64_t{0};
  if (left < 64) {
    memset(tail, 0, sizeof tail);
    memcpy(tail, block, left);
    block = tail;
    valid = (uint64_t{1} << left) - 1;
  }
  const __m128i blank = _mm_set1_epi8(' '), lineFeed = _mm_set1_epi8('\n');
  uint64_t breaks = 0;
  for (int j = 0; j < 4; ++j) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * j));
    const unsigned b = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank)) |
                                             _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
    breaks |= static_cast<uint64_t>(b) << (16 * j);
  }
  return breaks & valid;
}

// Plain runs: long stretches of value fields that each end in a blank and hold a word of the
// plain fixed form: "0" or "1", or either followed by a point and digits. Such a field's value
// depends only on its first character and the digits among its third to fifth. So every
// position of 64 bytes is converted at once, sixteen at a time, as if a field started there,
// and the field starts then pick their results. Every other field (another word, an empty
// one, a line end) ends the run, and the per-field path reads or refuses it.

// Bytes a step reads from its first position on: four blocks of sixteen and the four bytes
// after each position that a field starting there can show.
constexpr ptrdiff_t kStepReach = 68;

// The blanks of the 64 bytes from text, a field start, and in irregular the bytes that make
// their field no plain one: only the blanks before the first such byte end plain fields.
PLUVANT_INLINE uint64_t plainEnds(const char* text, uint64_t* irregular) {
  // Bytes moved so that the digits are the lowest signed ones: "0" and "1" are below -126,
  // every digit below -118.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i belowCall = _mm_set1_epi8(-126), belowDigit = _mm_set1_epi8(-118);
  const __m128i blank = _mm_set1_epi8(' '), two = _mm_set1_epi8(2), point = _mm_set1_epi8('.');
  uint64_t calls = 0, pointsOrBlanks = 0, digitsOrBlanks = 0;
  for (int j = 0; j < 4; ++j) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * j));
    const __m128i moved = _mm_add_epi8(bytes, shift);
    const __m128i isBlank = _mm_cmpeq_epi8(bytes, blank);
    const __m128i isPoint = _mm_cmpeq_epi8(_mm_or_si128(bytes, two), point);  // "." or ","
    const __m128i isCall = _mm_cmplt_epi8(moved, belowCall);
    const __m128i isDigit = _mm_cmplt_epi8(moved, belowDigit);
    const int at = 16 * j;
    calls |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(isCall))) << at;
    pointsOrBlanks |=
        static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isPoint, isBlank)))) << at;
    digitsOrBlanks |=
        static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isDigit, isBlank)))) << at;
  }
  // A byte is one of a blank, a point and a digit at most.
  const uint64_t blanks = pointsOrBlanks & digitsOrBlanks;
  // A field starts after each blank; its first byte must be "0" or "1" (a blank there is an
  // empty field), its second a point or its end, every later one a digit or its end.
  const uint64_t starts = (blanks << 1) | 1, seconds = starts << 1;
  *irregular = (starts & ~calls) | (seconds & ~pointsOrBlanks) | (~seconds & ~digitsOrBlanks);
  return blanks;
}

// Per position of the 64 bytes from text, up to the block of the last end, the pair table's
// index of a plain field starting there: the thousandths times 256 plus 100 for a first
// character "1" plus tenths times 10 plus hundredths (at most 199). A digit counts only with no
// blank between it and the start (the bytes after the field's end may be of any kind); a point
// gives 0 by saturated subtraction. The indexes at other positions are never read.
PLUVANT_INLINE void plainDigits(const char* text, uint64_t ends, uint16_t* index) {
  const __m128i blank = _mm_set1_epi8(' '), zero = _mm_set1_epi8('0'), one = _mm_set1_epi8('1');
  const __m128i hundred = _mm_set1_epi8(100), ten = _mm_set1_epi16(10);
  const int blocks = (63 - __builtin_clzll(ends)) / 16 + 1;
  for (int j = 0; j < blocks; ++j) {
    const char* q = text + 16 * j;
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
    const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2));
    const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 3));
    const __m128i c4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 4));
    const __m128i cut2 = _mm_cmpeq_epi8(c1, blank);
    const __m128i cut3 = _mm_or_si128(cut2, _mm_cmpeq_epi8(c2, blank));
    const __m128i cut4 = _mm_or_si128(cut3, _mm_cmpeq_epi8(c3, blank));
    const __m128i d2 = _mm_andnot_si128(cut2, _mm_subs_epu8(c2, zero));
    const __m128i d3 = _mm_andnot_si128(cut3, _mm_subs_epu8(c3, zero));
    const __m128i d4 = _mm_andnot_si128(cut4, _mm_subs_epu8(c4, zero));
    // Ten times each byte with 16-bit products: no byte's product reaches the next byte.
    const __m128i first = _mm_and_si128(_mm_cmpeq_epi8(c0, one), hundred);
    const __m128i lead = _mm_add_epi8(_mm_add_epi8(_mm_mullo_epi16(d2, ten), d3), first);
    _mm_store_si128(reinterpret_cast<__m128i*>(index + 16 * j), _mm_unpacklo_epi8(lead, d4));
    _mm_store_si128(reinterpret_cast<__m128i*>(index + 16 * j + 8), _mm_unpackhi_epi8(lead, d4));
  }
}

// The field starts of a step from its ends: the first position, and the one after each end
// but the last. All lie below position 63 (a field starting there would end past the step).
PLUVANT_INLINE uint64_t startsOf(uint64_t ends) {
  return ((ends & ~(uint64_t{1} << 63 >> __builtin_clzll(ends))) << 1) | 1;
}

// Picks the values of a step's count fields by their starts' indexes, writing them from out
// on. Hot loop: eight fields a turn without a branch per field, so that the loop's end is
// foreseen (a step holds about 12 to 20 fields in typical files, up to 32 of "0" and "1").
// The turns past the last field pick entry 63 and write it from out[count] up to at most
// out[31]: room must hold 32 values, and those slots are the next fields', which write them
// again before their line is complete.
PLUVANT_INLINE void pickValues(uint64_t starts, int count, const uint16_t* index, const float* pairs,
                               float* out) {
  for (int k = 0; k < count; k += 8) {
    for (int t = 0; t < 8; ++t) {
      const uint64_t m = starts;
      starts = m & (m - 1);
      out[k + t] = pairs[index[static_cast<unsigned>(__builtin_ctzll(m | uint64_t{1} << 63))]];
    }
  }
}

// The same for a step near the end of a line: one turn per field.
PLUVANT_INLINE void pickValuesExactly(uint64_t starts, const uint16_t* index, const float* pairs,
                                      float* out) {
  do {
    *out++ = pairs[index[static_cast<unsigned>(__builtin_ctzll(starts))]];
    starts &= starts - 1;
  } while (starts != 0);
}

// Converts the fields of one step at `at` that end at ends (count of them, fitting in left
// values) into out.
PLUVANT_INLINE void takeStep(const char* at, uint64_t ends, int count, int64_t left, const float* pairs,
                             float* out) {
  alignas(16) uint16_t index[64];
  plainDigits(at, ends, index);
  index[63] = 0;  // what the picks past the last field read: no field starts there
  const uint64_t starts = startsOf(ends);
  if (left >= 32)
    pickValues(starts, count, index, pairs, out);
  else
    pickValuesExactly(starts, index, pairs, out);
}

// The values of a plain run from text, the start of a value field, up to the step whose fields
// would not fit in room values or which has none, and no nearer than kStepReach to end. Writes
// them to out and returns the bytes used (the last blank included), 0 when not one field
// is plain; count is set to the values written.
PLUVANT_INLINE ptrdiff_t plainRunWith(const char* text, const char* end, int64_t room, float* out,
                                      int64_t* count, const float* pairs) {
  ptrdiff_t used = 0;
  int64_t written = 0;
  while (end - text - used >= kStepReach) {
    const char* const at = text + used;
    uint64_t irregular;
    uint64_t ends = plainEnds(at, &irregular);
    if (__builtin_expect(irregular != 0, 0)) {
      // The run ends within this step. Apart, so that the usual step's end does not wait
      // for the check of its fields.
      ends &= (uint64_t{1} << __builtin_ctzll(irregular)) - 1;
      const int n = ends == 0 ? 0 : bitCount(ends);
      if (n > 0 && n <= room - written) {
        takeStep(at, ends, n, room - written, pairs, out + written);
        written += n;
        used += 64 - __builtin_clzll(ends);
      }
      break;
    }
    if (ends == 0) break;
    const int n = bitCount(ends);
    const int64_t left = room - written;
    if (n > left) break;
    takeStep(at, ends, n, left, pairs, out + written);
    written += n;
    used += 64 - __builtin_clzll(ends);
  }
  *count = written;
  return used;
}

// Not inlined: the per-field loop of the caller keeps its registers.
__attribute__((noinline)) ptrdiff_t plainRunSse2(const char* text, const char* end, int64_t room,
                                                 float* out, int64_t* count, const float* pairs) {
  return plainRunWith(text, end, room, out, count, pairs);
}

#if defined(PLUVANT_HAVE_VEX)
// The same in VEX encoding for processors with AVX and BMI: three-operand forms and
// one-instruction lowest-bit clears take fewer instructions for the same operations, so the
// same results.
#define PLUVANT_VEX_RUNS 1
__attribute__((target("avx,bmi"))) ptrdiff_t plainRunVex(const char* text, const char* end,
                                                         int64_t room, float* out, int64_t* count,
                                                         const float* pairs) {
  return plainRunWith(text, end, room, out, count, pairs);
}
#endif

#endif  // PLUVANT_HAVE_SSE2

bool vexRunsAllowed = true;

#if defined(PLUVANT_HAVE_SSE2)
inline ptrdiff_t plainRun(const char* text, const char* end, int64_t room, float* out, int64_t* count) {
  const float* const pairs = pairTable();
#if defined(PLUVANT_VEX_RUNS)
  static const bool vex = __builtin_cpu_supports("avx") && __builtin_cpu_supports("bmi");
  if (vex && vexRunsAllowed) return plainRunVex(text, end, room, out, count, pairs);
#endif
  return plainRunSse2(text, end, room, out, count, pairs);
}
#else
// The field ends among the first 64 bytes from block (or the `left` there), as the SSE2 form
// finds them.
PLUVANT_INLINE uint64_t fieldBreaks(const char* block, size_t left) {
  const size_t n = left < 64 ? left : 64;
  uint64_t breaks = 0;
  for (size_t j = 0; j < n; ++j) breaks |= static_cast<uint64_t>(block[j] == ' ' || block[j] == '\n') << j;
  return breaks;
}

// No plain runs without SSE2: every field takes the per-field path, with the same values.
inline ptrdiff_t plainRun(const char*, const char*, int64_t, float*, int64_t*) { return 0; }
#endif

// ---- End of SSE2 code. ----

}  // namespace

void allowVexGenotypeRuns(bool allow) { vexRunsAllowed = allow; }

bool GenotypeTextParser::feed(const char* data, size_t n) {
  if (!error_.empty()) return false;
  const char* p = data;
  const char* end = data + n;
  if (markMatched_ >= 0) {
    while (p < end && markMatched_ < 3 && *p == kByteOrderMark[markMatched_]) {
      ++p;
      ++markMatched_;
    }
    if (p == end && markMatched_ < 3) return true;  // still a possible mark
    const int matched = markMatched_ == 3 ? 0 : markMatched_;
    markMatched_ = -1;
    // Only part of a mark: those bytes were data.
    if (matched > 0 && !parse(kByteOrderMark, kByteOrderMark + matched)) return false;
  }
  return parse(p, end);
}

bool GenotypeTextParser::parse(const char* p, const char* end) {
  // Positions are offsets from p, so that no pointer is formed beyond the piece.
  const size_t size = static_cast<size_t>(end - p);
  const float* const table = valueTable();
  const ByteTables& bt = byteTables();
  size_t start = 0;  // first byte of the current field
  size_t retry = 0;  // where to try a plain run next
  // Kept in registers in the hot loop; field_ is brought up to date around other calls.
  int64_t field = field_;
  float* const values = values_;
  const int64_t nvalues = valueCount_;
  for (size_t at = 0; at < size;) {
    // Runs of plain values, the bulk of a file, whole within this piece. Not after an empty
    // field: the next word decides whether it was a trailing blank.
    if (field >= 5 && field - 5 < nvalues && start >= retry && emptyRun_ == 0 &&
        (start != 0 || partialValue_.empty())) {
      int64_t taken = 0;
      const int64_t k = field - 5;
      const size_t used = static_cast<size_t>(plainRun(p + start, end, nvalues - k, values + k, &taken));
      // Where runs are short (values in exponent form, say), the per-field path goes on for a
      // while before the next try.
      if (used < 64) retry = start + used + 256;
      if (used > 0) {
        // Every break before start has been seen, so start only moves on.
        field += taken;
        start += used;
        at = start;
        continue;
      }
    }
    // Sixty-four bytes at a time. Hot loop: one turn per field, none per byte.
    for (uint64_t breaks = fieldBreaks(p + at, size - at); breaks != 0; breaks &= breaks - 1) {
      const size_t q = at + static_cast<unsigned>(__builtin_ctzll(breaks));  // the field's end
      const char* const text = p + start;
      // Only the first field of a piece can have bytes from the piece before.
      if (field >= 5 && p[q] == ' ' && (start != 0 || partialValue_.empty()) && size - start >= 5 &&
          emptyRun_ == 0 && q - start - 1 < 5) {
        // A word of one to five bytes whole within this piece, with its first five bytes
        // readable. Words of one and of five bytes alternate at random: the plain fixed form
        // is checked and read without branching on the length, bytes past the word masked to
        // zero (no digit, no class).
        const size_t n = q - start;
        uint32_t word;
        memcpy(&word, text + 1, sizeof word);
        word &= static_cast<uint32_t>((uint64_t{1} << (8 * (n - 1))) - 1);
        const uint32_t kinds = bt.kind[word & 0xFF] | bt.kind[(word >> 8) & 0xFF] << 8 |
                               bt.kind[(word >> 16) & 0xFF] << 16 | static_cast<uint32_t>(bt.kind[word >> 24]) << 24;
        if ((text[0] | 1) == '1' && (kShortWordNeeds[n] & ~kinds) == 0) {
          const int64_t k = field - 5;
          if (k < nvalues) {
            values[k] = table[(text[0] == '1' ? 1000 : 0) + bt.hundreds[(word >> 8) & 0xFF] +
                              bt.tens[(word >> 16) & 0xFF] + bt.ones[word >> 24]];
          }
          ++field;
          start = q + 1;
          continue;
        }
      }
      field_ = field;
      if (!endField(text, p + q)) return false;
      field = field_;
      start = q + 1;
    }
    at += 64;
  }
  field_ = field;
  // The field goes on in the next piece.
  if (start < size) {
    if (field_ < 5)
      markerTexts_[field_]->append(p + start, size - start);
    else
      partialValue_.append(p + start, size - start);
  }
  return true;
}

bool GenotypeTextParser::endField(const char* start, const char* q) {
  const size_t n = static_cast<size_t>(q - start);
  if (*q == '\n') return endLine(start, n);
  if (field_ < 5) {
    markerTexts_[field_]->append(start, n);
    ++field_;
    if (field_ < 5) markerTexts_[field_]->clear();
    return true;
  }
  bool ok;
  if (partialValue_.empty()) {
    ok = endValue(start, n);
  } else {
    partialValue_.append(start, n);
    ok = endValue(partialValue_.data(), partialValue_.size());
    partialValue_.clear();
  }
  ++field_;
  return ok;
}

bool GenotypeTextParser::endValue(const char* text, size_t n) {
  // An empty field is a trailing blank when only blanks follow it on its line.
  if (n == 0) {
    ++emptyRun_;
    return true;
  }
  if (emptyRun_ > 0) return refuseWord(field_ - emptyRun_, "", 0);
  float v;
  if (!readGenotypeWord(text, n, &v)) return refuseWord(field_, text, n);
  const int64_t k = field_ - 5;
  if (k < valueCount_) values_[k] = v;
  return true;
}

bool GenotypeTextParser::endLine(const char* text, size_t n) {
  if (field_ < 5) {
    markerTexts_[field_]->append(text, n);
    // An empty line (also the carriage return of a CRLF empty line) is no marker.
    const std::string& first = *markerTexts_[0];
    if (field_ == 0 && (first.empty() || (first.size() == 1 && first[0] == '\r'))) {
      ++lineNumber_;
      markerTexts_[0]->clear();
      return true;
    }
  }
  int64_t values = 0;
  if (field_ >= 5) {
    if (!partialValue_.empty()) {
      partialValue_.append(text, n);
      text = partialValue_.data();
      n = partialValue_.size();
    }
    if (n > 0 && text[n - 1] == '\r') --n;  // a CRLF line end
    if (n == 0) {
      // One or two blanks at the end of the line are no values.
      const int64_t trailing = emptyRun_ + 1;
      if (trailing > 2) return refuseWord(field_ - emptyRun_, "", 0);
      values = field_ - 4 - trailing;
    } else {
      if (!endValue(text, n)) return false;
      values = field_ - 4;
    }
    partialValue_.clear();
    emptyRun_ = 0;
  }
  if (values != valueCount_)
    return fail(std::to_string(values) + " genotype values, expected " + std::to_string(valueCount_));
  onMarker_(markerContext_);
  ++lineNumber_;
  field_ = 0;
  markerTexts_[0]->clear();
  return true;
}

bool GenotypeTextParser::finish() {
  if (!error_.empty()) return false;
  if (markMatched_ > 0) {
    const int matched = markMatched_;
    markMatched_ = -1;
    if (!parse(kByteOrderMark, kByteOrderMark + matched)) return false;
  }
  if (field_ == 0 && markerTexts_[0]->empty()) return true;
  return endLine("", 0);
}

size_t LineCounter::take(const char* data, size_t n) {
  const char* lf = static_cast<const char*>(memchr(data, '\n', n));
  const size_t part = lf ? static_cast<size_t>(lf - data) : n;
  for (size_t i = 0; length_ + i < sizeof first_ && i < part; ++i) first_[length_ + i] = data[i];
  length_ += part;
  if (!lf) return 0;
  size_t length = length_;
  const char* first = first_;
  // The parser skips a byte-order mark at the very start of the file.
  if (atFileStart_ && lines_ == 0 && length >= 3 && memcmp(first_, kByteOrderMark, 3) == 0) {
    length -= 3;
    first += 3;
  }
  ++lines_;
  if (!(length == 0 || (length == 1 && first[0] == '\r'))) ++markers_;
  length_ = 0;
  return part + 1;
}

