// Prints the scan's table P for a grid of (n, T), one "n T P" line each, for
// bench/pvalue_accuracy.py to compare with the exact two-sided t-test P.
//   pvalue_table [n ...]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scan/pvalue.h"
#include "ttables/ttables.h"

int main(int argc, char** argv) {
  for (auto build : {df10, df20, df40, df65, df100, df150, df250, df500, df1000, df5000, df10000,
                     df50000})
    build();
  std::vector<int> ns;
  for (int i = 1; i < argc; ++i) ns.push_back(std::atoi(argv[i]));
  if (ns.empty()) ns = {12, 13, 30, 102, 103, 1002, 1003, 5000, 10002, 10003, 100000};
  // T from 0.5 up in steps of 1/64 of a factor of e reaches P far below 1e-100 at every n.
  for (int n : ns)
    for (double T = 0.5; T < 40; T *= 1.0157484150795182)
      std::printf("%d %.17g %.17g\n", n, T, pValueFromT(T, n));
}
