// The six delimiter keyword tables. A keyword is compared exactly and case-sensitively with
// the table's rows in order; the first match decides; every other word (the empty word
// included) gets the table's fallback. Each mode names the table it uses.
#pragma once

#include <QByteArray>
#include <vector>

enum class DelimiterTable {
  Basic,          // extract, transpose "-delim"; fallback a blank
  Extended,       // singlemath, multicount, remseqdup, findbetter, multifilter "-delim"; fallback a tab
  Name,           // multicount, findbetter "-iddelim"; fallback "/"
  Combination,    // combifilter "-iddelim"; fallback the word itself
  Standard,       // combifilter, extractid "-delim"; fallback a tab
  Literal,        // changedelim "-delim1", combitable "-delim"; fallback the word itself
  LiteralOutput,  // changedelim "-delim2": Literal plus "none" -> the empty string
};

struct DelimiterKeyword {
  const char* word;
  const char* delimiter;
};

struct DelimiterKeywords {
  std::vector<DelimiterKeyword> rows;
  const char* fallback;  // nullptr: the word itself is the delimiter
};

const DelimiterKeywords& delimiterKeywords(DelimiterTable table);

// The delimiter the table gives for word.
QByteArray delimiterFor(DelimiterTable table, const QByteArray& word);

// An option's value, as the command line's bytes (options.h), turned into its delimiter;
// `absent` is the word that stands for the option when it is not given ("space", "tab", ...).
QByteArray delimiterOption(const char* option, DelimiterTable table, const char* absent);
