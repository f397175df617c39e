#include "scan/pvalue.h"

#include <algorithm>

#include "app/globals.h"
#include "ttables/tablerule.h"

namespace {

struct Table {
  const QList<double>& p;
  const QList<double>& t;
};

// The table with the smallest tabulated df not below the regression's n - 2; the 10 df table
// also serves every n below 12, the 50000 df table every n above 10002.
Table tableFor(int n) {
  if (n <= 12) return {p10, t10};
  if (n <= 22) return {p20, t20};
  if (n <= 42) return {p40, t40};
  if (n <= 67) return {p65, t65};
  if (n <= 102) return {p100, t100};
  if (n <= 152) return {p150, t150};
  if (n <= 252) return {p250, t250};
  if (n <= 502) return {p500, t500};
  if (n <= 1002) return {p1000, t1000};
  if (n <= 5002) return {p5000, t5000};
  if (n <= 10002) return {p10000, t10000};
  return {p50000, t50000};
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
