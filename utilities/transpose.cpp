#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

constexpr int64_t kNoMore = -1;  // the line has no field left for later passes

// The bytes of at most `chunk` fields from the start of text: the window's cells, delimiters
// between them included. Returns where the next window starts in text, or kNoMore.
int64_t windowEnd(std::string_view text, std::string_view delim, int64_t chunk, size_t* size) {
  const size_t at = nthDelimiter(text, delim, static_cast<size_t>(chunk));
  if (at == std::string_view::npos) {
    *size = text.size();
    return kNoMore;
  }
  *size = at;
  return static_cast<int64_t>(at + delim.size());
}

// The line pieces of one pass, each held as one run of bytes in one buffer.
struct Window {
  std::string bytes;
  std::vector<size_t> start;   // piece r is bytes [start[r], start[r + 1])
  std::vector<size_t> cursor;  // the next cell of piece r to write

  void clear(size_t rows) {
    bytes.clear();
    start.assign(1, 0);
    start.reserve(rows + 1);
  }
  void add(std::string_view piece) {
    bytes.append(piece.data(), piece.size());
    start.push_back(bytes.size());
  }
};

}  // namespace

// Writes column c of the input as output line c, in passes of at most chunk columns so that
// memory holds chunk cells per input line, whatever the table's width. Each pass takes up every
// line where the last one stopped, so the table is split once, whatever the chunk.
void transpose() {
  const QByteArray file = fileOption();
  const QByteArray out = outputOption(file);
  const QByteArray delimBytes = delimiterOption("-delim", DelimiterTable::Basic, "space");
  const std::string_view delim = view(delimBytes);
  const int chunkOption = intOption("-col-chunk", 1000);
  const int columnsOption = intOption("-columns", 0);

  say("running transpose()\n\n");
  TableInput reader(file);
  TableOutput writer(out, {file});

  int64_t columns = columnsOption > 0 ? columnsOption : 0;  // N
  int64_t rows = 0;                                         // R, empty lines included
  int64_t tableBytes = 0;                                   // of all lines
  std::string_view line;
  while (reader.next(line)) {
    if (columnsOption == 0 || (columnsOption < 0 && rows == 0))
      columns = std::max<int64_t>(columns, static_cast<int64_t>(countFields(line, delim)));
    ++rows;
    tableBytes += static_cast<int64_t>(line.size());
  }

  const int64_t chunk = std::max<int64_t>(1, std::min<int64_t>(chunkOption, columns));
  const bool passes = chunk < columns;
  const size_t R = static_cast<size_t>(rows);
  // Where each line's next window starts (relative to the line), where the line lies in the
  // file, and how long its last window was: kept only when there is more than one pass.
  std::vector<int64_t> resume, lineStart, lineSize, lastSize;
  if (passes) {
    resume.assign(R, kNoMore);
    lineStart.assign(R, 0);
    lineSize.assign(R, 0);
    lastSize.assign(R, 0);
  }
  // When the file's bytes are the lines' bytes, later passes read only each line's window,
  // from where it starts.
  const bool direct = reader.linesAreFileBytes();
  Window window;
  // Room for a pass's cells from the start (all lines in one pass), so that the window does not
  // grow by doubling to twice what it holds.
  if (columns > 0) window.bytes.reserve(static_cast<size_t>(tableBytes / ((columns + chunk - 1) / chunk) + 4096));
  std::string scratch;
  std::vector<std::string> lines(16);
  for (int64_t offset = 0; offset < columns && rows > 0; offset += chunk) {
    window.clear(R);
    if (offset == 0 || !direct) {
      reader.rewind();
      size_t r = 0;
      // Lines beyond the measured R (the file grew since) have no place in the window.
      for (; r < R && reader.next(line); ++r) {
        if (offset == 0 && static_cast<int64_t>(countFields(line, delim)) != columns)
          say(QString("Column number unusual for row %1\n").arg(static_cast<qlonglong>(r + 1)));
        std::string_view rest = line;
        if (offset > 0) rest = resume[r] == kNoMore ? std::string_view() : line.substr(static_cast<size_t>(resume[r]));
        size_t size = 0;
        const int64_t next = windowEnd(rest, delim, chunk, &size);
        window.add(rest.substr(0, size));
        if (passes) {
          const int64_t from = offset == 0 ? 0 : resume[r];
          resume[r] = next == kNoMore || from == kNoMore ? kNoMore : from + next;
          lineStart[r] = reader.lineOffset();
          lineSize[r] = static_cast<int64_t>(line.size());
          lastSize[r] = static_cast<int64_t>(size);
        }
      }
      for (; r < R; ++r) window.add(std::string_view());
    } else {
      for (size_t r = 0; r < R; ++r) {
        if (resume[r] == kNoMore) {
          window.add(std::string_view());
          continue;
        }
        // Read about as much as the last window of this line took, more when it is not enough.
        const int64_t begin = lineStart[r] + resume[r];
        const int64_t left = lineSize[r] - resume[r];
        int64_t want = std::min(left, lastSize[r] + lastSize[r] / 4 + 256);
        for (;;) {
          scratch.resize(static_cast<size_t>(want));
          int64_t got = 0;
          while (got < want) {
            const ssize_t n = pread(reader.descriptor(), &scratch[static_cast<size_t>(got)],
                                    static_cast<size_t>(want - got), begin + got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("Error reading file '" + file + "'\n");
            if (n == 0) break;
            got += n;
          }
          scratch.resize(static_cast<size_t>(got));
          size_t size = 0;
          const int64_t next = windowEnd(scratch, delim, chunk, &size);
          if (next == kNoMore && got == want && want < left) {
            want = std::min(left, want * 2);  // the window goes on beyond what was read
            continue;
          }
          window.add(std::string_view(scratch).substr(0, size));
          resume[r] = next == kNoMore ? kNoMore : resume[r] + next;
          lastSize[r] = static_cast<int64_t>(size);
          break;
        }
      }
    }

    // Window column k is the k-th cell of every piece.
    window.cursor.assign(window.start.begin(), window.start.end() - 1);
    const std::string_view bytes = window.bytes;
    const int64_t end = std::min(offset + chunk, columns);
    // A few lines: each output line is written straight from the pieces. Many lines: output
    // lines are built a block at a time, each in its own buffer, so that every piece is read in
    // order rather than once per output line.
    // The block's lines are held at once: about 16 MB of them at most.
    const int64_t lineBytes = tableBytes / columns + static_cast<int64_t>(R);
    const size_t block = R <= 256 ? 1 : static_cast<size_t>(std::clamp<int64_t>((int64_t(16) << 20) / lineBytes, 1, 16));
    for (int64_t k = offset; k < end; k += static_cast<int64_t>(block)) {
      const size_t n = std::min(block, static_cast<size_t>(end - k));
      for (size_t j = 0; j < n; ++j) lines[j].clear();
      for (size_t r = 0; r < R; ++r) {
        size_t& at = window.cursor[r];
        const size_t stop = window.start[r + 1];
        for (size_t j = 0; j < n; ++j) {
          std::string_view cell;  // empty when no cell is left
          if (at <= stop) {
            const std::string_view piece = bytes.substr(at, stop - at);
            const size_t d = findDelimiter(piece, delim, 0);
            cell = piece.substr(0, d);
            at = d == std::string_view::npos ? stop + 1 : at + d + delim.size();
          }
          if (block == 1) {
            if (r > 0) writer.put(delim);
            writer.put(cell);
          } else {
            if (r > 0) lines[j].append(delim.data(), delim.size());
            lines[j].append(cell.data(), cell.size());
          }
        }
      }
      for (size_t j = 0; j < n; ++j) {
        if (block > 1) writer.put(lines[j]);
        writer.put('\n');
      }
    }
  }
  reader.close();
  writer.close();
}
