#include "scan/scan.h"

// Not built yet: the scan runs nothing.
void switches() {}
