#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

// Writes text (whole lines, or the last line without its line feed) with every occurrence of
// from replaced by to. A delimiter never spans two lines, so whole blocks of lines are
// replaced at once.
void writeReplaced(TableOutput& out, char* text, size_t size, std::string_view from, std::string_view to) {
  if (from.find('\n') != std::string_view::npos) {
    out.put(std::string_view(text, size));  // never inside a line
  } else if (from.size() == 1 && to.size() == 1) {
    // One byte for another, in place: a loop the compiler vectorises.
    const char f = from[0], t = to[0];
    for (size_t i = 0; i < size; ++i) {
      const char c = text[i];
      text[i] = c == f ? t : c;  // a select, not a branch, so the loop vectorises
    }
    out.put(std::string_view(text, size));
  } else {
    const std::string_view all(text, size);
    size_t start = 0;
    for (size_t at; (at = findDelimiter(all, from, start)) != std::string_view::npos; start = at + from.size()) {
      out.put(all.substr(start, at - start));
      out.put(to);
    }
    out.put(all.substr(start));
  }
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
  const QByteArray& inName = *file;
  refuseOverwrite(out, inName);
  const int input = openInput(inName, "input");
  TableOutput output(out, {inName});

  std::vector<char> buffer(kCopyBlock);
  size_t kept = 0;  // bytes of a line not yet complete, at the front of the buffer
  bool first = true;
  for (;;) {
    if (kept == buffer.size()) buffer.resize(buffer.size() * 2);
    const ssize_t n = ::read(input, buffer.data() + kept, buffer.size() - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Error reading file '" + inName + "'\n");
    if (n == 0) break;
    const size_t end = kept + static_cast<size_t>(n);
    size_t start = 0;
    if (first) {
      if (end < 3) {
        kept = end;  // too short yet to tell a byte-order mark
        continue;
      }
      first = false;
      // A UTF-8 byte-order mark tells the encoding; it is not part of the first field.
      if (std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0) start = 3;
    }
    const void* feed = memrchr(buffer.data() + start, '\n', end - start);
    const size_t complete = feed ? static_cast<size_t>(static_cast<const char*>(feed) - buffer.data()) + 1 : start;
    writeReplaced(output, buffer.data() + start, complete - start, view(from), view(to));
    kept = end - complete;
    std::memmove(buffer.data(), buffer.data() + complete, kept);
  }
  size_t start = 0;
  if (first && kept >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0) start = 3;
  if (kept > start) {
    // What is left: the last line without its line feed, or a whole input shorter than a mark.
    writeReplaced(output, buffer.data() + start, kept - start, view(from), view(to));
    if (buffer[kept - 1] != '\n') output.put('\n');
  }
  ::close(input);
  output.close();
}
