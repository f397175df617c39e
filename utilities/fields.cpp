#include "utilities/fields.h"

#include <algorithm>

size_t countFields(std::string_view text, std::string_view delim) {
  // One byte: a counting loop the compiler vectorises.
  if (delim.size() == 1) return static_cast<size_t>(std::count(text.begin(), text.end(), delim[0])) + 1;
  size_t n = 1;
  for (size_t at = 0; (at = text.find(delim, at)) != std::string_view::npos; at += delim.size()) ++n;
  return n;
}

void splitParts(std::string_view text, std::string_view delim, std::vector<std::string_view>& parts) {
  parts.clear();
  if (delim.empty()) {
    parts.push_back(std::string_view());
    for (size_t i = 0; i < text.size(); ++i) parts.push_back(text.substr(i, 1));
    parts.push_back(std::string_view());
    return;
  }
  size_t start = 0;
  for (size_t at; (at = findDelimiter(text, delim, start)) != std::string_view::npos; start = at + delim.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
}
