// Everything the table utilities share; each mode includes this one header.
//
// A mode reads as its steps do, e.g.:
//   const QByteArray file = fileOption();           // "-file", or the missing-file message
//   const QByteArray out = outputOption(file);      // "-out", or file + ".out" and the notice
//   const QByteArray delim = delimiterOption("-delim", DelimiterTable::Basic, "space");
//   say("running extract()\n\n");
//   TableInput reader(file);                        // every input first: nothing is emptied
//   TableOutput writer(out, {file});                // when one is missing; never an input
//   std::string_view line;
//   Fields fields;
//   while (reader.next(line)) { fields.split(line, view(delim), highestColumn); ... }
//   reader.close();
//   writer.close();                                 // a write error ends the run
// Errors: fail("message\n") prints to standard output and exits with status 1; what the
// outputs gathered by then reaches their files first.
#pragma once

#include "utilities/columnrange.h"  // ColumnRange lists: parseRanges, selects, clampEnds
#include "utilities/console.h"      // say, fail, the shared messages
#include "utilities/delimiters.h"   // the six delimiter keyword tables
#include "utilities/numbers.h"      // readInt, readReal, formatReal ("%g")
#include "utilities/options.h"      // textOption, byteOption, intOption, bytesOption, fileOption, outputOption
#include "utilities/fields.h"       // Fields, countFields, findDelimiter: fields as views
#include "utilities/lines.h"        // TableInput, TableOutput: table files as bytes
#include "utilities/table.h"        // openInput, openOutput, sameFile, refuseOverwrite
