// Phenotype file and first-line helpers of the scan driver. A phenotype file has no header;
// each non-empty line is one trait: its name, then one value per individual, separated by
// white space.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>

// Fields of a line split at every occurrence of delim, empty parts kept, and how many of the
// last parts (at most 2) are empty.
struct FieldCount {
  int parts = 0;
  int emptyAtEnd = 0;
};
FieldCount countFields(const QString& line, const QString& delim);

// Reads lines of any length, without the line feed and a carriage return before it, and
// without a UTF-8 byte-order mark at the start of the first line.
class LineReader {
 public:
  explicit LineReader(FILE* f) : f_(f) {}
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False at the end of the file or on a read error (see failed()).
  bool next();
  const char* text() const { return buf_; }
  size_t size() const { return size_; }
  int64_t number() const { return number_; }  // 1-based number of the last line read
  bool failed() const { return ferror(f_) != 0; }

 private:
  FILE* f_;
  char* buf_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
  int64_t number_ = 0;
};

// Traits (non-empty lines) and individuals (fields of the first trait line split at delim,
// minus the name). False on a read error.
struct PhenotypeCount {
  int traits = 0;
  int individuals = 0;
  int64_t firstLine = 0;  // number of the first trait line; 0 when there is none
};
bool countPhenotypes(FILE* f, const QString& delim, PhenotypeCount* count);

// Reads the traits' names and values. names[j] is a malloc'd block of at least 100 bytes and
// is enlarged for a longer name; values[j] holds `individuals` doubles. A value word equal to
// missing becomes missingValue (an empty missing word marks nothing); any other word must be a
// finite number as a whole (strtod, in the process locale): NaN and infinity are refused. Every trait line must hold exactly
// `individuals` values. False with a message in error (no file name) otherwise.
bool readPhenotypes(FILE* f, int traits, int individuals, const QByteArray& missing,
                    double missingValue, char** names, double** values, std::string* error);

// How the genotype side of the count check was found.
struct GenotypeCount {
  bool bgen = false;
  int samples = 0;     // BGEN: samples of the first variant
  int fields = 0;      // text: fields of the first line split at the delimiter
  int emptyAtEnd = 0;  // text: empty last fields (trailing delimiters), at most 2
};

// The line that follows "Phenotype and genotype files contain different number of
// individuals": both counts and how each was found. No line end.
std::string individualCountsExplained(const PhenotypeCount& pheno, const GenotypeCount& geno,
                                      const QString& delim);
