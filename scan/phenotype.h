// The phenotype file. It has no header; each non-empty line is one trait: its name, then one
// value per individual, separated by white space.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>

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
// `individuals` values. False with a message in error (no file name) otherwise: the first
// trait's problem in file order. With threads, that many worker threads parse the lines as
// they are read, with the same results.
bool readPhenotypes(FILE* f, int traits, int individuals, const QByteArray& missing,
                    double missingValue, char** names, double** values, std::string* error,
                    int threads = 0);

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
