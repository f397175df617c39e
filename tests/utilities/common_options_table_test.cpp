// What the utility modes share: option lookup, field splitting, table reading and writing.
#include <gtest/gtest.h>

#include <QFile>
#include <unistd.h>

#include "app/globals.h"
#include "tests/support/e2e.h"
#include "utilities/common.h"

namespace {

// Fixture that empties the global Switches list after each test, since every lookup below reads
// that shared list and leftover words would change the next test's results.
class OptionLookup : public ::testing::Test {
 protected:
  void TearDown() override { Switches.clear(); }
};

TEST_F(OptionLookup, FirstOccurrenceAndAbsence) {
  // "-delim" first occurs as the value of "-out".
  Switches = QStringList{"-out", "-delim", "-delim", "comma", "-columns", "3", "-columns", "4",
                         "-rows", "", "-file"};
  EXPECT_EQ(textOption("-out"), QString("-delim"));
  // The first "-delim" is at index 1, so its value is the word at index 2, the second "-delim",
  // not "comma".
  EXPECT_EQ(textOption("-delim"), QString("-delim"));
  EXPECT_EQ(textOption("-columns"), QString("3"));
  // A present but empty value comes back as an empty string, which textOption keeps distinct from
  // absence.
  EXPECT_EQ(textOption("-rows"), QString(""));
  EXPECT_EQ(textOption("-file"), std::nullopt);     // last element: nothing follows
  EXPECT_EQ(textOption("-list"), std::nullopt);     // never given
  EXPECT_EQ(textOption("-Delim"), std::nullopt);    // case-sensitive
  // The default is used only when the option is absent; a present value that is no integer reads
  // as 0 instead.
  EXPECT_EQ(intOption("-list", 1000), 1000);
  EXPECT_EQ(intOption("-columns", 1000), 3);
  EXPECT_EQ(intOption("-delim", 1000), 0);  // given, not an integer
  // The value "-delim" is not a Basic keyword, so Basic's last row gives a blank; the default
  // "space" is ignored because the option is present.
  EXPECT_EQ(delimiterOption("-delim", DelimiterTable::Basic, "space"), " ");
  EXPECT_EQ(delimiterOption("-delim", DelimiterTable::Combination, "x"), "-delim");
  EXPECT_EQ(delimiterOption("-rows", DelimiterTable::Basic, "tab"), " ");  // empty: last row
  // With the option absent, the default keyword "tab" is itself looked up in the table.
  EXPECT_EQ(delimiterOption("-x", DelimiterTable::Extended, "tab"), "\t");
}

// Unlike textOption, bytesOption treats an empty value as absent; a 300-character value comes back
// whole.
TEST_F(OptionLookup, BoundedValuesTreatEmptyAsAbsentAndKeepLongValues) {
  const QString longName = QString(300, 'n');
  Switches = QStringList{"-file", "", "-out", longName, "-delim1", QString::fromUtf8("\xc3\xa4")};
  EXPECT_EQ(bytesOption("-file"), std::nullopt);
  EXPECT_EQ(bytesOption("-out"), longName.toLocal8Bit());
  // The non-ASCII value is expected as its toLocal8Bit bytes, so the check holds in whatever
  // encoding the locale uses.
  EXPECT_EQ(bytesOption("-delim1"), QString::fromUtf8("\xc3\xa4").toLocal8Bit());
  EXPECT_EQ(bytesOption("-delim2"), std::nullopt);
}

// With no "-out", outputOption appends ".out" to the input name and prints a notice; an empty
// "-out" is taken as given, an empty name with no notice.
TEST_F(OptionLookup, FileAndOutputNames) {
  Switches = QStringList{"-file", "data.txt"};
  EXPECT_EQ(fileOption(), "data.txt");
  testing::internal::CaptureStdout();
  EXPECT_EQ(outputOption("data.txt"), "data.txt.out");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "output name = input name + '.out'\n");
  Switches << "-out" << "";
  testing::internal::CaptureStdout();
  EXPECT_EQ(outputOption("data.txt"), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(OptionLookup, MissingFileFails) {
  Switches = QStringList{"-out", "x"};
  // Without "-file" the lookup ends the process with status 1, so a death test is needed to
  // observe it.
  EXPECT_EXIT(fileOption(), testing::ExitedWithCode(1), "");
}

// splitParts cuts at every occurrence of the whole delimiter string, keeps empty fields at both
// ends, matches case-sensitively, and gives a single empty field for an empty line.
TEST(Splitting, EmptyFieldsKept) {
  struct Case {
    const char* line;
    const char* delim;
    std::vector<std::string_view> fields;
  } cases[] = {
      {"a\tb\tc", "\t", {"a", "b", "c"}},
      {"", "\t", {""}},
      {"\t", "\t", {"", ""}},
      {"a,,b,", ",", {"a", "", "b", ""}},
      {"abc", ",", {"abc"}},
      {"a<>b<c<>", "<>", {"a", "b<c", ""}},
      {"aXbxc", "x", {"aXb", "c"}},
  };
  // One vector serves every case, so each call must leave only that line's fields in it.
  std::vector<std::string_view> parts;
  for (const Case& c : cases) {
    splitParts(c.line, c.delim, parts);
    EXPECT_EQ(parts, c.fields) << c.line;
  }
}

// Collects lines until next returns false, copying each view into a std::string.
std::vector<std::string> readAll(TableInput& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.push_back(std::string(line));
  return lines;
}

// Each case is read fully, then read again after rewind with the same result. A final line feed
// adds no line, a carriage return is dropped wherever it appears ("a\rb" reads "ab"), and the
// three-byte prefix is skipped only when complete and at the start of the file.
TEST(TableReading, LineEndsCarriageReturnsAndRewind) {
  e2e::TempDir dir;
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\n", {"a"}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\n\r\n\n", {"ab", "", ""}},
      {"\n", {""}},
      {"\xef\xbb\xbf" "x y\n", {"x y"}},
      {"\xef\xbb\xbf", {}},
      {"\xef\xbb", {"\xef\xbb"}},
      {"a\xef\xbb\xbf\n", {"a\xef\xbb\xbf"}},
  };
  for (const Case& c : cases) {
    e2e::writeFile(dir.file("t"), c.content);
    TableInput reader(QByteArray::fromStdString(dir.file("t")));
    EXPECT_EQ(readAll(reader), c.lines) << c.content;
    reader.rewind();
    EXPECT_EQ(readAll(reader), c.lines) << c.content;
  }
}

// Files under /sys state a size of a page but hold a few bytes: the reader must stop at the
// real end instead of returning empty lines forever.
TEST(TableReading, FileEndingBeforeItsStatedSize) {
  const QByteArray name = "/sys/class/net/lo/address";
  // The expected line plus its line feed is 18 bytes, so the case this test targets arises only
  // when the stated size is larger.
  if (!QFile::exists(name) || QFile(name).size() <= 18) GTEST_SKIP() << "no suitable /sys file";
  TableInput reader(name);
  std::vector<std::string> lines;
  std::string_view line;
  while (lines.size() < 5 && reader.next(line)) lines.push_back(std::string(line));
  EXPECT_EQ(lines, std::vector<std::string>{"00:00:00:00:00:00"});
}

TEST(TableFiles, UnopenableInputFails) {
  e2e::TempDir dir;
  EXPECT_EXIT(TableInput(QByteArray::fromStdString(dir.file("none"))), testing::ExitedWithCode(1), "");
}

// TableOutput exits with status 1 when its name resolves to any listed input, here through a
// symbolic link, and must leave that input unchanged.
TEST(TableFiles, WriterRefusesAnInputThroughAnyName) {
  e2e::TempDir dir;
  e2e::writeFile(dir.file("in"), "keep\n");
  ASSERT_EQ(symlink(dir.file("in").c_str(), dir.file("link").c_str()), 0);
  const QByteArray in = QByteArray::fromStdString(dir.file("in"));
  const QByteArray link = QByteArray::fromStdString(dir.file("link"));
  const QByteArray other = QByteArray::fromStdString(dir.file("other"));
  // The linked input is second in the list, so the check must cover the whole list, not just its
  // first entry.
  EXPECT_EXIT(TableOutput(link, {other, in}), testing::ExitedWithCode(1), "");
  EXPECT_EQ(e2e::readFile(dir.file("in")), "keep\n");
  {
    // A name that matches none of the inputs is written normally; close comes before the file is
    // read back.
    TableOutput writer(other, {in});
    writer.put("x\n");
    writer.close();
  }
  EXPECT_EQ(e2e::readFile(dir.file("other")), "x\n");
}

}  // namespace
