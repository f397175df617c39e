// extractid: rows whose column is or contains the reference string, and failures.
#include <gtest/gtest.h>

#include "tests/utilities/mode_run.h"

namespace {

const std::string kStart = "running extractID()\n\n";
// Words placed before each case's own options, so every case reads in.txt and writes out.txt.
const moderun::Words kLead = {"-file", "in.txt", "-out", "out.txt"};

// Runs each case as extractid after kLead and checks out.txt, expecting the console to begin with
// kStart.
void runCases(const std::vector<moderun::Case>& cases) {
  moderun::expectCases("extractid", kLead, "out.txt", kStart, cases);
}

// The failing counterpart of runCases: each case gives the console text the mode must print.
void runFailures(const std::vector<moderun::TableFailure>& cases) {
  moderun::expectTableFailures("extractid", kLead, "out.txt", cases);
}

// The gene column holds "ABC" whole, as a prefix, as a suffix and in lower case, so "-is",
// "-contains" and case sensitivity each pick different rows.
const std::string kHead = "SNP\tgene\tP\n";
const std::string kR1 = "rs1\tABC1\t0.1\n", kR2 = "rs2\tXABC\t0.2\n", kR3 = "rs3\tabc\t0.3\n";
const std::string kTable = kHead + kR1 + kR2 + kR3;

// "-is" needs the whole cell and "-contains" a substring, both case-sensitive; column 0 searches
// every field, and "-is" wins when both are given. "-dir" "exclude" or "out" inverts the
// selection, and only "-header" "yes" copies the first line untested, while "YES" tests it like
// any row.
TEST(ExtractID, IsAndContains) {
  runCases({
      {"is, every column", kTable, {"-is", "ABC1"}, kR1},
      {"is needs the whole cell", kTable, {"-is", "ABC"}, ""},
      {"is in one column", kTable, {"-is", "rs2", "-column", "1"}, kR2},
      {"is in another column", kTable, {"-is", "rs2", "-column", "2"}, ""},
      {"contains, case counts", kTable, {"-contains", "ABC", "-column", "2"}, kR1 + kR2},
      {"contains in column 0", kTable, {"-contains", "b", "-column", "0"}, kR3},
      {"is decides over contains", kTable, {"-contains", "ABC", "-is", "abc"}, kR3},
      {"empty is matches empty cells", "a\t\tb\nc\td\te\n", {"-is", ""}, "a\t\tb\n"},
      {"empty contains matches all", kTable, {"-contains", "", "-header", "yes"}, kTable},
      {"exclude", kTable, {"-contains", "ABC", "-dir", "exclude"}, kHead + kR3},
      {"out is exclude", kTable, {"-contains", "ABC", "-dir", "out"}, kHead + kR3},
      {"header yes copies untested", kTable, {"-is", "SNP", "-header", "yes"}, kHead},
      {"header YES is off", kTable, {"-is", "SNP", "-header", "YES"}, kHead},
      {"header off tests the first line", kTable, {"-contains", "N"}, kHead},
      {"comma", "a,b\nc,d\n", {"-delim", "comma", "-is", "d", "-column", "2"}, "c,d\n"},
      {"slash is a slash", "a/b\nc/d\n", {"-delim", "slash", "-is", "d", "-column", "2"}, "c/d\n"},
      {"carriage returns dropped", "a\tb\r\nc\td\r\n", {"-is", "d"}, "c\td\n"},
  });
}

TEST(ExtractID, LinesAndWidth) {
  // The failure message printed when the chosen column lies past the first line's width.
  const std::string exceeded = kStart + "Column number exceeded or wrong delimiter used\n";
  // Empty lines are never written, whatever the direction. Column 0 searches only as many fields
  // as the first line has, so the "ID" in a later row's third field is missed but a one-field row
  // "ID" matches.
  runCases({
      {"empty lines never written", "a\n\nb\n", {"-contains", ""}, "a\nb\n"},
      {"empty lines never written, exclude", "a\n\nb\n", {"-is", "a", "-dir", "exclude"}, "b\n"},
      {"column 0 sees the first line's width", "a\tb\nx\ty\tID\nID\n", {"-is", "ID"}, "ID\n"},
      {"empty first line, column 1", "\nx\n", {"-is", "x", "-column", "1"}, "x\n"},
      {"empty input", "", {"-is", "x"}, ""},
  });
  // The width is taken from the first line, so a column past it fails even when later lines are
  // wider; an empty first line and empty input both count as width 1.
  runFailures({
      {"wrong delimiter", kTable, {"-is", "x", "-column", "2", "-delim", "comma"}, exceeded},
      {"width is the first line's", "a\na\tb\n", {"-is", "b", "-column", "2"}, exceeded},
      {"empty first line, column 2", "\nx\ty\n", {"-is", "y", "-column", "2"}, exceeded},
      {"empty input, column 2", "", {"-is", "x", "-column", "2"}, exceeded},
  });
}

// A missing reference string is an error only once a data line is reached: header-only and empty
// inputs succeed, and empty lines before the first data line do not trigger it.
TEST(ExtractID, ReferenceStringNeededAtTheFirstDataLine) {
  const std::string none = kStart + "You have to select reference string (either '-is' or '-contains')\n";
  runCases({
      {"no reference, no data", kHead, {"-header", "yes"}, kHead},
      {"no reference, empty input", "", {}, ""},
  });
  runFailures({
      {"no reference", kTable, {}, none},
      {"no reference, after empty lines", kHead + "\n\n" + kR1, {"-header", "yes"}, none, kHead},
  });
}

// Mend: a field beyond the end of a short row reads as the empty text.
TEST(ExtractID, ShortRowsReadMissingFieldsAsEmpty) {
  // Rows of three, two and one fields.
  const std::string t = "a\tb\tc\nx\ty\nz\n";
  // A missing field reads as empty text: "-is" "" matches the rows too short for column 3,
  // "-contains" "" matches every row, and "-contains" "c" matches only the row that has a third
  // field.
  runCases({
      {"column past the row", t, {"-is", "", "-column", "3"}, "x\ty\nz\n"},
      {"column past the row, exclude", t, {"-is", "", "-column", "3", "-dir", "exclude"}, "a\tb\tc\n"},
      {"column 0 on a short row", t, {"-is", "", "-column", "0"}, "x\ty\nz\n"},
      {"column 0 finds what the short row has", t, {"-is", "z"}, "z\n"},
      {"a missing field contains nothing", t, {"-contains", "c", "-column", "3"}, "a\tb\tc\n"},
      {"the empty word is in every field", t, {"-contains", "", "-column", "3"}, t},
      {"issue table", "a\tb\t\nc\n", {"-is", "", "-column", "3"}, "a\tb\t\nc\n"},
      {"issue table, exclude", "a\tb\t\nc\n", {"-is", "", "-column", "3", "-dir", "exclude"}, ""},
  });
}

// Negative, non-integer and empty "-column" values all fail with the same message, and without
// "-out" the default-name notice comes first.
TEST(ExtractID, OptionAndFileFailures) {
  const std::string notice = "output name = input name + '.out'\n";
  const std::string column = "Column must be greater than 1 or 0 (for all columns)\n";
  moderun::expectFailures(
      "extractid", {{"in.txt", kTable}},
      {
          {"no -file", {"-is", "x"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
          {"column -1", {"-file", "in.txt", "-out", "o", "-is", "a", "-column", "-1"}, column, "o", false},
          {"column x", {"-file", "in.txt", "-out", "o", "-is", "a", "-column", "x"}, column, "o", false},
          {"column empty", {"-file", "in.txt", "-out", "o", "-is", "a", "-column", ""}, column, "o", false},
          {"column 1.5", {"-file", "in.txt", "-is", "a", "-column", "1.5"}, notice + column, "in.txt.out",
           false},
      });
  // Without "-out" the output goes to in.txt.out, and the notice precedes the start line.
  moderun::expectRun("extractid", {{"in.txt", kTable}}, {"-file", "in.txt", "-is", "rs3"}, "in.txt.out",
                     notice + kStart, kR3, "default output");
}

}  // namespace
