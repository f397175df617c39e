#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

// Writes one line with every occurrence of from replaced by to, and one line feed.
void writeLine(FILE* out, std::string_view line, std::string_view from, std::string_view to) {
  size_t start = 0;
  for (size_t at; (at = line.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    fwrite(line.data() + start, 1, at - start, out);
    fwrite(to.data(), 1, to.size(), out);
  }
  fwrite(line.data() + start, 1, line.size() - start, out);
  fputc('\n', out);
}

std::string_view view(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

// Copies the file byte for byte, lines of any length, with the input delimiter replaced by
// the output delimiter.
void changeDelim() {
  const std::optional<QByteArray> file = bytesOption("-file");
  if (!file) fail();
  const QByteArray out = bytesOption("-out").value_or(*file + ".out");
  const QByteArray from = delimiterFor(DelimiterTable::Literal, bytesOption("-delim1").value_or("tab"));
  const QByteArray to = delimiterFor(DelimiterTable::LiteralOutput, bytesOption("-delim2").value_or("tab"));
  if (from == to) fail();

  say("running changeDelim()\n");
  refuseOverwrite(QFile::decodeName(out), QFile::decodeName(*file));
  FILE* input = fdopen(openInput(QFile::decodeName(*file), "input"), "r");
  if (!input) fail();
  FILE* output = fdopen(openOutput(QFile::decodeName(out), "output"), "w");
  if (!output) fail();

  char* line = nullptr;
  size_t capacity = 0;
  bool first = true;
  for (ssize_t length; (length = getline(&line, &capacity, input)) >= 0; first = false) {
    std::string_view text(line, static_cast<size_t>(length));
    // A UTF-8 byte-order mark marks the encoding; it is not part of the first field.
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    writeLine(output, text, view(from), view(to));
  }
  free(line);
  if (ferror(input)) fail("Error reading file '" + QFile::decodeName(*file) + "'\n");
  fclose(input);
  if (ferror(output) || fclose(output) != 0) fail("Error writing file '" + QFile::decodeName(out) + "'\n");
}
