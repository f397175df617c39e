// combifilter: combinations against their single names, factor and threshold, failures.
#include <gtest/gtest.h>

#include "tests/utilities/mode_run.h"

namespace {

// The blank line is part of what the mode prints on start.
const std::string kStart = "running combiFilter()\n\n";
// Printed before `kStart` when -factor is 0, negative or not a number, as in FactorAndThreshold.
const std::string kFactor = "Factor = 1\n";
// Header of every output: the marker, the two single names, the combination's value, the two
// single values, and how many single values it beat.
const std::string kOutHead = "Marker\tTrait1\tTrait2\tCombination\tTrait1\tTrait2\tOK\n";
// Every case reads in.txt and writes out.txt; `expectCases` puts these words in front of each
// case's own.
const moderun::Words kLead = {"-file", "in.txt", "-out", "out.txt"};

void runCases(const std::vector<moderun::Case>& cases, const std::string& printed = kStart) {
  moderun::expectCases("combifilter", kLead, "out.txt", printed, cases);
}

void runFailures(const std::vector<moderun::TableFailure>& cases) {
  moderun::expectTableFailures("combifilter", kLead, "out.txt", cases);
}

// Value in column 3, no header line, names split at iddelim.
moderun::Words o(const moderun::Words& more = {}, const char* iddelim = "slash") {
  // The extra words follow these defaults.
  moderun::Words w = {"-valuecolumn", "3", "-header", "no", "-iddelim", iddelim};
  w.insert(w.end(), more.begin(), more.end());
  return w;
}

// A/B at 0.005 is below A's 0.01 but not B's 0.002, so it beats one single name and OK is 1.
const std::string kExample = "rs1\tA\t0.01\nrs1\tB\t0.002\nrs1\tA/B\t0.005\n";

// "both beaten" gives 2, and ties count as beaten in either direction. With factor 2, the smaller
// 0.01 doubled reaches A's 0.02 but not B's 0.019; the larger 10 reaches twice A's 5 but not twice
// B's 5.1. A row that beats nothing is not written, as with "Larger", which leaves the direction
// at smaller. Values print with six significant digits: 2.7182818 becomes 2.71828.
TEST(CombiFilter, WorkedExampleAndDirections) {
  runCases({
      {"example", kExample, o(), kOutHead + "rs1\tA\tB\t0.005\t0.01\t0.002\t1\n"},
      {"combination first", "rs1\tA/B\t0.005\nrs1\tA\t0.01\nrs1\tB\t0.002\n", o(),
       kOutHead + "rs1\tA\tB\t0.005\t0.01\t0.002\t1\n"},
      {"larger", kExample, o({"-dir", "larger"}), kOutHead + "rs1\tA\tB\t0.005\t0.01\t0.002\t1\n"},
      {"Larger is smaller", "M\tA\t1\nM\tB\t2\nM\tA/B\t3\n", o({"-dir", "Larger"}), kOutHead},
      {"both beaten", "M\tA\t0.5\nM\tB\t0.4\nM\tA/B\t0.1\n", o(), kOutHead + "M\tA\tB\t0.1\t0.5\t0.4\t2\n"},
      {"ties beaten, smaller", "M\tA\t0.5\nM\tB\t0.5\nM\tA/B\t0.5\n", o(),
       kOutHead + "M\tA\tB\t0.5\t0.5\t0.5\t2\n"},
      {"ties beaten, larger", "M\tA\t0.5\nM\tB\t0.5\nM\tA/B\t0.5\n", o({"-dir", "larger"}),
       kOutHead + "M\tA\tB\t0.5\t0.5\t0.5\t2\n"},
      {"factor 2, smaller", "M\tA\t0.02\nM\tB\t0.019\nM\tA/B\t0.01\n", o({"-factor", "2"}),
       kOutHead + "M\tA\tB\t0.01\t0.02\t0.019\t1\n"},
      {"factor 2, larger", "M\tA\t5\nM\tB\t5.1\nM\tA/B\t10\n", o({"-factor", "2", "-dir", "larger"}),
       kOutHead + "M\tA\tB\t10\t5\t5.1\t1\n"},
      {"other marker never matches", "M\tA\t0.5\nN\tB\t0.5\nN\tA/B\t0.1\n", o(),
       kOutHead + "N\tA\tB\t0.1\tNA\t0.5\t1\n"},
      {"first single-name row counts", "M\tA\t0.5\nM\tA\t0.01\nM\tB\t0.01\nM\tA/B\t0.1\n", o(),
       kOutHead + "M\tA\tB\t0.1\t0.5\t0.01\t1\n"},
      {"values written as numbers", "M\tA\t9\nM\tA/B\t2.7182818\nM\tA/C\t1234567\nM\tA/D\t5.0\n",
       o({"-missing-ok", "yes"}),
       kOutHead + "M\tA\tB\t2.71828\t9\tNA\t2\nM\tA\tC\t1.23457e+06\t9\tNA\t1\nM\tA\tD\t5\t9\tNA\t2\n"},
      {"comma delimiter", "M,A,0.5\nM,A/B,0.1\n", o({"-delim", "comma", "-missing-ok", "yes"}),
       "Marker,Trait1,Trait2,Combination,Trait1,Trait2,OK\nM,A,B,0.1,0.5,NA,2\n"},
  });
}

// Factor 0, -2 and a word all print "Factor = 1" and then act as 1, so 0.6 does not beat 0.5 while
// a 0.5 tie does. The default threshold keeps 1e50 but drops 1e51 when smaller, and keeps 1e-50
// but drops 0 when larger. A threshold word reads as 0, which the value 0 meets.
TEST(CombiFilter, FactorAndThreshold) {
  runCases(
      {
          {"factor 0", "M\tA\t0.5\nM\tA/B\t0.6\n", o({"-factor", "0"}), kOutHead},
          {"factor -2", "M\tA\t0.5\nM\tA/B\t0.5\n", o({"-factor", "-2"}), kOutHead + "M\tA\tB\t0.5\t0.5\tNA\t1\n"},
          {"factor word", "M\tA\t0.5\nM\tA/B\t0.6\n", o({"-factor", "x"}), kOutHead},
      },
      kFactor + kStart);
  runCases({
      {"smaller default threshold", "M\tA\t1e60\nM\tA/B\t1e51\nM\tA/C\t1e50\n", o(),
       kOutHead + "M\tA\tC\t1e+50\t1e+60\tNA\t1\n"},
      {"larger default threshold", "M\tA\t-5\nM\tA/B\t0\nM\tA/C\t1e-50\n", o({"-dir", "larger"}),
       kOutHead + "M\tA\tC\t1e-50\t-5\tNA\t1\n"},
      {"threshold", "M\tA\t1\nM\tA/B\t0.5\nM\tA/C\t0.05\n", o({"-threshold", "0.05"}),
       kOutHead + "M\tA\tC\t0.05\t1\tNA\t1\n"},
      {"threshold word reads as 0", "M\tA\t1\nM\tA/B\t0.5\nM\tA/C\t0\n", o({"-threshold", "abc"}),
       kOutHead + "M\tA\tC\t0\t1\tNA\t1\n"},
  });
}

// With -missing-ok off, a missing single value does not count, so two missing ones drop the row.
// "yes", in lower case only, counts each missing value as beaten, giving 2. -missing sets the text
// written for them.
TEST(CombiFilter, MissingOk) {
  const std::string t = "M\tA\tNA\nM\tA/B\t0.1\n";
  runCases({
      {"not found, off", t, o(), kOutHead},
      {"not found, on", t, o({"-missing-ok", "yes"}), kOutHead + "M\tA\tB\t0.1\tNA\tNA\t2\n"},
      {"YES is off", t, o({"-missing-ok", "YES"}), kOutHead},
      {"own missing text", t, o({"-missing-ok", "yes", "-missing", "."}), kOutHead + "M\tA\tB\t0.1\t.\t.\t2\n"},
      {"one found, one not", "M\tA\t0.5\nM\tA/B\t0.1\n", o({"-missing", "-"}),
       kOutHead + "M\tA\tB\t0.1\t0.5\t-\t1\n"},
  });
}

// A three-part name is an error only once its value is a number that meets the threshold; before
// that the row is passed over. "A/" splits into A and the empty name, which the row with an empty
// name supplies. Error row numbers skip empty lines, but an empty first line still counts as the
// header row.
TEST(CombiFilter, NamesAndRowErrors) {
  runCases({
      {"three parts, no number", "M\tA/B/C\tNA\n", o(), kOutHead},
      {"three parts, threshold missed", "M\tA/B/C\t5\n", o({"-threshold", "1"}), kOutHead},
      {"empty part", "M\t\t0.5\nM\tA/\t0.1\n", o(), kOutHead + "M\tA\t\t0.1\tNA\t0.5\t1\n"},
      {"word delimiter", "M\tA\t0.5\nM\tAxB\t0.1\n", o({}, "x"), kOutHead + "M\tA\tB\t0.1\t0.5\tNA\t1\n"},
      {"bslash", "M\tA\t0.5\nM\tA\\B\t0.1\n", o({}, "bslash"), kOutHead + "M\tA\tB\t0.1\t0.5\tNA\t1\n"},
      {"header skipped, not copied", "SNP\tn\tP\nM\tA\t0.5\nM\tA/B\t0.1\n", {"-valuecolumn", "3", "-iddelim", "/"},
       kOutHead + "M\tA\tB\t0.1\t0.5\tNA\t1\n"},
      {"empty input", "", o(), kOutHead},
      {"header only", "SNP\tn\tP\n", {"-valuecolumn", "3"}, kOutHead},
  });
  // Rows written before the error stay in the output file.
  runFailures({
      // The rows found before the error stay in the output.
      {"three parts", "M\tA\t1\nM\tA/B\t0.5\nM\tA/B/C\t0.5\n", o(),
       kStart + "Trait name on row 3 contains error\n", kOutHead + "M\tA\tB\t0.5\t1\tNA\t1\n"},
      {"row number skips empty lines", "M\tA\t1\n\n\nM\tA/B/C\t0.5\n", o(),
       kStart + "Trait name on row 2 contains error\n", kOutHead},
      {"an empty header line counts as a row", "\nM\tA/B/C\t0.5\n", {"-valuecolumn", "3", "-iddelim", "slash"},
       kStart + "Trait name on row 2 contains error\n", kOutHead},
  });
}

// Absent "-iddelim": the empty delimiter, which every name contains. The run must still end.
TEST(CombiFilter, EmptyDefaultCombinationDelimiter) {
  // With the empty delimiter, a one-character name is an error, while an empty name splits into
  // two empty names.
  const moderun::Words w = {"-valuecolumn", "3", "-header", "no"};
  runCases({
      {"empty name", "M\t\t0.5\n", {"-valuecolumn", "3", "-header", "no", "-missing-ok", "yes"},
       kOutHead + "M\t\t\t0.5\tNA\tNA\t2\n"},
      {"empty name, missing-ok off", "M\t\t0.5\n", w, kOutHead},
      {"rows passed over before the split", "M\tA\tNA\nM\tB\t1e60\n", w, kOutHead},
  });
  runFailures({
      {"name of one character", "M\tA\t0.5\n", w, kStart + "Trait name on row 1 contains error\n", kOutHead},
  });
}

// Mend: lookups are keyed on the (marker, name) pair. Joined into one text with a delimiter
// of several characters, (M, aB) and (Ma, B) would both read "MaaaB".
TEST(CombiFilter, KeysDoNotCollideWithLongDelimiters) {
  // Marker Ma has B at 0.001 and C at 0.1, so BaaC at 0.01 beats only C. M's aB at 0.5 must not be
  // taken as Ma's B.
  runCases({
      {"aa delimiter", "M\taB\t0.5\nMa\tB\t0.001\nMa\tBaaC\t0.01\nMa\tC\t0.1\n", o({}, "aa"),
       kOutHead + "Ma\tB\tC\t0.01\t0.001\t0.1\t1\n"},
  });
}

// Mend: a field beyond the end of a short row reads as the empty text.
TEST(CombiFilter, ShortRowsReadMissingFieldsAsEmpty) {
  // The marker is in column 4 and the value in column 3, so a row of three fields has the empty
  // marker. In the first case the third row's A/B finds no single names under the empty marker and
  // is dropped. In the second, A sits under the empty marker, and M's A/B finds nothing.
  const moderun::Words w = {"-column", "2", "-valuecolumn", "3", "-markercolumn", "4", "-header", "no",
                            "-iddelim", "slash"};
  runCases({
      {"combination without marker", "x\tA\t0.5\tM\nx\tA/B\t0.1\tM\nx\tA/B\t0.2\n", w,
       kOutHead + "M\tA\tB\t0.1\t0.5\tNA\t1\n"},
      {"single name and combination of the empty marker", "x\tA\t0.5\nx\tA/B\t0.1\tM\nx\tA/B\t0.2\n", w,
       kOutHead + "\tA\tB\t0.2\t0.5\tNA\t1\n"},
      {"name only", "x\nx\tA/B\n", w, kOutHead},
  });
  // The three-part name is still an error although its row has no marker field.
  runFailures({
      {"a combination without marker is still a combination", "x\tA\t0.5\tM\nx\tA/B/C\t0.1\n", w,
       kStart + "Trait name on row 2 contains error\n", kOutHead},
  });
}

TEST(CombiFilter, OptionAndFileFailures) {
  // Printed when -out is absent and the output name is derived.
  const std::string notice = "output name = input name + '.out'\n";
  // The last case reports -column even though -valuecolumn comes before it in the words, so the
  // checks follow a fixed order, with the factor notice first.
  moderun::expectFailures(
      "combifilter", {{"in.txt", kExample}},
      {
          {"no -file", {"-valuecolumn", "3"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
          {"column 0", {"-file", "in.txt", "-column", "0"}, notice + "Column must be greater than 1\n",
           "in.txt.out", false},
          {"valuecolumn x", {"-file", "in.txt", "-out", "o", "-valuecolumn", "x"},
           "Valuecolumn must be greater than 1\n", "o", false},
          {"markercolumn -1", {"-file", "in.txt", "-out", "o", "-markercolumn", "-1"},
           "Markercolumn must be greater than 1\n", "o", false},
          {"factor before columns", {"-file", "in.txt", "-out", "o", "-factor", "0", "-valuecolumn", "0", "-column", "0"},
           kFactor + "Column must be greater than 1\n", "o", false},
      });
  // The header is on by default, so "h" is skipped; without -out, the name in.txt.out is
  // announced.
  moderun::expectRun("combifilter", {{"in.txt", "h\n" + kExample}},
                     {"-file", "in.txt", "-valuecolumn", "3", "-iddelim", "slash"}, "in.txt.out", notice + kStart,
                     kOutHead + "rs1\tA\tB\t0.005\t0.01\t0.002\t1\n", "default output");
}

}  // namespace
