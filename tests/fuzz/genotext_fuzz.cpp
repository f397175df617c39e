// The genotype text parser, fed the same bytes whole and in pieces of random sizes: the
// outcome (markers, values, error and line) must not depend on where the pieces end, nor on
// the encoding of the vector steps, nor on the text being cut into jobs of whole lines, each
// parsed from its first line as the marker pass does (whose line counts must be the parser's),
// by lines or by byte ranges of a file. Each piece lies in a block of its own size, so that a
// read past its end shows. The value words on their own as well, against a model of their grammar.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scan/genotext.h"
#include "scan/textranges.h"

namespace {

struct Run {
  std::string fields[5];
  std::vector<float> values;
  std::string seen;  // every marker's texts and values, in order
  int64_t markers = 0;

  explicit Run(int nvalues) : values(static_cast<size_t>(nvalues)) {}

  static void marker(void* context) {
    Run* run = static_cast<Run*>(context);
    ++run->markers;
    for (const std::string& field : run->fields) {
      run->seen += field;
      run->seen.push_back('\0');
    }
    run->seen.append(reinterpret_cast<const char*>(run->values.data()),
                     run->values.size() * sizeof(float));
  }
};

struct Outcome {
  std::string seen, error;
  int64_t line;
  bool ok;
};

// Pieces of random sizes from 1 to maxPiece bytes (no pieces: the whole text at once).
Outcome parse(const std::string& text, int nvalues, FuzzedDataProvider* pieces, size_t maxPiece) {
  Run run(nvalues);
  std::string* const fields[5] = {&run.fields[0], &run.fields[1], &run.fields[2], &run.fields[3],
                                  &run.fields[4]};
  GenotypeTextParser parser(fields, run.values.data(), nvalues, &Run::marker, &run);
  bool ok = true;
  size_t at = 0;
  while (ok && at < text.size()) {
    size_t n = text.size() - at;
    if (pieces != nullptr) n = pieces->ConsumeIntegralInRange<size_t>(1, std::min(n, maxPiece));
    const std::unique_ptr<char[]> piece(new char[n]);
    memcpy(piece.get(), text.data() + at, n);
    ok = parser.feed(piece.get(), n);
    at += n;
  }
  if (ok) ok = parser.finish();
  return {run.seen, parser.error(), parser.line(), ok};
}

// The text in jobs of linesPerJob whole lines (the last perhaps without its line feed), each
// parsed by a parser of its own started at the job's first line; the markers before a job
// must be as many as the line counter counted.
Outcome parseInJobs(const std::string& text, int nvalues, int linesPerJob) {
  Run run(nvalues);
  std::string* const fields[5] = {&run.fields[0], &run.fields[1], &run.fields[2], &run.fields[3],
                                  &run.fields[4]};
  LineCounter counter;
  Outcome o{"", "", 1, true};
  size_t start = 0;  // the job's first byte
  int64_t firstLine = 1, firstMarker = 0;
  const auto job = [&](size_t end, bool last) {
    if (run.markers != firstMarker) abort();
    GenotypeTextParser parser(fields, run.values.data(), nvalues, &Run::marker, &run);
    if (firstLine > 1) parser.startAtLine(firstLine);
    o.ok = parser.feed(text.data() + start, end - start) && (!last || parser.finish());
    o.error = parser.error();
    o.line = parser.line();
  };
  size_t at = 0;
  while (o.ok && at < text.size()) {
    const size_t used = counter.take(text.data() + at, text.size() - at);
    if (used == 0) break;
    at += used;
    if (counter.lines() - firstLine + 1 == linesPerJob) {
      job(at, false);
      start = at;
      firstLine = counter.lines() + 1;
      firstMarker = counter.markers();
    }
  }
  if (o.ok && (start < text.size() || start == 0)) job(text.size(), true);
  o.seen = run.seen;
  return o;
}

// The text as a file cut into byte ranges of rangeBytes, as the marker pass cuts a plain file:
// each job reads the lines that start in its range, counts them, and is parsed from the line
// after those the jobs before it counted, whose markers must be as many as they counted.
Outcome parseInRanges(const std::string& text, int nvalues, int64_t rangeBytes) {
  Outcome o{"", "", 1, true};
  if (text.empty()) return o;  // the pass reads such a file in one piece
  const int fd = memfd_create("genotext", 0);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
  Run run(nvalues);
  std::string* const fields[5] = {&run.fields[0], &run.fields[1], &run.fields[2], &run.fields[3],
                                  &run.fields[4]};
  const int64_t size = static_cast<int64_t>(text.size());
  int64_t lines = 0, markers = 0;
  static LargeBytes bytes;  // kept: its megabytes are faulted in once
  for (int64_t begin = 0; o.ok && begin < size; begin += rangeBytes) {
    const RangeLines r = readRangeLines(fd, begin, std::min(size, begin + rangeBytes), &bytes);
    if (r.error != 0) abort();
    const size_t n = bytes.size() - r.offset;
    const std::unique_ptr<char[]> own(new char[n]);  // of its own size: a read past it shows
    memcpy(own.get(), bytes.data() + r.offset, n);
    LineCounter counter(begin == 0);
    for (size_t at = 0; at < n;) {
      const size_t used = counter.take(own.get() + at, n - at);
      if (used == 0) break;
      at += used;
    }
    // (A last line without a line feed is a marker the counts leave out; no line comes after it.)
    if (n > 0 && run.markers != markers) abort();
    GenotypeTextParser parser(fields, run.values.data(), nvalues, &Run::marker, &run);
    if (lines > 0) parser.startAtLine(lines + 1);
    o.ok = parser.feed(own.get(), n) && (!r.atEnd || parser.finish());
    o.error = parser.error();
    o.line = parser.line();
    lines += counter.lines();
    markers += counter.markers();
  }
  close(fd);
  o.seen = run.seen;
  return o;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The grammar of a value word on its own: digits with an optional point and digits, or a
// point and digits, then an optional exponent; no sign. Sets exponent when there is one and
// wholeDigits to the digits before the point.
bool wordShape(const std::string& w, bool* exponent, std::string* wholeDigits) {
  size_t i = 0;
  while (i < w.size() && digit(w[i])) ++i;
  *wholeDigits = w.substr(0, i);
  size_t fraction = 0;
  if (i < w.size() && (w[i] == '.' || w[i] == ',')) {
    for (++i; i < w.size() && digit(w[i]); ++i) ++fraction;
  }
  if (wholeDigits->empty() && fraction == 0) return false;
  *exponent = i < w.size();
  if (!*exponent) return true;
  if (w[i] != 'e' && w[i] != 'E') return false;
  ++i;
  if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++i;
  if (i == w.size()) return false;
  for (; i < w.size(); ++i) {
    if (!digit(w[i])) return false;
  }
  return true;
}

// Checks one word against the model: the same words taken, plain fixed forms read as
// ctextToFloat reads them, exponent forms near the value they denote.
void checkWord(const std::string& w) {
  float v = -1;
  const bool taken = readGenotypeWord(w.data(), w.size(), &v);
  bool exponent = false;
  std::string whole;
  const bool shaped = wordShape(w, &exponent, &whole);
  if (taken && (!shaped || !(v >= 0 && v < 2))) abort();
  if (!shaped) return;
  if (!exponent) {
    if (taken != (whole.empty() || whole == "0" || whole == "1")) abort();
    if (taken && !whole.empty()) {
      char ctext[16] = {};
      memcpy(ctext, w.data(), std::min<size_t>(w.size(), 5));
      if (v != ctextToFloat(ctext, w.size() > 5 ? 4 : static_cast<int>(w.size()) - 1)) abort();
    }
    return;
  }
  // The number itself decides, away from the rounding of the border at 2.
  std::string point = w;
  std::replace(point.begin(), point.end(), ',', '.');
  const double value = strtod(point.c_str(), nullptr);
  if (std::fabs(value - 2) < 1e-6) return;
  if (taken != (value < 2)) abort();
  if (taken && std::fabs(v - value) > 0.0011) abort();  // read to three decimals
}

// Genotype lines of the given number of values from words that are mostly probabilities: one
// byte per word or line end. A line ends after its values, or early on a rare byte.
std::string wordText(const std::string& raw, int nvalues) {
  static const char* const kTaken[] = {"0",   "1",     "0.5",    "0.25",  "0.123", "1.000",  "0.999", "0",
                                       "1",   "0.001", ".5",     ",25",   "0,5",   "1e-05",  "9.99e-01",
                                       "0.",  "1,",    "0.3333333333", "2.5E-4", "00012e-3", "1.5", "5e-1"};
  static const char* const kRefused[] = {"2", "-0.1", "NA", "s1", "10", "00.5", "1e1", "0.5x", "+1", "e"};
  std::string text;
  int inLine = -1;  // values on the current line; -1 before its marker fields
  for (const char c : raw) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (inLine < 0) {
      text += "1 rs1 1 A G";
      inLine = 0;
    }
    if (inLine == nvalues || b >= 250) {
      text.append(b % 3, ' ');  // trailing blanks
      text += b & 4 ? "\r\n" : "\n";
      inLine = -1;
      continue;
    }
    text += ' ';
    if (b < 236)
      text += kTaken[b % (sizeof kTaken / sizeof kTaken[0])];
    else if (b < 246)
      text += kRefused[b - 236];
    // else an empty field
    ++inLine;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int nvalues = input.ConsumeIntegralInRange<int>(0, 100);
  const int mode = input.ConsumeIntegralInRange<int>(0, 2);
  const std::string value = input.ConsumeRandomLengthString(24);
  // The value conversions alone: the fixed format at every end position it reads, and the
  // words.
  char ctext[16] = {};
  memcpy(ctext, value.data(), std::min<size_t>(value.size(), 10));
  for (int o = -1; o < static_cast<int>(value.size()) && o < 10; ++o) {
    if (std::isnan(ctextToFloat(ctext, o))) abort();
  }
  char fixed[5];
  const int written = exponentFixedForm(value.data(), value.size(), fixed);
  if (written < 0 || written > 5) abort();
  checkWord(value);

  std::string text = input.ConsumeRandomLengthString(size);
  if (mode == 1) {
    // Mostly digits, points and blanks, a rare line feed or odd byte: long runs of plain values
    // for the parser's vector steps, and every way a word can go wrong.
    static const char kPlain[] = "0000001111.....0123456789      ";
    for (char& c : text) {
      const unsigned char b = static_cast<unsigned char>(c);
      c = b < 2 ? '\n' : b < 6 ? "\re-E"[b - 2] : kPlain[b % (sizeof kPlain - 1)];
    }
  } else if (mode == 2) {
    text = wordText(text, nvalues);
  }
  const Outcome whole = parse(text, nvalues, nullptr, 0);
  // The runs of plain values in their SSE2 encoding too, and pieces too short for any run:
  // every field by the per-field path.
  allowVexGenotypeRuns(false);
  const Outcome split = parse(text, nvalues, &input, text.size());
  allowVexGenotypeRuns(true);
  const Outcome small = parse(text, nvalues, &input, 67);
  for (const Outcome* other : {&split, &small}) {
    if (whole.ok != other->ok || whole.seen != other->seen || whole.error != other->error ||
        whole.line != other->line) {
      abort();
    }
  }
  const Outcome jobs = parseInJobs(text, nvalues, input.ConsumeIntegralInRange<int>(1, 4));
  // At most about 64 ranges: each costs a few reads of the file.
  const int64_t range = std::max<int64_t>(input.ConsumeIntegralInRange<int64_t>(1, 300),
                                          static_cast<int64_t>(text.size() / 64));
  const Outcome ranges = parseInRanges(text, nvalues, range);
  for (const Outcome* cut : {&jobs, &ranges}) {
    if (whole.ok != cut->ok || whole.seen != cut->seen ||
        (!whole.ok && (whole.error != cut->error || whole.line != cut->line))) {
      abort();
    }
  }
  return 0;
}
