#include "scan/scan.h"

void markerStatistics() {}
float getInfo() { return -1.0f; }
