/*
 * Reads the command-line switches into the program's global settings, then loads the data.
 * switches() requires -pfile and -gfile, derives the output names from them, and sets the
 * delimiter, missing word, limits, statistic and flags, printing the chosen settings before it
 * calls getData(). The order of reads matters: -statistic sets the default stat_lim before
 * -statlimit can override it, and -statsonly overrides info and summary after they are read.
 */
#include <QString>
#include <cstdio>

#include "app/fail.h"
#include "app/globals.h"
#include "app/options.h"
#include "scan/scan.h"

namespace {

// The value after the first occurrence of word in Switches; absent when there is none or the
// word is the last element.
bool option(const char* word, QString* value) {
  // textOption yields an optional; value is left untouched when the switch is absent.
  const std::optional<QString> found = textOption(word);
  if (found) *value = *found;
  return found.has_value();
}

// Only the exact word "yes" turns a switch on; any other value, or no switch, gives false.
bool yes(const char* word) {
  QString value;
  return option(word, &value) && value == QLatin1String("yes");
}

// Named words map to their character; any other word is used as the delimiter itself, so "|" stays
// "|".
QString delimiterFor(const QString& word) {
  if (word == QLatin1String("tab")) return QStringLiteral("\t");
  if (word == QLatin1String("space")) return QStringLiteral(" ");
  if (word == QLatin1String("comma")) return QStringLiteral(",");
  if (word == QLatin1String("semicolon")) return QStringLiteral(";");
  if (word == QLatin1String("colon")) return QStringLiteral(":");
  return word;
}

}  // namespace

void switches() {
  QString value;
  if (!option("-pfile", &value)) fail("You need to specify '-pfile'.\n\n");
  Phenoname = value;
  // Without -out the name is derived from the phenotype file: "traits.txt" gives "traits.txt.out"
  // and the stats file "traits.txt.out.stats".
  Outname = option("-out", &value) ? value : Phenoname + QStringLiteral(".out");
  Statsname = Outname + QStringLiteral(".stats");
  if (!option("-gfile", &value)) fail("You need to specify '-gfile'.\n\n");
  Genoname = value;

  Delim = delimiterFor(option("-delim", &value) ? value : QStringLiteral("space"));
  Missing = option("-missing", &value) ? value : QStringLiteral("NA");
  // An empty Missing word marks no value as missing.
  if (Missing == QLatin1String("none")) Missing.clear();
  slope_lim = option("-slope", &value) ? value.toDouble() : 0;
  // A negative slope limit is raised to 0.
  if (slope_lim < 0) slope_lim = 0;
  se_lim = option("-selimit", &value) ? value.toDouble() : 1e12;
  mac_lim = option("-maclimit", &value) ? value.toDouble() : 0;

  // The default limit of 1 for P lets every P through; r2 and t default to 0. An unknown
  // -statistic word keeps P.
  stat_lim = 1;
  statistic = kStatisticP;
  if (option("-statistic", &value)) {
    if (value == QLatin1String("r2")) {
      statistic = kStatisticR2;
      stat_lim = 0;
    } else if (value == QLatin1String("t")) {
      statistic = kStatisticT;
      stat_lim = 0;
    }
  }
  // Read after -statistic, so it overrides either default.
  if (option("-statlimit", &value)) stat_lim = value.toDouble();

  summary = yes("-summary");
  hzyg = yes("-hzyg-effects");
  if (hzyg)
    printf("\nAttn - heterozygous mode used! A.D.is calculated as A.D. = P(AB), not A.D. = P(AB) + 2P(BB)\n");
  info = yes("-info");
  printf(info ? "Info score computed based on all genotypes, errors excluded\n" : "Info score not computed\n");
  info2 = yes("-info2");
  printf(info2 ? "Info2 score computed based on genotypes that have corresponding phenotypes\n"
               : "Info2 score not computed\n");

  buffersize = 100000000;
  // Megabytes of 10^6 bytes, so 50 gives 50000000; the widening before the multiply keeps large
  // values from overflowing int. A non-integer value keeps the default.
  if (option("-buffer", &value)) {
    bool ok = false;
    const int megabytes = value.toInt(&ok, 10);
    if (ok) {
      // The reader needs room for at least one byte per read; refuse sizes it cannot use.
      if (megabytes < 1) failf("The read buffer size '-buffer' must be at least 1 (MB), not %d\n", megabytes);
      buffersize = static_cast<int64_t>(megabytes) * 1000000;
    }
  }

  statsonly = yes("-statsonly");
  // Read after -info and -summary, so it overrides both.
  if (statsonly) {
    info = 1;
    summary = 0;
    printf("Attn: Only genotype statistics are computed!\n");
  }

  progstep = 0;
  if (option("-show-progress", &value)) {
    bool ok = false;
    const int step = value.toInt(&ok, 10);
    // A non-integer step leaves progress off (0).
    if (ok) progstep = step;
  }

  printf(statistic == kStatisticP   ? "Main statistic = P\n"
         : statistic == kStatisticT ? "Main statistic = T\n"
                                    : "Main statistic = R2, SE not calculated\n");
  printf("Slope limit = %.3e\n", slope_lim);
  printf("Stat limit = %.3e\n", stat_lim);
  if (statistic != kStatisticR2) printf("SE limit = %.3e\n", se_lim);
  printf("MAC limit = %.3e\n", mac_lim);

  getData();
}
