// Genotype text files (plain or gzip): one marker per line, fields separated by single blanks:
// chromosome, identifier, position, allele A, allele B, then P(AA) P(AB) P(BB) per individual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Value of a genotype probability text whose last character is at position o (-1 when
// empty). Fixed format: first character "1" gives 1, the second is skipped, the third to
// fifth add tenths, hundredths and thousandths, each sum rounded to single precision.
float ctextToFloat(const char* text, int o);

// The first characters (at most five, all that ctextToFloat reads) of the fixed form of a
// number written in exponent form, such as "0.00001" for "1e-05". Returns how many were
// written, or 0 when the n bytes of text are no number in exponent form: digits with at most
// one point ("." or ","), "e" or "E", optional sign and digits. Exact: the digits are moved,
// not computed.
int exponentFixedForm(const char* text, size_t n, char fixed[5]);

// Reads one genotype value word of n bytes into *value. A word is a plain decimal number whose
// integer part is 0 or 1: "0" or "1", optionally followed by a point ("." or ",") and digits;
// a point and digits (".5", read as "0.5"); or a number in exponent form whose fixed form is
// one of these. The fixed forms read as ctextToFloat reads them, the exponent form by its
// fixed form. False, *value untouched, for any other word (the empty one included).
bool readGenotypeWord(const char* text, size_t n, float* value);

// Byte parser for genotype text. Input arrives in pieces of any size; the state carries over,
// so the result never depends on where the pieces end. A UTF-8 byte-order mark at the very
// start is skipped. Marker texts are kept whole at any length; once they have grown to the
// file's longest, nothing is allocated while parsing. Every value field must hold a word that
// readGenotypeWord takes; one or two blanks at the end of a line (empty last fields) are no
// values.
class GenotypeTextParser {
 public:
  using MarkerFn = void (*)(void* context);

  // fields: the five marker texts (chromosome, identifier, position, allele A, allele B);
  // values: nvalues floats that each line must fill exactly; marker runs once per complete
  // line with the texts and values in place.
  GenotypeTextParser(std::string* const (&fields)[5], float* values, int nvalues,
                     MarkerFn marker, void* context);

  // Starts with line number `line` of a file whose start has been read before: no byte-order
  // mark is looked for. Before the first feed.
  void startAtLine(int64_t line) {
    lineNumber_ = line;
    markMatched_ = -1;
  }

  // Parses n bytes. False when a line is refused; error() says why and no later line is read.
  bool feed(const char* data, size_t n);
  // End of data: a last line without a line feed is still a marker.
  bool finish();

  const std::string& error() const { return error_; }
  int64_t line() const { return lineNumber_; }  // 1-based number of the line being read

 private:
  bool parse(const char* p, const char* end);
  bool endField(const char* start, const char* q);
  bool endValue(const char* text, size_t n);
  bool endLine(const char* text, size_t n);
  bool refuseWord(int64_t field, const char* text, size_t n);
  bool fail(const std::string& reason);

  std::string* markerTexts_[5];  // chromosome, identifier, position, allele A, allele B
  float* values_;                // the line's genotype values, in file order
  int valueCount_;               // values each line must hold
  MarkerFn onMarker_;
  void* markerContext_;

  int64_t field_ = 0;            // index of the current field within its line
  std::string partialValue_;     // the current value's bytes from earlier pieces
  int64_t emptyRun_ = 0;         // empty value fields just before the current field
  int markMatched_ = 0;          // bytes of a byte-order mark matched at the start; -1 once decided
  int64_t lineNumber_ = 1;       // 1-based number of the line being read
  std::string error_;
};

// Runs of plain values are parsed by VEX-encoded code where the processor has AVX and BMI,
// else by SSE2 code, with the same results; false keeps them to SSE2 (so tests reach both).
// Without SSE2 every field takes the per-field path, and this changes nothing.
void allowVexGenotypeRuns(bool allow);

// Cuts genotype text into jobs of whole lines as the parser reads them: counts lines and the
// markers among them (a line that is empty, or holds a carriage return alone, is none; the
// file's first line is looked at past a byte-order mark).
class LineCounter {
 public:
  // atFileStart false: the text starts with a later line of the file, where a byte-order mark
  // is data.
  explicit LineCounter(bool atFileStart = true) : atFileStart_(atFileStart) {}

  // Takes n bytes; returns how many of them end the current line (its line feed included),
  // 0 when the line goes on past them. Adds the line to the counts when it ends.
  size_t take(const char* data, size_t n);
  int64_t lines() const { return lines_; }
  int64_t markers() const { return markers_; }

 private:
  bool atFileStart_;
  int64_t lines_ = 0;
  int64_t markers_ = 0;
  size_t length_ = 0;     // bytes of the current line so far
  char first_[4] = {};    // its first bytes
};
