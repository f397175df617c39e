// What every utility mode does with the bytes of its input table: a byte-order mark at the
// start is no part of the first field, and every byte of a copied field comes out as it went
// in, valid in the locale's encoding or not.
#include <QString>
#include <QVector>

#include <algorithm>

#include "tests/utilities/mode_table.h"
#include "utilities/lines.h"

namespace {

using moderun::kModes;
using moderun::Mode;

// The input is in.txt, the list ids.txt; the output is out.txt (or its first piece).
moderun::Outcome runOn(const Mode& r, const std::string& table, const std::string& ids) {
  return moderun::run(r.word, {{"in.txt", table}, {"ids.txt", ids}},
                      moderun::invocation(r, {"-file", "in.txt", "-out", "out.txt"}), moderun::firstOutput(r, "out.txt"));
}

TEST(InputBytes, ByteOrderMarkIsNoPartOfTheFirstField) {
  const std::string table = "m1\tA\t0.5\nm1\tA/B\t0.1\nm2\tB\t2\n";
  for (const Mode& r : kModes) {
    SCOPED_TRACE(r.word);
    const moderun::Outcome plain = runOn(r, table, "m1\n");
    const moderun::Outcome marked = runOn(r, "\xEF\xBB\xBF" + table, "m1\n");
    EXPECT_EQ(plain.status, 0);
    EXPECT_FALSE(plain.output.empty());
    EXPECT_EQ(marked.status, plain.status);
    EXPECT_EQ(marked.output, plain.output);
    EXPECT_EQ(marked.err, "");
  }
}

struct Written {
  int status;
  std::string console;
  std::string output;
};

Written runIn(const Mode& r, const std::string& table, const std::string& ids, const std::string& locale) {
  e2e::TempDir dir;
  e2e::writeFile(dir.file("in.txt"), table);
  e2e::writeFile(dir.file("ids.txt"), ids);
  moderun::Words words = {"-M", r.word};
  const moderun::Words options = moderun::invocation(r, {"-file", "in.txt", "-out", "out.txt"});
  words.insert(words.end(), options.begin(), options.end());
  const e2e::RunResult result = e2e::run(words, dir.path(), {{"LC_ALL", locale}});
  const std::string output = moderun::firstOutput(r, "out.txt");
  const std::string out = e2e::fileExists(dir.file(output)) ? e2e::readFile(dir.file(output)) : "<none>";
  return {result.status, e2e::maskTimes(result.out) + result.err, out};
}

std::string replaced(std::string text, char mark, const std::string& bytes) {
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += bytes.size()) text.replace(at, 1, bytes);
  return text;
}

// The modes, extractid keeping the rows whose marker contains m1: here the markers carry more
// bytes than m1.
std::vector<Mode> withContains(std::vector<Mode> modes) {
  for (Mode& r : modes)
    if (r.word == "extractid") r.options = {"-column", "1", "-contains", "m1"};
  return modes;
}

// Each mode that copies fields, on names and markers holding a Latin-1 letter, an invalid
// UTF-8 sequence and a stray continuation byte: the output is what the same table with a
// plain letter in their place gives, with the bytes put back.
TEST(InputBytes, BytesOfCopiedFieldsPassThrough) {
  const std::string table = "m1Q\tAQ\t0.5\nm1Q\tAQ/B\t0.1\nm1Q\tB\t2\nm2\tBQ\t2\n";
  const std::vector<Mode> runs = withContains(kModes);
  for (const std::string locale : {"C.UTF-8", "C"}) {
    for (const Mode& r : runs) {
      SCOPED_TRACE(r.word + " in " + locale);
      const Written plain = runIn(r, table, "m1Q\nAQ\n", locale);
      EXPECT_EQ(plain.status, 0);
      EXPECT_NE(plain.output.find('Q'), std::string::npos);
      for (const std::string bytes : {"\xE9", "\xC3\x28", "\x80\xFF"}) {
        const Written raw = runIn(r, replaced(table, 'Q', bytes), replaced("m1Q\nAQ\n", 'Q', bytes), locale);
        EXPECT_EQ(raw.status, 0);
        EXPECT_EQ(raw.console, plain.console);
        EXPECT_TRUE(raw.output == replaced(plain.output, 'Q', bytes)) << raw.output;
      }
    }
  }
}

// A line longer than two read blocks, the table reader's and changedelim's, is read whole by
// every mode that reads lines.
TEST(InputBytes, LinesLongerThanTheReadBuffer) {
  const std::string longField(2 * std::max(kReadBlock, kCopyBlock) + 1000, 'x');
  const std::string table = "1\t" + longField + "\n2\tb\n";
  const std::vector<moderun::ModeCase> cases = {
      {"changedelim", {{"t", table}}, {"-file", "t", "-out", "o", "-delim2", "comma"}, 0, "running changeDelim()\n",
       {{"o", "1," + longField + "\n2,b\n"}}},
      {"extract", {{"t", table}}, {"-file", "t", "-out", "o", "-delim", "tab", "-columns", "2", "-rows", "1-2"}, 0,
       "running extract()\n\n", {{"o", longField + "\nb\n"}}},
      {"extractid", {{"t", table}}, {"-file", "t", "-out", "o", "-column", "1", "-is", "1"}, 0,
       "running extractID()\n\n", {{"o", "1\t" + longField + "\n"}}},
      {"fragmentrows", {{"t", table}}, {"-file", "t", "-out", "o", "-fragmentsize", "1"}, 0,
       "running fragmentRows()\nResults are in o with prepended indexes\n", {{"1_o", "1\t" + longField + "\n"}, {"2_o", "2\tb\n"}}},
      {"multifilter", {{"t", table}}, {"-file", "t", "-out", "o", "-header", "no", "-filter", "1_SE_2"}, 0,
       "running mutifilter()\n\n", {{"o", table}}},
      {"remseqdup", {{"t", table}}, {"-file", "t", "-out", "o", "-column", "2"}, 0, "running remSeqDup()\n\n",
       {{"o", longField + " 1\nb 1\n"}}},
  };
  for (const moderun::ModeCase& c : cases) moderun::expectCase(c.name, c);
}

}  // namespace

namespace {

// text (UTF-8) in UTF-16 or UTF-32, with its byte-order mark.
std::string encoded(const std::string& text, bool wide, bool little) {
  std::string bytes;
  const auto unit = [&](uint32_t u, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (little ? i : size - 1 - i);
      bytes += static_cast<char>((u >> shift) & 0xFF);
    }
  };
  unit(0xFEFF, wide ? 4 : 2);
  for (const uint32_t c : QString::fromUtf8(text.data(), static_cast<int>(text.size())).toUcs4()) {
    if (!wide && c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10), 2);
      unit(0xDC00 + ((c - 0x10000) & 0x3FF), 2);
    } else {
      unit(c, wide ? 4 : 2);
    }
  }
  return bytes;
}

// Mend: a table in UTF-16 or UTF-32 with its byte-order mark is read as the same table in
// UTF-8 by every mode but changedelim, which copies bytes; the output is UTF-8.
TEST(InputBytes, Utf16And32TablesReadAsUtf8) {
  const std::string table = "m1\xC3\xA9\tA\t0.5\r\nm1\xC3\xA9\tA/B\t0.1\nm2\t\xF0\x9F\x98\x80\t2\n";
  const std::string ids = "m1\xC3\xA9\nA\n";
  for (const Mode& r : withContains(kModes)) {
    const Written plain = runIn(r, table, ids, "C.UTF-8");
    EXPECT_EQ(plain.status, 0) << r.word;
    EXPECT_NE(plain.output, "") << r.word;
    for (const bool wide : {false, true}) {
      for (const bool little : {false, true}) {
        SCOPED_TRACE(r.word + (wide ? " UTF-32" : " UTF-16") + (little ? "LE" : "BE"));
        const std::string wideTable = encoded(table, wide, little);
        const Written decoded = runIn(r, wideTable, encoded(ids, wide, little), "C.UTF-8");
        EXPECT_EQ(decoded.status, 0);
        EXPECT_EQ(decoded.console, plain.console);
        if (r.word != "changedelim") {
          EXPECT_TRUE(decoded.output == plain.output) << decoded.output;
        } else {
          // The byte path: tabs become commas, and the last line gets its line feed.
          std::string bytes = wideTable;
          for (char& c : bytes) c = c == '\t' ? ',' : c;
          if (bytes.back() != '\n') bytes += '\n';
          EXPECT_TRUE(decoded.output == bytes);
        }
      }
    }
  }
}

// transpose reads a decoded table in every pass, however many.
TEST(InputBytes, Utf16TableTransposedInPasses) {
  std::string table;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 7; ++c) table += (c ? "\t" : "") + std::string("\xC3\xA9") + std::to_string(r * 10 + c);
    table += "\n";
  }
  Mode plain = moderun::modeNamed("transpose");
  plain.options = {"-delim", "tab", "-col-chunk", "2"};
  const Written expected = runIn(plain, table, "", "C");
  const Written decoded = runIn(plain, encoded(table, false, true), "", "C");
  EXPECT_EQ(decoded.console, expected.console);
  EXPECT_TRUE(decoded.output == expected.output) << decoded.output;
  EXPECT_EQ(std::count(expected.output.begin(), expected.output.end(), '\n'), 7);
}

}  // namespace
