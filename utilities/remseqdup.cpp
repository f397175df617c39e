// remseqdup: lists each run of equal consecutive cells of one column once, with its length.
#include <cstdint>
#include <string>

#include "utilities/common.h"
#include "utilities/utilities.h"

void remSeqDup() {
  const QByteArray file = fileOption();
  const QByteArray outName = outputOption(file);
  const QByteArray delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const int column = intOption("-column", 1);
  if (column < 1) fail("Column must be greater than 1\n");
  const bool header = textOption("-header") == QString("yes");

  say("running remSeqDup()\n\n");
  TableInput in(file);
  TableOutput out(outName, {file});

  std::string_view line;
  if (header) in.next(line);
  std::string current;  // reused: a new run copies into the same storage
  int64_t repeats = 0;  // lines of the current run after its first
  bool started = false;  // before the first data line there is no run
  Fields fields;
  const auto writeRun = [&] {
    out.put(current);
    out.put(' ');
    out.putInt(repeats + 1);
    out.put('\n');
  };
  while (in.next(line)) {
    if (line.empty()) continue;
    fields.split(line, view(delim), static_cast<size_t>(column));
    const std::string_view cell = fields.at(static_cast<size_t>(column));
    if (started && cell == current) {
      ++repeats;
    } else {
      // Every run is written, a run of empty cells too.
      if (started) writeRun();
      current.assign(cell.data(), cell.size());
      repeats = 0;
      started = true;
    }
  }
  if (started) writeRun();
  in.close();
  out.close();
}
