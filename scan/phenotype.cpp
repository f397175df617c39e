#include "scan/phenotype.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/workers.h"
#include "scan/decimal.h"
#include "scan/largearrays.h"
#include "scan/lines.h"

bool countPhenotypes(FILE* f, const QString& delim, PhenotypeCount* count) {
  LineReader lines(f);
  *count = PhenotypeCount();
  while (lines.next()) {
    if (lines.size() == 0) continue;
    if (count->traits == 0) {
      count->firstLine = lines.number();
      count->individuals = countFields(lines.text(), lines.size(), delim).parts - 1;
    }
    ++count->traits;
  }
  return !lines.failed();
}

namespace {

// The bytes that end a word: white space and the zero byte. A table: the word loops test
// every byte of megabyte lines.
struct WordEnds {
  bool at[256] = {};
  WordEnds() {
    for (unsigned char c : {' ', '\t', '\r', '\v', '\f', '\0'}) at[c] = true;
  }
};
const WordEnds kWordEnds;
inline bool endsWord(char c) { return kWordEnds.at[static_cast<unsigned char>(c)]; }

// The next white-space separated word of a line, zero-terminated in place; null at the end.
char* nextWord(char*& p) {
  while (*p && endsWord(*p)) ++p;
  if (!*p) return nullptr;
  char* word = p;
  while (!endsWord(*p)) ++p;
  if (*p) *p++ = '\0';
  return word;
}

}  // namespace

namespace {

// One trait line: its name into names[j], its values into values[j]. The line is cut into
// words in place. False with a message otherwise.
bool parseTrait(char* p, int64_t number, int j, int individuals, const QByteArray& missing,
                double missingValue, char point, char** names, double** values, std::string* error) {
  const std::string where = "line " + std::to_string(number) + ": trait ";
  const char* name = nextWord(p);
  if (!name) name = "";
  const size_t length = strlen(name);
  if (length >= 100) {
    char* longer = static_cast<char*>(realloc(names[j], length + 1));
    if (!longer) {
      *error = "out of memory for trait names";
      return false;
    }
    names[j] = longer;
  }
  memcpy(names[j], name, length + 1);

  for (int i = 0; i < individuals; ++i) {
    const char* word = nextWord(p);
    if (!word) {
      *error = where + names[j] + " has no value for individual " + std::to_string(i + 1);
      return false;
    }
    if (!missing.isEmpty() && missing.at(0) == word[0] && missing == word) {
      values[j][i] = missingValue;
      continue;
    }
    // Most words are plain decimals; strtod reads the others (and would read these alike).
    if (readPlainDecimal(word, point, &values[j][i])) continue;
    char* end = nullptr;
    values[j][i] = strtod(word, &end);
    // NaN and infinity would pass the regression silently and spoil every row of the trait.
    if (end == word || *end != '\0' || !std::isfinite(values[j][i])) {
      *error = where + names[j] + ", individual " + std::to_string(i + 1) + ": '" + word +
               "' is not a number";
      return false;
    }
  }
  if (nextWord(p)) {
    *error = where + names[j] + " has more than " + std::to_string(individuals) + " values";
    return false;
  }
  return true;
}

// A trait line waiting to be parsed, and what came of it.
struct TraitLine {
  LargeBytes text;  // zero-terminated; megabytes at biobank sizes
  int64_t number = 0;
  int trait = 0;
  bool failed = false;
  std::string error;
};

}  // namespace

bool readPhenotypes(FILE* f, int traits, int individuals, const QByteArray& missing,
                    double missingValue, char** names, double** values, std::string* error,
                    int threads) {
  LineReader lines(f);
  // The locale's decimal point, read here once for the workers; one of several bytes is left
  // to strtod.
  const char* const localePoint = localeconv()->decimal_point;
  const char point = localePoint[0] != '\0' && localePoint[1] == '\0' ? localePoint[0] : '\0';
  // The lines are read in order and parsed on the workers, a few at a time; the first
  // failure in trait order is the one told.
  std::vector<TraitLine> pending(static_cast<size_t>(threads > 0 ? 2 * threads : 1));
  SlotWorkers workers(static_cast<int>(pending.size()), threads, [&](int slot, int) {
    TraitLine& t = pending[static_cast<size_t>(slot)];
    t.failed = !parseTrait(t.text.data(), t.number, t.trait, individuals, missing, missingValue, point, names,
                           values, &t.error);
  });
  const auto takeOldest = [&]() {
    const TraitLine& t = pending[static_cast<size_t>(workers.oldest())];
    if (t.failed) *error = t.error;
    workers.release();
    return !t.failed;
  };
  for (int j = 0; j < traits; ++j) {
    do {
      if (!lines.next()) {
        while (workers.inFlight() > 0)
          if (!takeOldest()) return false;
        char text[300];
        snprintf(text, sizeof text, "the file %s before trait %d",
                 lines.failed() ? "cannot be read" : "ends", j + 1);
        *error = text;
        return false;
      }
    } while (lines.size() == 0);
    while (workers.nextFree() < 0)
      if (!takeOldest()) return false;
    TraitLine& t = pending[static_cast<size_t>(workers.nextFree())];
    t.text.clear();
    t.text.append(lines.text(), lines.size());
    t.text.append("", 1);
    t.number = lines.number();
    t.trait = j;
    workers.handOver();
  }
  while (workers.inFlight() > 0)
    if (!takeOldest()) return false;
  return true;
}

namespace {

std::string delimiterWords(const QString& delim) {
  if (delim == QLatin1String(" ")) return "single blanks";
  if (delim == QLatin1String("\t")) return "tabs";
  return "'" + delim.toLocal8Bit().toStdString() + "'";
}

}  // namespace

std::string individualCountsExplained(const PhenotypeCount& pheno, const GenotypeCount& geno,
                                      const QString& delim) {
  const std::string at = delimiterWords(delim);
  std::string line = "Phenotype file: ";
  if (pheno.firstLine == 0) {
    line += "no trait line, so no individuals";
  } else {
    line += std::to_string(pheno.individuals) + " individuals, the fields after the trait name on its first trait line (line " +
            std::to_string(pheno.firstLine) + ") split at " + at;
  }
  line += "; genotype file: ";
  if (geno.bgen) return line + std::to_string(geno.samples) + " individuals, the samples of its first variant";
  const int values = geno.fields - 5;
  const std::string fields = std::to_string(geno.fields) + (geno.fields == 1 ? " field" : " fields");
  if (values < 0) return line + "its first line has " + fields + " split at " + at + ", fewer than the five marker fields";
  // Empty last fields (trailing delimiters) are no values when they are the surplus.
  const int surplus = values % 3;
  if (surplus > geno.emptyAtEnd) {
    return line + "its first line has " + fields + " split at " + at + ": five marker fields, then " +
           std::to_string(values) + (values == 1 ? " value" : " values") + ", not three per individual";
  }
  return line + std::to_string(values / 3) + " individuals, from its first line of " + fields + " split at " + at +
         ": five marker fields, then three values per individual";
}
