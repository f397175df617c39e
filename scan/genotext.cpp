#include "scan/genotext.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fail.h"
#include "app/files.h"
#include "app/globals.h"
#include "app/hotpath.h"
#include "genfile/inflate.h"
#include "genfile/readahead.h"
#include "scan/readahead.h"
#include "scan/scan.h"
#include "scan/zerocut.h"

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
  if (n > 0 && text[n - 1] == '\r') --n;  // the line end of a CRLF line's last value
  size_t i = 0;
  const bool negative = n > 0 && text[0] == '-';
  if (n > 0 && (text[0] == '-' || text[0] == '+')) ++i;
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
  if (i < n && text[i] == '.') {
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
  if (negative) put('-');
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

float genotypeValue(const char* text, size_t n, char firstOfLast) {
  if (n == 0) return firstOfLast == '1' ? 1.0f : 0.0f;
  // Exponent form is rare: look for its mark only after the first character.
  for (size_t i = 1; i < n; ++i) {
    if ((text[i] | 0x20) == 'e') {
      char fixed[5];
      const int length = exponentFixedForm(text, n, fixed);
      if (length > 0) return ctextToFloat(fixed, length - 1);
      break;
    }
  }
  return ctextToFloat(text, n > 5 ? 4 : static_cast<int>(n) - 1);
}

GenotypeTextParser::GenotypeTextParser(std::string* const (&fields)[5], float* values,
                                       int nvalues, MarkerFn marker, void* context)
    : values_(values), valueCount_(nvalues), onMarker_(marker), markerContext_(context) {
  for (int i = 0; i < 5; ++i) markerTexts_[i] = fields[i];
  markerTexts_[0]->clear();
}

bool GenotypeTextParser::fail(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  error_ = "line " + std::to_string(lineNumber_) + ": " + text;
  return false;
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

// Whether marks has a bit from position from (which may lie before the block) up to but not
// including position end.
inline bool hasMark(uint64_t marks, ptrdiff_t from, unsigned end) {
  const uint64_t after = from <= 0 ? ~uint64_t{0} : from >= 64 ? 0 : ~((uint64_t{1} << from) - 1);
  return (marks & ((uint64_t{1} << end) - 1) & after) != 0;
}

// A byte's digit times 100, 10 and 1 for the value table's index; 0 for a byte that is no
// digit. Lookups rather than compares, so that no branch depends on the text.
struct DigitWeights {
  uint16_t hundreds[256], tens[256], ones[256];
  DigitWeights() {
    for (int c = 0; c < 256; ++c) {
      const int d = c >= '0' && c <= '9' ? c - '0' : 0;
      hundreds[c] = static_cast<uint16_t>(100 * d);
      tens[c] = static_cast<uint16_t>(10 * d);
      ones[c] = static_cast<uint16_t>(d);
    }
  }
};

const DigitWeights& digitWeights() {
  static const DigitWeights weights;
  return weights;
}

#if defined(PLUVANT_HAVE_SSE2)
// Plain runs: long stretches of value fields that each end in a blank and hold no byte above
// '9' (such as an exponent mark), no line feed and no empty field. Such a field's value depends
// only on its first character and the digits among its third to fifth, and any byte of it that
// is no digit lies below '0'. So every position of 64 bytes is converted at once, sixteen at a
// time, as if a field started there, and the field starts then pick their results.

// Bytes a step reads from its first position on: four blocks of sixteen and the four bytes
// after each position that a field starting there can show.
constexpr ptrdiff_t kStepReach = 68;

// The ends (blanks) of the plain fields in the 64 bytes from text, a field start: those before
// the first line feed, byte above '9' or empty field.
PLUVANT_INLINE uint64_t plainEnds(const char* text) {
  const __m128i blank = _mm_set1_epi8(' '), lineFeed = _mm_set1_epi8('\n'), colon = _mm_set1_epi8(':');
  uint64_t blanks = 0, odd = 0;
  for (int j = 0; j < 4; ++j) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * j));
    const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(bytes, colon), bytes);  // ':' and above
    const unsigned b = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank)));
    const unsigned o =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(high, _mm_cmpeq_epi8(bytes, lineFeed))));
    blanks |= static_cast<uint64_t>(b) << (16 * j);
    odd |= static_cast<uint64_t>(o) << (16 * j);
  }
  // A blank that ends an empty field: at the start, or right after another blank.
  const uint64_t stop = odd | (blanks & ((blanks << 1) | 1));
  return stop == 0 ? blanks : blanks & ((uint64_t{1} << __builtin_ctzll(stop)) - 1);
}

// Per position of the 64 bytes from text, up to the block of the last end, the pair table's
// index of a field starting there: the thousandths times 256 plus 100 for a first character
// "1" plus tenths times 10 plus hundredths (at most 199). A digit counts only with no blank
// between it and the start; any other byte of a plain field gives 0 by saturated subtraction.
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

// The values of a plain run from text, the start of a value field, up to the step whose fields
// would not fit in room values or which has none, and no nearer than kStepReach to end. Writes
// them to out and returns the bytes used (the last blank included), 0 when not one field
// is plain; count is set to the values written and lastStart to the last one's first character.
PLUVANT_INLINE ptrdiff_t plainRunWith(const char* text, const char* end, int64_t room, float* out,
                                      int64_t* count, char* lastStart, const float* pairs) {
  alignas(16) uint16_t index[64];
  const char* at = text;
  int64_t written = 0;
  while (end - at >= kStepReach) {
    const uint64_t ends = plainEnds(at);
    if (ends == 0) break;
    const int n = bitCount(ends);
    const int64_t left = room - written;
    if (n > left) break;
    plainDigits(at, ends, index);
    index[63] = 0;  // what the picks past the last field read: no field starts there
    const uint64_t starts = startsOf(ends);
    if (left >= 32)
      pickValues(starts, n, index, pairs, out + written);
    else
      pickValuesExactly(starts, index, pairs, out + written);
    written += n;
    *lastStart = at[63 - __builtin_clzll(starts)];
    at += 64 - __builtin_clzll(ends);
  }
  if (at == text) return 0;
  *count = written;
  return at - text;
}

// Not inlined: the per-field loop of the caller keeps its registers.
__attribute__((noinline)) ptrdiff_t plainRunSse2(const char* text, const char* end, int64_t room,
                                                 float* out, int64_t* count, char* lastStart,
                                                 const float* pairs) {
  return plainRunWith(text, end, room, out, count, lastStart, pairs);
}

#if defined(PLUVANT_HAVE_VEX)
// The same in VEX encoding for processors with AVX and BMI: three-operand forms and
// one-instruction lowest-bit clears take fewer instructions for the same operations, so the
// same results.
#define PLUVANT_VEX_RUNS 1
__attribute__((target("avx,bmi"))) ptrdiff_t plainRunVex(const char* text, const char* end,
                                                         int64_t room, float* out, int64_t* count,
                                                         char* lastStart, const float* pairs) {
  return plainRunWith(text, end, room, out, count, lastStart, pairs);
}
#endif

#endif  // PLUVANT_HAVE_SSE2

bool vexRunsAllowed = true;

#if defined(PLUVANT_HAVE_SSE2)
inline ptrdiff_t plainRun(const char* text, const char* end, int64_t room, float* out, int64_t* count,
                          char* lastStart) {
  const float* const pairs = pairTable();
#if defined(PLUVANT_VEX_RUNS)
  static const bool vex = __builtin_cpu_supports("avx") && __builtin_cpu_supports("bmi");
  if (vex && vexRunsAllowed) return plainRunVex(text, end, room, out, count, lastStart, pairs);
#endif
  return plainRunSse2(text, end, room, out, count, lastStart, pairs);
}
#else
// No plain runs without SSE2: every field takes the per-field path, with the same values.
inline ptrdiff_t plainRun(const char*, const char*, int64_t, float*, int64_t*, char*) { return 0; }
#endif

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
#if defined(PLUVANT_HAVE_SSE2)
  const __m128i blank = _mm_set1_epi8(' '), lineFeed = _mm_set1_epi8('\n');
  const __m128i lower = _mm_set1_epi8(0x20), letterE = _mm_set1_epi8('e');
#endif
  const float* const table = valueTable();
  const DigitWeights& w = digitWeights();
  const char* start = p;   // first byte of the current field within this piece
  const char* lastE = p;   // the last "e" or "E" of the blocks before the current one
  ptrdiff_t retry = 0;     // offset from p at which to try a plain run next
  // Kept in registers in the hot loop; field_ is brought up to date around other calls.
  int64_t field = field_;
  char lastValueStart = lastValueStart_;
  float* const values = values_;
  const int64_t nvalues = valueCount_;
  for (const char* base = p; base < end;) {
    // Runs of plain values, the bulk of a file, whole within this piece.
    if (field >= 5 && field - 5 < nvalues && start - p >= retry &&
        (start != p || partialValue_.empty())) {
      int64_t taken = 0;
      const int64_t k = field - 5;
      const ptrdiff_t used = plainRun(start, end, nvalues - k, values + k, &taken, &lastValueStart);
      // Where runs are short (values in exponent form, say), the per-field path goes on for a
      // while before the next try.
      if (used < 64) retry = start - p + used + 256;
      if (used > 0) {
        // Every break before start has been seen, so start only moves on.
        field += taken;
        start += used;
        base = start;
        continue;
      }
    }
    // Sixty-four bytes at a time: the field ends (blanks and line feeds) and exponent marks.
    alignas(16) char tail[64];
    const char* block = base;
    uint64_t valid = ~uint64_t{0};
    const size_t left = static_cast<size_t>(end - base);
    if (left < 64) {
      memset(tail, 0, sizeof tail);
      memcpy(tail, base, left);
      block = tail;
      valid = (uint64_t{1} << left) - 1;
    }
    uint64_t breaks = 0, marks = 0;
#if defined(PLUVANT_HAVE_SSE2)
    for (int j = 0; j < 4; ++j) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * j));
      const unsigned b = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank)) |
                                               _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
      const unsigned e =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, lower), letterE)));
      breaks |= static_cast<uint64_t>(b) << (16 * j);
      marks |= static_cast<uint64_t>(e) << (16 * j);
    }
#else
    for (unsigned j = 0; j < 64; ++j) {
      const char c = block[j];
      breaks |= static_cast<uint64_t>(c == ' ' || c == '\n') << j;
      marks |= static_cast<uint64_t>((c | 0x20) == 'e') << j;
    }
#endif
    breaks &= valid;
    marks &= valid;
    // Hot loop: one turn per field, none per byte.
    while (breaks != 0) {
      const unsigned i = static_cast<unsigned>(__builtin_ctzll(breaks));
      breaks &= breaks - 1;
      const char* q = base + i;
      // Only the first field of a piece can have bytes from the piece before.
      if (field >= 5 && *q == ' ' && (start != p || partialValue_.empty()) && start + 5 <= end) {
        // A value whole within this piece, with its first five bytes readable.
        const size_t n = static_cast<size_t>(q - start);
        float v;
        if (lastE > start || (marks != 0 && hasMark(marks, start + 1 - base, i))) {
          v = genotypeValue(start, n, lastValueStart);
          lastValueStart = start[0];
        } else {
          const char first = n > 0 ? start[0] : lastValueStart;
          lastValueStart = first;
          // Texts of one and of five bytes alternate at random: the digits are taken without
          // branching on the length, bytes past the text masked to zero (no digit).
          uint32_t word;
          memcpy(&word, start + 1, sizeof word);
          const size_t inText = n < 1 ? 0 : n > 5 ? 4 : n - 1;  // bytes of word within the text
          word &= static_cast<uint32_t>((uint64_t{1} << (8 * inText)) - 1);
          v = table[(first == '1' ? 1000 : 0) + w.hundreds[(word >> 8) & 0xFF] +
                    w.tens[(word >> 16) & 0xFF] + w.ones[word >> 24]];
        }
        const int64_t k = field - 5;
        if (k < nvalues) values[k] = v;
        ++field;
      } else {
        field_ = field;
        lastValueStart_ = lastValueStart;
        if (!endField(start, q)) return false;
        field = field_;
        lastValueStart = lastValueStart_;
      }
      start = q + 1;
    }
    if (marks != 0) lastE = base + 63 - __builtin_clzll(marks);
    base += 64;
  }
  field_ = field;
  lastValueStart_ = lastValueStart;
  // The field goes on in the next piece.
  if (start < end) {
    if (field_ < 5)
      markerTexts_[field_]->append(start, static_cast<size_t>(end - start));
    else
      partialValue_.append(start, static_cast<size_t>(end - start));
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
  if (partialValue_.empty()) {
    endValue(start, n);
  } else {
    partialValue_.append(start, n);
    endValue(partialValue_.data(), partialValue_.size());
    partialValue_.clear();
  }
  ++field_;
  return true;
}

void GenotypeTextParser::endValue(const char* text, size_t n) {
  const int64_t k = field_ - 5;
  if (k < valueCount_) values_[k] = genotypeValue(text, n, lastValueStart_);
  if (n > 0) lastValueStart_ = text[0];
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
  int64_t values = field_ >= 5 ? field_ - 4 : 0;
  if (field_ >= 5) {
    if (!partialValue_.empty()) {
      partialValue_.append(text, n);
      text = partialValue_.data();
      n = partialValue_.size();
    }
    // An empty (or lone carriage return) last value field is the tolerated trailing
    // blank, not a value.
    if (n == 0 || (n == 1 && text[0] == '\r')) {
      --values;
      if (n == 1) lastValueStart_ = '\r';
    } else {
      endValue(text, n);
    }
    partialValue_.clear();
  }
  if (values != valueCount_)
    return fail("%lld genotype values, expected %d", static_cast<long long>(values), valueCount_);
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

namespace {

void runMarkerStatistics(void*) { markerStatistics(); }

[[noreturn]] void refuse(const QByteArray& name, const GenotypeTextParser& parser) {
  failf("Error in genotype file %s, %s\n", name.constData(), parser.error().c_str());
}

}  // namespace

void failReadingGenotypes() { failf("Error reading genotype file %s\n", Genoname.toLocal8Bit().constData()); }

void genotypeTextPass(char* buffer, bool gzip) {
  const QByteArray name = Genoname.toLocal8Bit();
  std::string* const fields[5] = {&chrom, &rsnumber, &rsposition, &alleleA, &alleleB};
  GenotypeTextParser parser(fields, gdata, genolength, runMarkerStatistics, nullptr);

  if (gzip) {
    genfile::GzipReader gz;
    if (!gz.open(name.constData())) failToOpen("genotype", Genoname, errno ? errno : EIO);
    // Pieces as gzgets gave them once, for the zero bytes: at most length - 1 bytes.
    const int64_t length = buffersize > INT_MAX ? INT_MAX : buffersize;
    ZeroCut cut(static_cast<size_t>(length - 1));
    const auto feed = [&parser](const char* data, size_t n) { return parser.feed(data, n); };
    // zlib inflated 2 MB at a time (or to the end of a member) and dropped a window in which
    // it met damage, but kept what came before an early end. The next window is inflated in
    // the helper thread while this one is parsed.
    genfile::GzipReadAhead ahead(&gz, 2 << 20);
    for (;;) {
      const genfile::GzipReadAhead::Window w = ahead.next();
      if (w.failed && !w.truncated) failReadingGenotypes();
      if (w.n > 0 && !cut.apply(w.bytes, w.n, feed)) refuse(name, parser);
      if (w.failed) failReadingGenotypes();
      if (w.n == 0) break;
    }
  } else {
    const int fd = open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) failToOpen("genotype", Genoname, errno);
    {
      // Reads go on in the background while the pieces before them are parsed.
      ReadAhead reader(fd, buffer, static_cast<size_t>(buffersize));
      const char* data = nullptr;
      size_t n = 0;
      while (reader.next(&data, &n)) {
        if (!parser.feed(data, n)) refuse(name, parser);
      }
      if (reader.error() != 0) failReadingGenotypes();
    }
    close(fd);
  }
  if (!parser.finish()) refuse(name, parser);
}
