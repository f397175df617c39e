// extractid: copies the lines in which one column, or any column, holds (or contains) a
// reference string; with "-dir" "exclude" the lines in which none does.
#include <algorithm>

#include "utilities/common.h"
#include "utilities/utilities.h"

void extractID() {
  const QByteArray file = fileOption();
  const QByteArray out = outputOption(file);
  const QByteArray delim = delimiterOption("-delim", DelimiterTable::Standard, "tab");
  int column = 0;
  if (const std::optional<QString> text = textOption("-column")) {
    bool ok = false;
    column = readInt(*text, &ok);
    if (!ok || column < 0) fail("Column must be greater than 1 or 0 (for all columns)\n");
  }
  const bool header = textOption("-header") == QStringLiteral("yes");
  const std::optional<QByteArray> is = byteOption("-is");
  const std::optional<QByteArray> contains = byteOption("-contains");
  const QByteArray word = is ? *is : contains ? *contains : QByteArray();
  const std::optional<QString> dir = textOption("-dir");
  const bool exclude = dir == QStringLiteral("exclude") || dir == QStringLiteral("out");

  say("running extractID()\n\n");

  TableInput reader(file);
  TableOutput writer(out, {file});

  std::string_view line;
  const size_t width = reader.next(line) ? countFields(line, view(delim)) : 1;
  if (width < static_cast<size_t>(column)) fail("Column number exceeded or wrong delimiter used\n");
  reader.rewind();

  if (header && reader.next(line)) {
    writer.put(line);
    writer.put('\n');
  }

  const std::string_view ref = view(word);
  const auto matches = [&](std::string_view cell) {
    return is ? cell == ref : cell.find(ref) != std::string_view::npos;
  };
  // Only as many fields as the test looks at are split; a field beyond the end of a short
  // row reads as the empty text.
  const size_t upTo = column > 0 ? static_cast<size_t>(column) : width;
  Fields fields;
  while (reader.next(line)) {
    if (line.empty()) continue;
    if (!is && !contains) fail("You have to select reference string (either '-is' or '-contains')\n");
    fields.split(line, view(delim), upTo);
    bool found = false;
    if (column > 0) {
      found = matches(fields.at(static_cast<size_t>(column)));
    } else {
      const size_t present = std::min(fields.size(), width);
      for (size_t n = 0; n < present && !found; ++n) found = matches(fields[n]);
      // The fields a short row lacks are all the empty text.
      if (!found && present < width) found = matches(std::string_view());
    }
    if (found != exclude) {
      writer.put(line);
      writer.put('\n');
    }
  }
  reader.close();
  writer.close();
}
