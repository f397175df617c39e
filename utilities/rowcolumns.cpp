/*
 * Reads the three column options in a fixed order; columnOption ends the run with the option's own
 * message as soon as one is below 1.
 */
#include "utilities/rowcolumns.h"

#include "utilities/common.h"

namespace {

int columnOption(const char* word, int absent, const char* message) {
  // Text that is no integer reads as 0, so it fails too.
  const int column = intOption(word, absent);
  if (column < 1) fail(message);
  return column;
}

}  // namespace

RowColumns rowColumnOptions(int valueAbsent) {
  RowColumns c;
  c.name = columnOption("-column", 2, "Column must be greater than 1\n");
  c.value = columnOption("-valuecolumn", valueAbsent, "Valuecolumn must be greater than 1\n");
  c.marker = columnOption("-markercolumn", 1, "Markercolumn must be greater than 1\n");
  return c;
}
