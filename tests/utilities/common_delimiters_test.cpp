// The delimiter keyword tables the utility modes share.
#include <gtest/gtest.h>

#include "utilities/delimiters.h"

namespace {

struct Case {
  const char* word;
  const char* delimiter;  // nullptr: the word itself
};

void expectTable(DelimiterTable table, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const QByteArray word(c.word);
    const QByteArray expected = c.delimiter ? QByteArray(c.delimiter) : word;
    EXPECT_EQ(delimiterFor(table, word), expected) << c.word;
  }
}

// Words that no table lists (or only some tables do) fall to each table's last row.
TEST(DelimiterKeywords, Basic) {
  // Matching is case-sensitive: "TAB" and "Tab" miss the "tab" row and get the Basic default, a
  // blank, as do the empty word and every word Basic does not list.
  expectTable(DelimiterTable::Basic,
              {{"tab", "\t"}, {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"},
               {"TAB", " "}, {"Tab", " "}, {"", " "}, {"slash", " "}, {"none", " "}, {"|", " "}});
}

TEST(DelimiterKeywords, Extended) {
  // Here "slash" gives a backslash and "bslash" a forward slash, the reverse of Combination and
  // Standard; any unlisted word, including "TAB" and the empty word, gets a tab.
  expectTable(DelimiterTable::Extended,
              {{"tab", "\t"}, {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"},
               {"slash", "\\"}, {"bslash", "/"}, {"dash", "-"}, {"quote", "\""}, {"squote", "'"},
               {"TAB", "\t"}, {"Tab", "\t"}, {"", "\t"}, {"dot", "\t"}, {"|", "\t"}});
}

TEST(DelimiterKeywords, Name) {
  // Name's default row is a forward slash, so "dash", which Extended lists, falls to "/" here.
  expectTable(DelimiterTable::Name,
              {{"tab", "\t"}, {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"},
               {"slash", "\\"}, {"bslash", "/"}, {"TAB", "/"}, {"", "/"}, {"dash", "/"}, {"|", "/"}});
}

TEST(DelimiterKeywords, Combination) {
  // Combination has several keywords for most symbols and returns any unlisted word unchanged, the
  // empty word included.
  expectTable(DelimiterTable::Combination,
              {{"tab", "\t"},      {"space", " "},    {"comma", ","},    {"semicolon", ";"},
               {"colon", ":"},     {"bslash", "\\"},  {"slash", "/"},    {"divide", "/"},
               {"div", "/"},       {"dash", "-"},     {"subtract", "-"}, {"quote", "\""},
               {"squote", "'"},    {"point", "."},    {"period", "."},   {"dot", "."},
               {"add", "+"},       {"sum", "+"},      {"star", "*"},     {"multiply", "*"},
               {"asterisk", "*"},  {"TAB", nullptr},  {"", nullptr},     {"|", nullptr},
               {"_x_", nullptr}});
}

TEST(DelimiterKeywords, Standard) {
  expectTable(DelimiterTable::Standard,
              {{"tab", "\t"}, {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"},
               {"bslash", "\\"}, {"slash", "/"}, {"dash", "-"}, {"quote", "\""}, {"squote", "'"},
               {"TAB", "\t"}, {"Tab", "\t"}, {"", "\t"}, {"dot", "\t"}});
}

TEST(DelimiterKeywords, Literal) {
  // Literal accepts "TAB" as well as "tab" but returns "Tab" and any other unlisted word,
  // including the empty word, as itself.
  expectTable(DelimiterTable::Literal,
              {{"tab", "\t"}, {"TAB", "\t"}, {"space", " "}, {"comma", ","}, {"semicolon", ";"},
               {"colon", ":"}, {"Tab", nullptr}, {"none", nullptr}, {"slash", nullptr},
               {"||", nullptr}, {"", nullptr}});
  // LiteralOutput maps "none" to the empty delimiter, while "None" is unlisted and comes back as
  // itself.
  expectTable(DelimiterTable::LiteralOutput,
              {{"tab", "\t"}, {"TAB", "\t"}, {"space", " "}, {"comma", ","}, {"semicolon", ";"},
               {"colon", ":"}, {"none", ""}, {"None", nullptr}, {"||", nullptr}});
}

}  // namespace
