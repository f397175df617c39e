/*
 * Maps delimiter keywords to delimiter bytes through seven fixed tables. delimiterOption reads an
 * option's bytes, or the given absent word, and hands them to delimiterFor. delimiterFor picks the
 * table through delimiterKeywords and scans its rows in order. A word that no row names yields the
 * table's fallback text, or the word itself when the fallback is null.
 */
#include "utilities/delimiters.h"

#include <cstring>

#include "utilities/options.h"

namespace {

// Any unknown word becomes a single blank here, so "pipe" gives " ".
const DelimiterKeywords kBasic = {
    {{"tab", "\t"}, {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"}}, " "};

const DelimiterKeywords kExtended = {{{"tab", "\t"},
                                      {"space", " "},
                                      {"comma", ","},
                                      {"semicolon", ";"},
                                      {"colon", ":"},
                                      {"slash", "\\"},
                                      {"bslash", "/"},
                                      {"dash", "-"},
                                      {"quote", "\""},
                                      {"squote", "'"}},
                                     "\t"};

const DelimiterKeywords kName = {{{"tab", "\t"},
                                  {"space", " "},
                                  {"comma", ","},
                                  {"semicolon", ";"},
                                  {"colon", ":"},
                                  {"slash", "\\"}},
                                 "/"};

// With a null fallback an unknown word passes through unchanged: "|" gives "|", and the empty word
// gives the empty delimiter.
const DelimiterKeywords kCombination = {{{"tab", "\t"},
                                         {"space", " "},
                                         {"comma", ","},
                                         {"semicolon", ";"},
                                         {"colon", ":"},
                                         {"bslash", "\\"},
                                         {"slash", "/"},
                                         {"divide", "/"},
                                         {"div", "/"},
                                         {"dash", "-"},
                                         {"subtract", "-"},
                                         {"quote", "\""},
                                         {"squote", "'"},
                                         {"point", "."},
                                         {"period", "."},
                                         {"dot", "."},
                                         {"add", "+"},
                                         {"sum", "+"},
                                         {"star", "*"},
                                         {"multiply", "*"},
                                         {"asterisk", "*"}},
                                        nullptr};

const DelimiterKeywords kStandard = {{{"tab", "\t"},
                                      {"space", " "},
                                      {"comma", ","},
                                      {"semicolon", ";"},
                                      {"colon", ":"},
                                      {"bslash", "\\"},
                                      {"slash", "/"},
                                      {"dash", "-"},
                                      {"quote", "\""},
                                      {"squote", "'"}},
                                     "\t"};

// Both "tab" and "TAB" are listed because matching is case-sensitive; "Tab" matches neither and
// stays "Tab".
const DelimiterKeywords kLiteral = {
    {{"tab", "\t"}, {"TAB", "\t"}, {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"}},
    nullptr};

// Only this table maps a keyword to the empty string: "none" makes changedelim replace the input
// delimiter with nothing.
const DelimiterKeywords kLiteralOutput = {{{"tab", "\t"},
                                           {"TAB", "\t"},
                                           {"space", " "},
                                           {"comma", ","},
                                           {"semicolon", ";"},
                                           {"colon", ":"},
                                           {"none", ""}},
                                          nullptr};

}  // namespace

const DelimiterKeywords& delimiterKeywords(DelimiterTable table) {
  switch (table) {
    case DelimiterTable::Basic: return kBasic;
    case DelimiterTable::Extended: return kExtended;
    case DelimiterTable::Name: return kName;
    case DelimiterTable::Combination: return kCombination;
    case DelimiterTable::Standard: return kStandard;
    case DelimiterTable::Literal: return kLiteral;
    case DelimiterTable::LiteralOutput: return kLiteralOutput;
  }
  // Reached only by a value outside the enumerators; such a value then behaves as the Basic table.
  return kBasic;
}

QByteArray delimiterFor(DelimiterTable table, const QByteArray& word) {
  const DelimiterKeywords& keywords = delimiterKeywords(table);
  // Rows are tried in order and the first equal word wins, so a repeated word keeps its earliest
  // delimiter.
  for (const DelimiterKeyword& row : keywords.rows)
    if (word == row.word) return QByteArray(row.delimiter);
  // With Standard, "comma" gives ","; "pipe" matches no row and gives a tab.
  return keywords.fallback ? QByteArray(keywords.fallback) : word;
}

QByteArray delimiterOption(const char* option, DelimiterTable table, const char* absent) {
  // The absent word goes through the same table as a given one: combifilter's "-iddelim" default
  // "" with Combination yields the empty delimiter.
  return delimiterFor(table, byteOption(option).value_or(QByteArray(absent)));
}
