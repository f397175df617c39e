// Everything the table utilities share; each mode includes this one header.
//
// A mode reads as its steps do, e.g.:
//   const QString file = fileOption();              // "-file", or the missing-file message
//   const QString out = outputOption(file);         // "-out", or file + ".out" and the notice
//   const QString delim = delimiterOption("-delim", DelimiterTable::Basic, "space");
//   say("running extract()\n\n");
//   TableWriter writer(out, {file});                // output first; refuses to overwrite input
//   TableReader reader(file);
//   QString line;
//   while (reader.readLine(line)) { const QStringList fields = splitFields(line, delim); ... }
//   reader.close();
//   writer.close();                                 // a write error ends the run
// Errors: fail("message\n") prints to standard output and exits with status 1.
#pragma once

#include "utilities/columnrange.h"  // ColumnRange lists: parseRanges, selects, clampEnds
#include "utilities/console.h"      // say, fail, the shared messages
#include "utilities/delimiters.h"   // the six delimiter keyword tables
#include "utilities/numbers.h"      // readInt, readReal, formatReal ("%g")
#include "utilities/options.h"      // textOption, intOption, bytesOption, fileOption, outputOption
#include "utilities/fields.h"       // Fields, countFields, findDelimiter: fields as views
#include "utilities/lines.h"        // TableInput, TableOutput: table files as bytes
#include "utilities/table.h"        // TableReader, TableWriter, splitFields, fieldAt
