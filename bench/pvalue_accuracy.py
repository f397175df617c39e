#!/usr/bin/env python3
"""How far the scan's table P lies from the exact two-sided t-test P (df = n - 2).

  cmake --build build --target bench && build/bench/pvalue_table | bench/pvalue_accuracy.py

Reads "n T P" lines, prints per n and per band of exact P the range of table P / exact P.
"""
import sys
from collections import defaultdict

import mpmath

mpmath.mp.dps = 40
bands = [(1e-5, 1), (1e-10, 1e-5), (1e-20, 1e-10), (1e-50, 1e-20),
         (1e-100, 1e-50), (1e-300, 1e-100)]
worst = defaultdict(lambda: [float("inf"), 0.0])
for line in sys.stdin:
    n, t, p = line.split()
    n, t, p = int(n), mpmath.mpf(t), float(p)
    df = n - 2
    exact = mpmath.betainc(df / 2, 0.5, 0, df / (df + t * t), regularized=True)
    for lo, hi in bands:
        if lo <= exact < hi and p > 1e-300:
            r = float(p / exact)
            w = worst[(n, lo)]
            w[0], w[1] = min(w[0], r), max(w[1], r)
print("n       exact P band        table P / exact P (min .. max)")
for (n, lo), (rmin, rmax) in sorted(worst.items(), key=lambda kv: (kv[0][0], -kv[0][1])):
    hi = dict(bands)[lo]
    print(f"{n:<7} [{lo:.0e}, {hi:.0e})  {rmin:.3g} .. {rmax:.3g}")
