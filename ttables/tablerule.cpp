/*
 * Appends the shared p grid and one t column, row by row.
 */
#include "ttables/tablerule.h"

void appendTable(QList<double>& p, QList<double>& t, const double (&tColumn)[kTableRows]) {
  for (int row = 0; row < kTableRows; ++row) {
    p.append(kPGrid[row]);
    t.append(tColumn[row]);
  }
}
