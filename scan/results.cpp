#include "scan/scan.h"

void initializeAnalysis() {}
void statsOnly() {}
