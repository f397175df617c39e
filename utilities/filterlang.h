// The row filter language of multifilter: a list of terms "column_comparison_value", each
// comparing one cell of a line with a threshold, combined with "and" or "or".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>
#include <vector>

#include "utilities/fields.h"

// What a term tests. The two missing-value codes have no keyword: they come from a term whose
// value part is the missing word.
enum ComparisonCode : int32_t {
  kIsNotMissing = -1,
  kIsMissing = 0,
  kSmaller = 1,        // "S"
  kSmallerEqual = 2,   // "SE"
  kEqual = 3,          // "E"
  kLarger = 4,         // "L"
  kLargerEqual = 5,    // "LE"
  kNotEqual = 6,       // "NE"
};

struct FilterTerm {
  int32_t column = 0;   // 1-based field number
  int32_t absolute = 0; // 1: compare the cell's absolute value
  ComparisonCode comparison = kEqual;
  double threshold = 0;  // 0 for the missing-value codes
};

struct FilterParse {
  std::vector<FilterTerm> terms;
  QString error;  // the message that ends the run, empty when the filter is sound
};

// Parses a "-filter" value. With a header, column parts are looked up among headerNames;
// without one they are 1-based column numbers. Terms are parsed in order and the first fault
// stops the parse. Names and the missing word are compared as bytes.
FilterParse parseFilter(const QByteArray& text, bool header, const QList<QByteArray>& headerNames,
                        const QByteArray& missing);

// Normalises a comparison word to one of the six codes; false when it names none.
bool parseComparison(const QString& word, ComparisonCode* code);

// The outcome of testing one line.
struct LineTest {
  bool passes = false;
  int64_t failedTerm = 0;  // 1-based term whose present cell is not a number; 0 when none
};

// Tests the fields of one line against every term (all are evaluated, so an unreadable cell is
// found even when the outcome is already decided). A field beyond the end of the line reads as
// the empty text.
LineTest testLine(const std::vector<FilterTerm>& terms, const QStringList& fields,
                  const QString& missing, bool ignoreMissing, bool orLogic);
// The same on a line's field views (split at least as far as the highest term column) and
// the missing word's bytes.
LineTest testLine(const std::vector<FilterTerm>& terms, const Fields& fields, std::string_view missing,
                  bool ignoreMissing, bool orLogic);
