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

// One marker text field of the record: where it goes and how many bytes it may use,
// terminating zero included.
struct TextField {
  char* text;
  int size;
  const char* what;  // its name in error messages
};

// Byte parser for genotype text. Input arrives in pieces of any size; the state carries over,
// so the result never depends on where the pieces end. Nothing is allocated while parsing.
class GenotypeTextParser {
 public:
  using MarkerFn = void (*)(void* context);

  // fields: the five marker texts; values: nvalues floats that each line must fill exactly;
  // marker runs once per complete line with the record and values in place.
  GenotypeTextParser(const TextField (&fields)[5], float* values, int nvalues, MarkerFn marker,
                     void* context);

  // Parses n bytes. False when a line is refused; error() says why and no later line is read.
  bool feed(const char* data, size_t n);
  // End of data: a last line without a line feed is still a marker.
  bool finish();

  const std::string& error() const { return error_; }
  int64_t line() const { return line_; }  // 1-based number of the line being read

 private:
  bool endLine();
  bool fail(const char* format, ...);

  TextField fields_[5];
  float* values_;
  int nvalues_;
  MarkerFn marker_;
  void* context_;

  int64_t m_ = 0;  // field index within the line
  int o_ = -1;      // position of the last character of the current field
  bool longText_ = false;  // the current marker text field outgrew its record
  int64_t line_ = 1;
  char ctext_[10] = {};  // current value text; only the first characters matter
  std::string error_;
};

// The marker pass over Genoname (plain, or gzip when gzip is set), reading pieces of
// buffersize bytes into buffer, filling the current-marker record and gdata and running
// markerStatistics() per marker. Ends the process with status 1 on any read or format error.
void genotypeTextPass(char* buffer, bool gzip);
