/*
 * Turns a filter text into FilterTerm values and tests lines against them. parseFilter splits the
 * text into terms, resolves each column by header name or number, reads the comparison through
 * parseComparison and the threshold as a number, and maps the missing word to the two
 * missing-value codes. Both testLine forms give testCells a lookup of cells by 1-based column;
 * testCells reads each cell as a number, applies compare and combines the outcomes with and or or.
 */
#include "utilities/filterlang.h"

#include "utilities/numbers.h"
#include "utilities/lines.h"

namespace {

// Builds messages such as numbered("Function ", 2, " contains error\n") = "Function 2 contains
// error\n".
QString numbered(const char* head, int64_t k, const char* tail) {
  return QString::fromLatin1(head) + QString::number(k) + QString::fromLatin1(tail);
}

}  // namespace

bool parseComparison(const QString& word, ComparisonCode* code) {
  QString w = word;
  // Each replacement runs once over the whole word, left to right, so "eee" stays an error.
  static const char* const kSteps[][2] = {{"l", "L"},   {"s", "S"},   {"n", "N"},
                                          {"e", "E"},   {"EE", "E"},  {"ES", "SE"},
                                          {"EL", "LE"}, {"EN", "NE"}};
  // Letters are made upper case, then a doubled E is merged and E is moved behind S, L or N: "el"
  // becomes "EL", then "LE", which is code 5.
  for (const auto& step : kSteps) {
    w.replace(QLatin1String(step[0]), QLatin1String(step[1]), Qt::CaseSensitive);
  }
  static const char* const kWords[] = {"S", "SE", "E", "L", "LE", "NE"};
  // Position i in kWords is code i + 1, matching the enum's order from kSmaller to kNotEqual.
  for (int i = 0; i < 6; ++i) {
    if (w == QLatin1String(kWords[i])) {
      *code = static_cast<ComparisonCode>(i + 1);
      return true;
    }
  }
  return false;
}

namespace {

// Removes every "abs:", in any mix of upper and lower case; true when there was one.
bool removeAbs(QByteArray& column) {
  bool found = false;
  // The position is not advanced after a removal, so "abs:abs:x" loses both.
  for (int at = 0; at + 4 <= column.size();) {
    if (qstrnicmp(column.constData() + at, "abs:", 4) == 0) {
      column.remove(at, 4);
      found = true;
    } else {
      ++at;
    }
  }
  return found;
}

}  // namespace

FilterParse parseFilter(const QByteArray& text, bool header, const QList<QByteArray>& headerNames,
                        const QByteArray& missing) {
  FilterParse result;
  QByteArray value = text;
  // '*' may stand for '_' and ';' for ','; after the split a trailing comma leaves an empty piece,
  // which has one part and is refused.
  value.replace('*', '_');
  value.replace(';', ',');
  const QList<QByteArray> pieces = value.split(',');
  int64_t k = 0;
  for (const QByteArray& piece : pieces) {
    ++k;
    const QList<QByteArray> parts = piece.split('_');
    if (parts.size() != 3) {
      result.error = QStringLiteral("Filter incorrectly defined\n");
      return result;
    }
    FilterTerm term;
    QByteArray column = parts[0];
    term.absolute = removeAbs(column) ? 1 : 0;
    if (header) {
      // The name is looked up after "abs:" has been removed; indexOf counts from 0, hence the + 1
      // below.
      const int at = headerNames.indexOf(column);
      if (at < 0) {
        result.error = QStringLiteral("Header ID not found\n");
        return result;
      }
      term.column = at + 1;
    } else {
      bool ok = false;
      term.column = readInt(QString::fromLocal8Bit(column), &ok);
      // Fields count from 1: column 0 or below would address no field of any line.
      if (!ok || term.column < 1) {
        result.error = numbered("IDnumber ", k, " incorrectly defined\n");
        return result;
      }
    }
    if (!parseComparison(QString::fromLatin1(parts[1]), &term.comparison)) {
      result.error = numbered("Function ", k, " contains error\n");
      return result;
    }
    if (parts[2] == missing) {
      // Only E turns into is-missing; every other comparison, "NE" or "S" alike, becomes
      // is-not-missing.
      term.comparison = term.comparison == kEqual ? kIsMissing : kIsNotMissing;
      term.threshold = 0;
    } else {
      bool ok = false;
      term.threshold = readRealBytes(view(parts[2]), &ok);
      if (!ok) {
        result.error = numbered("Value at ", k, " contains error\n");
        return result;
      }
    }
    result.terms.push_back(term);
  }
  return result;
}

namespace {

bool compare(ComparisonCode code, double v, double t) {
  switch (code) {
    // The missing-value codes reach here only for a present cell: is-not-missing then holds,
    // is-missing does not.
    case kIsNotMissing: return true;
    case kIsMissing: return false;
    case kSmaller: return v < t;
    case kSmallerEqual: return v <= t;
    case kEqual: return v == t;
    case kLarger: return v > t;
    case kLargerEqual: return v >= t;
    case kNotEqual: return v != t;
  }
  return false;
}

}  // namespace

namespace {

template <typename CellAt>
LineTest testCells(const std::vector<FilterTerm>& terms, CellAt cellAt, std::string_view missing,
                   bool ignoreMissing, bool orLogic) {
  LineTest result;
  int64_t holding = 0;
  int64_t k = 0;
  for (const FilterTerm& term : terms) {
    ++k;
    const std::string_view cell = cellAt(term.column);
    bool holds;
    if (cell == missing) {
      // On a missing cell, is-not-missing and every numeric term hold only when ignoreMissing is
      // set.
      holds = ignoreMissing || term.comparison == kIsMissing;
    } else {
      bool ok = false;
      double v = readRealBytes(cell, &ok);
      // The first unreadable cell ends the test with passes false; later terms are not read.
      if (!ok) {
        result.failedTerm = k;
        return result;
      }
      if (term.absolute && v < 0) v = -v;
      holds = compare(term.comparison, v, term.threshold);
    }
    if (holds) ++holding;
  }
  // With no terms, and-logic passes (0 of 0) and or-logic fails.
  result.passes = orLogic ? holding > 0 : holding == static_cast<int64_t>(terms.size());
  return result;
}

}  // namespace

LineTest testLine(const std::vector<FilterTerm>& terms, const Fields& fields, std::string_view missing,
                  bool ignoreMissing, bool orLogic) {
  const auto cellAt = [&](int32_t column) { return column >= 1 ? fields.at(static_cast<size_t>(column)) : std::string_view(); };
  return testCells(terms, cellAt, missing, ignoreMissing, orLogic);
}

LineTest testLine(const std::vector<FilterTerm>& terms, const QStringList& fields,
                  const QString& missing, bool ignoreMissing, bool orLogic) {
  // The bytes vector is filled before any view is taken and lives until testCells returns, so the
  // views stay valid.
  std::vector<QByteArray> bytes;
  for (const QString& field : fields) bytes.push_back(field.toLocal8Bit());
  const QByteArray missingBytes = missing.toLocal8Bit();
  const auto cellAt = [&](int32_t column) {
    return column >= 1 && static_cast<size_t>(column) <= bytes.size() ? view(bytes[static_cast<size_t>(column) - 1])
                                                                       : std::string_view();
  };
  return testCells(terms, cellAt, view(missingBytes), ignoreMissing, orLogic);
}
