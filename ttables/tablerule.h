// The layout shared by the twelve Student t reference tables: 942 rows, row 0 the sentinel
// (p -1, t -1), row 1 (p 1, t 0), rows 2 to 941 the p grid falling to 1e-300 with its quantiles.
#pragma once

#include <QList>

constexpr int kTableRows = 942;
constexpr int kLastRow = kTableRows - 1;

// The p column, the same doubles in every table (ttables/pgrid.cpp).
extern const double kPGrid[kTableRows];

// Appends one table's rows in order, each row's p before its t; the lists are not emptied first.
void appendTable(QList<double>& p, QList<double>& t, const double (&tColumn)[kTableRows]);
