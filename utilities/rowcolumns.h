// The name, value and marker column options that findbetter and combifilter share: each must
// be at least 1, and they are checked in this order.
#pragma once

struct RowColumns {
  int name;    // "-column"
  int value;   // "-valuecolumn"
  int marker;  // "-markercolumn"
};

// Reads the three options (absent: 2, valueAbsent, 1); a value below 1, or one that is no
// integer, ends the run with its message before the next option is looked at.
RowColumns rowColumnOptions(int valueAbsent);
