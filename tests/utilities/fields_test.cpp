// Field views against a plain split, for one-byte and longer delimiters, lines shorter and
// longer than a vector compare, and every limit on the fields wanted.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "utilities/fields.h"

namespace {

// Reference split that finds each occurrence of delim from left to right and cuts there, so n
// delimiters give n+1 parts; for example, "a\t\tb" split on "\t" gives "a", "", "b", and an empty
// line gives one empty part.
std::vector<std::string> plainSplit(const std::string& line, const std::string& delim) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The search resumes after the whole delimiter, so matches never overlap: "aaa" split on "aa"
  // matches only at 0 and gives "" and "a".
  for (size_t at; (at = line.find(delim, start)) != std::string::npos; start = at + delim.size())
    parts.push_back(line.substr(start, at - start));
  // The text after the last delimiter is always a part, even when empty, so "a\t" gives two parts.
  parts.push_back(line.substr(start));
  return parts;
}

// Every pattern of delimiters in one vector compare's sixteen bytes, dense ones included.
TEST(FieldViews, CountEveryPatternOfSixteenBytes) {
  // Bit i of mask puts a tab at position i of a 16-byte line, so every placement is checked,
  // including adjacent tabs and tabs at either edge.
  for (unsigned mask = 0; mask < 65536; ++mask) {
    std::string line(16, 'x');
    std::vector<size_t> at;
    for (size_t i = 0; i < 16; ++i)
      if (mask >> i & 1) line[i] = '\t', at.push_back(i);
    ASSERT_EQ(countFields(line, "\t"), at.size() + 1) << mask;
    // k runs one past the last tab, where nthDelimiter must give npos.
    for (size_t k = 1; k <= at.size() + 1; ++k)
      ASSERT_EQ(nthDelimiter(line, "\t", k), k <= at.size() ? at[k - 1] : std::string_view::npos) << mask;
  }
}

TEST(FieldViews, MatchAPlainSplitAtEveryLimit) {
  // A fixed seed makes every run draw the same lines, so a failure repeats.
  std::mt19937 random(5);
  Fields fields;
  for (const std::string delim : {"\t", ",", "<>", "aa"}) {
    for (int n = 0; n < 3000; ++n) {
      std::string line(random() % 70, 'x');
      // Lines of 0 to 69 characters drawn from an alphabet holding every delimiter's characters,
      // so matches, near matches and runs such as "aaa" all occur.
      for (char& c : line) c = "ab\t,<>"[random() % 6];
      const std::vector<std::string> all = plainSplit(line, delim);
      EXPECT_EQ(countFields(line, delim), all.size()) << line;
      // at is the offset of the k-th delimiter: the lengths of the fields before it plus the
      // widths of the earlier delimiters; for fields "ab" and "x" with "<>", the first delimiter
      // sits at 2.
      size_t at = 0;
      for (size_t k = 1; k <= all.size(); ++k) {
        at += all[k - 1].size();
        EXPECT_EQ(nthDelimiter(line, delim, k), k < all.size() ? at : std::string_view::npos) << line << " " << k;
        at += delim.size();
      }
      // The limits cover the small counts, exactly the field count, one past it, and size_t(-1) as
      // no limit at all.
      for (size_t upTo : {size_t(1), size_t(2), size_t(3), size_t(17), all.size(), all.size() + 1, size_t(-1)}) {
        fields.split(line, delim, upTo);
        const size_t expected = std::min(upTo, all.size());
        ASSERT_EQ(fields.size(), expected) << line << " up to " << upTo;
        for (size_t i = 0; i < expected; ++i) EXPECT_EQ(fields[i], all[i]) << line << " field " << i;
        EXPECT_EQ(fields.more(), upTo < all.size()) << line << " up to " << upTo;
        // An index past the kept fields reads as the empty text through at().
        EXPECT_EQ(fields.at(expected + 1), "");
      }
    }
  }
  fields.split("a\tb", "\t", 0);
  EXPECT_EQ(fields.size(), 0u);
}

// An empty delimiter cuts between every pair of characters and adds an empty part at each end, so
// "ab" gives four parts and "" gives two; each call replaces what parts held before.
TEST(FieldViews, PartsOfANameAsQtSplitsThem) {
  std::vector<std::string_view> parts;
  splitParts("A/B", "/", parts);
  EXPECT_EQ(parts, (std::vector<std::string_view>{"A", "B"}));
  splitParts("A/", "/", parts);
  EXPECT_EQ(parts, (std::vector<std::string_view>{"A", ""}));
  splitParts("ab", "", parts);
  EXPECT_EQ(parts, (std::vector<std::string_view>{"", "a", "b", ""}));
  splitParts("", "", parts);
  EXPECT_EQ(parts, (std::vector<std::string_view>{"", ""}));
}

}  // namespace
