#include "scan/scan.h"

void dataAnalysis() {}
