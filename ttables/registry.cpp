/*
 * Fills or empties each table's lists through the registry; builders append, so empty them before
 * building again.
 */
#include "ttables/registry.h"

void buildReferenceTables() {
  for (const ReferenceTable& table : kReferenceTables) table.build();
}

void emptyReferenceTables() {
  for (const ReferenceTable& table : kReferenceTables) table.p->clear();
  for (const ReferenceTable& table : kReferenceTables) table.t->clear();
}
