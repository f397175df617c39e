#include "scan/scan.h"

void getData() {}
