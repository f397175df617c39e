#include "utilities/utilities.h"

// Not built yet: the mode runs nothing.
void multiFilter() {}
