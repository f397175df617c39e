#include "scan/pvalue.h"

double pValueFromT(double, int) { return -1.0; }
