#include "scan/pvalue.h"

#include <algorithm>
#include <iterator>

#include "ttables/registry.h"
#include "ttables/tablerule.h"

namespace {

struct Table {
  const QList<double>& p;
  const QList<double>& t;
};

// The table with the smallest tabulated df not below the regression's n - 2 (so the first table
// also takes every n - 2 below its df), or the last table when n - 2 is above every df.
Table tableFor(int n) {
  for (const ReferenceTable& table : kReferenceTables)
    if (n - 2 <= table.df) return {*table.p, *table.t};
  const ReferenceTable& last = kReferenceTables[std::size(kReferenceTables) - 1];
  return {*last.p, *last.t};
}

}  // namespace

double pValueFromT(double T, int n) {
  const Table tb = tableFor(n);
  if (T >= tb.t.at(kLastRow)) return 1e-300;
  // The first row from row 1 up whose t exceeds T. The t column rises strictly, so a binary
  // search finds the same row as a scan upward.
  const auto first = tb.t.cbegin() + 1;
  const int k = static_cast<int>(std::upper_bound(first, tb.t.cbegin() + kTableRows, T) - tb.t.cbegin());
  const double p0 = tb.p.at(k - 1), p1 = tb.p.at(k);
  const double t0 = tb.t.at(k - 1), t1 = tb.t.at(k);
  return p0 - (T - t0) / (t1 - t0) * (p0 - p1);
}
