// changedelim: delimiters replaced byte for byte, short and long inputs, file failures.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/utilities/mode_run.h"

namespace {

// Printed by the mode right after the preamble on runs that pass the option checks.
const std::string kStart = "running changeDelim()\n";

// Failure cases list the output file with std::nullopt instead of content. With "none" as input
// delimiter, "anonebnone" splits into "a", "b" and an empty last field, so joining with commas
// gives "a,b,". The long-value case pairs the 240-character name with content and a 199-character
// prefix of it with std::nullopt, so the name must not be cut short.
TEST(ChangeDelim, Cases) {
  const moderun::ModeCase cases[] = {
      {"commas become tabs, empty fields kept", {{"t", "a,b,,c\n,\nd\n"}}, {"-file", "t", "-delim1", "comma"}, 0,
       kStart, {{"t.out", "a\tb\t\tc\n\t\nd\n"}}},
      {"tabs become commas", {{"t", "a\tb\n\n"}}, {"-file", "t", "-delim2", "comma"}, 0, kStart,
       {{"t.out", "a,b\n\n"}}},
      {"neither delimiter: both tabs", {{"t", "a\tb\n"}}, {"-file", "t"}, 1, "", {{"t.out", std::nullopt}}},
      {"tab and TAB are equal", {{"t", "a\tb\n"}}, {"-file", "t", "-delim1", "tab", "-delim2", "TAB"}, 1, "",
       {{"t.out", std::nullopt}}},
      {"none joins fields", {{"t", "a,b,c\n"}}, {"-file", "t", "-delim1", "comma", "-delim2", "none"}, 0,
       kStart, {{"t.out", "abc\n"}}},
      {"none is a word as input delimiter", {{"t", "anonebnone\n"}},
       {"-file", "t", "-delim1", "none", "-delim2", "comma"}, 0, kStart, {{"t.out", "a,b,\n"}}},
      {"multi-character word", {{"t", "a::b:c\n"}}, {"-file", "t", "-delim1", "::", "-delim2", "space"}, 0,
       kStart, {{"t.out", "a b:c\n"}}},
      {"empty input", {{"t", ""}}, {"-file", "t", "-delim1", "comma"}, 0, kStart, {{"t.out", ""}}},
      {"carriage returns stay", {{"t", "a\tb\r\nc\r\n"}}, {"-file", "t", "-delim2", "semicolon"}, 0, kStart,
       {{"t.out", "a;b\r\nc\r\n"}}},
      {"given output name, nothing printed for it", {{"t", "a:b\n"}},
       {"-delim1", "colon", "-file", "t", "-out", "o", "-delim2", "tab"}, 0, kStart, {{"o", "a\tb\n"}}},
      {"empty -out counts as absent", {{"t", "a:b\n"}}, {"-file", "t", "-out", "", "-delim1", "colon"}, 0,
       kStart, {{"t.out", "a\tb\n"}}},
      {"empty -delim2 counts as absent", {{"t", "a:b\n"}}, {"-file", "t", "-delim1", "colon", "-delim2", ""}, 0,
       kStart, {{"t.out", "a\tb\n"}}},
      {"-file absent", {}, {"-delim1", "comma"}, 1, "", {}},
      {"-file empty", {}, {"-file", "", "-delim1", "comma"}, 1, "", {{".out", std::nullopt}}},
      // Mends.
      {"last line without line feed is copied", {{"t", "a,b\nc,d"}}, {"-file", "t", "-delim1", "comma"}, 0,
       kStart, {{"t.out", "a\tb\nc\td\n"}}},
      {"long option values are taken whole", {{"t", "a,b\n"}},
       {"-file", "t", "-out", std::string(240, 'o'), "-delim1", "comma", "-delim2", std::string(30, '|')}, 0,
       kStart, {{std::string(240, 'o'), "a" + std::string(30, '|') + "b\n"}, {std::string(199, 'o'), std::nullopt}}},
  };
  for (const moderun::ModeCase& c : cases) moderun::expectCase("changedelim", c);
}

// Mend: every input gives exactly its own lines, also one too short to hold a byte-order mark
// (its bytes are held back until the mark can be told).
TEST(ChangeDelim, ShortInputsGiveTheirOwnLines) {
  // Each case's input also serves as its name. A lone "," becomes "\t\n": the comma is replaced
  // and the missing final line feed is added. The full mark alone gives empty output, while only
  // its first two bytes are kept as text.
  const struct {
    std::string input, output;
  } cases[] = {
      {"x\n", "x\n"},   {"\r\n", "\r\n"}, {"\n\n", "\n\n"},         {"\n", "\n"},
      {"x", "x\n"},      {"ab", "ab\n"},     {",\n", "\t\n"},           {",", "\t\n"},
      {"\n,", "\n\t\n"}, {"abc", "abc\n"},  {"\xEF\xBB\xBF", ""},    {"\xEF\xBB\xBF\n", "\n"},
      {"\xEF\xBB", "\xEF\xBB\n"}, {"\xEF\xBB\xBF" "a,b", "a\tb\n"}, {"\n\n\n", "\n\n\n"},
  };
  for (const auto& c : cases)
    moderun::expectCase("changedelim", {c.input, {{"t", c.input}}, {"-file", "t", "-delim1", "comma"}, 0, kStart,
                                        {{"t.out", c.output}}});
}

// Each pass adds a 300-byte field and a comma, so the loop stops after 4984 fields at 1500184
// bytes. The expected text turns every comma into ";;". The second copy has no final line feed,
// and the expected output adds one.
TEST(ChangeDelim, LongLinesAndFieldsAreCopiedWhole) {
  const std::string field(300, 'f');
  std::string line, expected;
  while (line.size() < 1500000) {
    line += field + ",";
    expected += field + ";;";
  }
  line += "end";
  expected += "end";
  e2e::TempDir dir;
  e2e::writeFile(dir.file("t"), line + "\n" + line);
  const e2e::RunResult r =
      e2e::run({"-M", "changedelim", "-file", "t", "-delim1", "comma", "-delim2", ";;"}, dir.path());
  EXPECT_EQ(r.status, 0);
  // Compared as a flag: a mismatch would print megabytes.
  EXPECT_TRUE(e2e::readFile(dir.file("t.out")) == expected + "\n" + expected + "\n");
}

TEST(ChangeDelim, DirectoryInputIsRefused) {
  e2e::TempDir dir;
  // The directory sits under the temporary directory and is named in -file, so opening it fails
  // with the system's "Is a directory" text.
  mkdir(dir.file("d").c_str(), 0755);
  const std::vector<std::string> words = {"-M", "changedelim", "-file", "d", "-out", "o", "-delim1", "comma"};
  const e2e::RunResult r = e2e::run(words, dir.path());
  EXPECT_EQ(r.status, 1);
  // The refusal comes after `kStart`, so the mode has started before it opens the input.
  EXPECT_EQ(e2e::maskTimes(r.out), e2e::preamble(words) + kStart + "Cannot open input file 'd': Is a directory\n");
}

TEST(ChangeDelim, WriteErrorIsReported) {
  // Every write to /dev/full fails for lack of space, so the mode must notice the failed write and
  // exit with 1.
  moderun::expectCase("changedelim", {"full disk", {{"t", "a,b\n"}}, {"-file", "t", "-out", "/dev/full", "-delim1", "comma"}, 1,
                              kStart + "Error writing file '/dev/full'\n", {}});
}

}  // namespace
