#pragma once

// Two-sided P for a t statistic T > 0 from the reference tables, chosen by n, the number of
// individuals used (n >= 2).
double pValueFromT(double T, int n);
