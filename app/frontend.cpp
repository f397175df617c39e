/*
 * Holds the table of modes with the option words each one accepts, and the steps main takes from
 * the command line to a mode. It finds the word after "-M" or "-m", looks it up, then gathers that
 * mode's option pairs into Switches and SwitchBytes. It also formats the elapsed-time line and
 * prints the opening banner.
 */
#include "app/frontend.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "scan/scan.h"
#include "utilities/utilities.h"

const std::vector<Mode>& modeTable() {
  // Built once, on the first call, and kept for the run. findMode walks it in this order, so a
  // word listed under two modes would pick the earlier one.
  static const std::vector<Mode> table = {
      {{"gwas", "GWAS"},
       switches,
       {"-pfile", "-gfile", "-out", "-missing", "-delim", "-slope", "-maclimit", "-statistic",
        "-statlimit", "-selimit", "-buffer", "-summary", "-hzyg-effects", "-info", "-info2",
        "-statsonly", "-show-progress"}},
      {{"extract"}, extract, {"-file", "-columns", "-rows", "-delim", "-out"}},
      {{"combitable"},
       combiTable,
       {"-header", "-file", "-columns", "-delim", "-out", "-function", "-missing"}},
      {{"transpose"}, transpose, {"-file", "-col-chunk", "-delim", "-out", "-columns"}},
      {{"fragmentrows"}, fragmentRows, {"-file", "-fragmentsize", "-style", "-out"}},
      {{"singlemath"},
       singleMath,
       {"-file", "-columns", "-delim", "-out", "-function", "-header", "-missing"}},
      {{"changedelim"}, changeDelim, {"-file", "-delim1", "-delim2", "-out"}},
      {{"remseqdup"}, remSeqDup, {"-file", "-delim", "-out", "-column", "-header"}},
      {{"multicount"},
       multiCount,
       {"-list", "-file", "-delim", "-out", "-column", "-header", "-iddelim"}},
      {{"findbetter"},
       findBetter,
       {"-file", "-delim", "-iddelim", "-out", "-column", "-valuecolumn", "-markercolumn",
        "-header", "-factor", "-dir", "-missing"}},
      {{"multifilter"},
       multiFilter,
       {"-file", "-delim", "-missing", "-out", "-header", "-filter", "-logic", "-dir",
        "-ignore-missing"}},
      {{"combifilter"},
       combiFilter,
       {"-file", "-delim", "-iddelim", "-out", "-column", "-valuecolumn", "-markercolumn",
        "-header", "-factor", "-dir", "-missing", "-missing-ok", "-threshold"}},
      {{"extractid"},
       extractID,
       {"-file", "-delim", "-out", "-header", "-column", "-is", "-contains", "-dir"}},
  };
  return table;
}

const Mode* findMode(const std::string& word) {
  for (const Mode& mode : modeTable())
    for (const char* w : mode.words)
      if (word == w) return &mode;
  return nullptr;
}

ModeSearch searchModeWord(const std::vector<std::string>& words) {
  ModeSearch result;
  // The last-position test comes first, so the flag must stand before the last word.
  for (size_t j = 0;; ++j) {
    // E.g. {"-M"} alone is reported missing at j 0; {"a", "-m", "gwas"} gives "gwas" at j 1.
    if (j + 1 >= words.size()) {
      result.missing = true;
      return result;
    }
    // Only the first flag counts, and the word after it is taken even when it is itself an option
    // word.
    if (words[j] == "-M" || words[j] == "-m") {
      result.word = words[j + 1];
      return result;
    }
  }
}

QList<QByteArray> collectSwitchBytes(const std::vector<std::string>& words, const Mode& mode) {
  QList<QByteArray> pairs;
  // Each word is tested as an option and its neighbour taken as the value. With "-out -delim x",
  // both "-out" "-delim" and "-delim" "x" are collected.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    for (const char* option : mode.options) {
      if (words[i] == option) {
        pairs << QByteArray(words[i].c_str()) << QByteArray(words[i + 1].c_str());
        // A word matches at most one option, so each position gives at most one pair.
        break;
      }
    }
  }
  return pairs;
}

QStringList collectSwitches(const std::vector<std::string>& words, const Mode& mode) {
  // SwitchBytes is set as a side effect, holding the same elements at the same positions as the
  // returned list.
  SwitchBytes = collectSwitchBytes(words, mode);
  QStringList pairs;
  for (const QByteArray& bytes : SwitchBytes) pairs << QString::fromUtf8(bytes);
  return pairs;
}

std::string formatElapsed(int64_t ms) {
  // E.g. 3723456 ms gives h 1, m 62 - 60 = 2, s 3723 - 3720 = 3 and r 456.
  const int64_t h = ms / 3600000;
  const int64_t m = ms / 60000 - 60 * h;
  const int64_t s = ms / 1000 - 60 * (ms / 60000);
  const int64_t r = ms - 3600000 * h - 60000 * m - 1000 * s;
  char line[128];
  // Units above the largest nonzero one are left out; milliseconds are always shown.
  if (h > 0)
    snprintf(line, sizeof line, "\nDONE in %" PRId64 " h %" PRId64 " min %" PRId64 " sec %" PRId64 " msec\n\n", h, m, s, r);
  else if (m > 0)
    snprintf(line, sizeof line, "DONE in %" PRId64 " min %" PRId64 " sec %" PRId64 " msec\n\n", m, s, r);
  else if (s > 0)
    snprintf(line, sizeof line, "DONE in %" PRId64 " sec %" PRId64 " msec\n\n", s, r);
  else
    snprintf(line, sizeof line, "DONE in %" PRId64 " msec\n\n", r);
  return line;
}

void welcome() {
  puts(
      "\nPLUVANT v. 0.5\n\n"
      "* heterozygous effects are now an option\n"
      "* info/info2 scores can be computed\n"
      "Contact: pluvant maintainers, maintainers@example.org\n"
      "Website: https://pluvant.example.org/\n");
}
