// Column and row lists: items "a" or "a-b" (1-based, both ends included) separated by "," or
// ";". An item with two or more "-" is ignored; a part that is no integer (the empty part
// included) reads as 0, so "-3" is (0, 3), "3-" is (3, 0) and "" is (0, 0).
#pragma once

#include <QString>
#include <vector>

struct ColumnRange {
  int start;
  int end;
  bool holds(int n) const { return start <= n && n <= end; }
  bool operator==(const ColumnRange& o) const { return start == o.start && end == o.end; }
};

using ColumnRanges = std::vector<ColumnRange>;

// The ranges of a list value, in item order.
ColumnRanges parseRanges(const QString& value);

// True when at least one range holds n.
bool selects(const ColumnRanges& ranges, int n);

// Limits every range end to width; starts stay, so a range starting beyond width selects
// nothing.
void clampEnds(ColumnRanges& ranges, int width);
