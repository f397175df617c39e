// The twelve Student t reference tables in building order, each with the program-wide lists
// its builder fills. Building, emptying and the P lookup's choice of table all go through it.
#pragma once

#include <QList>

#include "app/globals.h"
#include "ttables/ttables.h"

struct ReferenceTable {
  int df;              // degrees of freedom
  QList<double>* p;    // the table's p column
  QList<double>* t;    // the table's t column
  void (*build)();     // appends the table's rows to p and t
};

// Rising df; the P lookup relies on this order. Constant, so the lookup's walk over it folds
// into plain comparisons.
inline constexpr ReferenceTable kReferenceTables[] = {
    {10, &p10, &t10, df10},          {20, &p20, &t20, df20},
    {40, &p40, &t40, df40},          {65, &p65, &t65, df65},
    {100, &p100, &t100, df100},      {150, &p150, &t150, df150},
    {250, &p250, &t250, df250},      {500, &p500, &t500, df500},
    {1000, &p1000, &t1000, df1000},  {5000, &p5000, &t5000, df5000},
    {10000, &p10000, &t10000, df10000}, {50000, &p50000, &t50000, df50000},
};

// Runs every builder once, in registry order.
void buildReferenceTables();

// Empties all twenty-four lists: the p columns first, then the t columns, each in registry order.
void emptyReferenceTables();
