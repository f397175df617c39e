// A plain genotype file cut into jobs by byte ranges, so that each worker reads its own text
// and no thread reads or copies the whole file: a job owns the lines that start in its range,
// and reads each of them whole, past the range's end where the last one goes on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/largearrays.h"

struct RangeLines {
  size_t offset = 0;   // where the first line of the range starts in the text
  bool atEnd = false;  // the text runs to the end of the file (its last line may lack a line feed)
  int error = 0;       // errno of a failed read; the text then holds the whole lines before it
};

// Reads into text (emptied first) the lines of the file fd that start at a position in
// [begin, end), begin < end: from the first line start at or after begin (begin itself when
// it is 0 or follows a line feed) up to the line feed that ends the last of them, or up to the
// file's end. No line starts there when the range lies within a longer line: then the text
// is empty. Throws std::bad_alloc when the text can get no room.
RangeLines readRangeLines(int fd, int64_t begin, int64_t end, LargeBytes* text);

// Bytes of the first line of the file fd, its line feed included; at most limit (also when
// the line is longer or has no line feed). 0 when nothing can be read.
int64_t firstLineBytes(int fd, int64_t limit);
