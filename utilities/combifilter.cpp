// combifilter: for every two-name combination row, tests whether its value beats the values of
// its two single names for the same marker, and reports the rows that beat at least one.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "utilities/common.h"
#include "utilities/rowcolumns.h"
#include "utilities/utilities.h"

namespace {

// The value of each (marker, name) pair's first single-name row. The key is the marker, a line
// feed and the name: no line holds a line feed, so no two pairs meet whatever the delimiter.
// Keys and values lie one after another in one buffer; the index is a table of 8-byte slots,
// so an entry costs little more than its bytes.
class SingleValues {
 public:
  // Adds the pair unless it is there already.
  void add(std::string_view key, double value) {
    if ((count_ + 1) * 10 > slots_.size() * 7) grow();
    const uint64_t hash = hashOf(key);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] == 0) {
        slots_[i] = (static_cast<uint64_t>(text_.size()) + 1) | (hash & kTagBits);
        const uint32_t size = static_cast<uint32_t>(key.size());
        text_.append(reinterpret_cast<const char*>(&size), sizeof size);
        text_.append(key.data(), key.size());
        text_.append(reinterpret_cast<const char*>(&value), sizeof value);
        ++count_;
        return;
      }
      if (matches(slots_[i], hash, key)) return;
    }
  }

  // The first value of the pair, or false when it has none.
  bool find(std::string_view key, double* value) const {
    if (count_ == 0) return false;
    const uint64_t hash = hashOf(key);
    for (size_t i = hash & mask_; slots_[i] != 0; i = (i + 1) & mask_) {
      if (matches(slots_[i], hash, key)) {
        const size_t at = static_cast<size_t>((slots_[i] & ~kTagBits) - 1);
        std::memcpy(value, text_.data() + at + sizeof(uint32_t) + keyAt(at).size(), sizeof *value);
        return true;
      }
    }
    return false;
  }

  void clear() {
    std::vector<uint64_t>().swap(slots_);
    std::string().swap(text_);
    count_ = 0;
  }

 private:
  // The top 16 bits of a slot hold 16 bits of the key's hash, so that most unequal keys are
  // told apart without reading them.
  static constexpr uint64_t kTagBits = uint64_t(0xffff) << 48;

  static uint64_t hashOf(std::string_view key) {
    const uint64_t h = std::hash<std::string_view>()(key);
    return h ^ (h >> 29) * 0x9e3779b97f4a7c15ULL;
  }
  std::string_view keyAt(size_t at) const {
    uint32_t size;
    std::memcpy(&size, text_.data() + at, sizeof size);
    return std::string_view(text_.data() + at + sizeof size, size);
  }
  bool matches(uint64_t slot, uint64_t hash, std::string_view key) const {
    return (slot & kTagBits) == (hash & kTagBits) && keyAt(static_cast<size_t>((slot & ~kTagBits) - 1)) == key;
  }
  void grow() {
    std::vector<uint64_t> old(std::max<size_t>(1024, slots_.size() * 2), 0);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const uint64_t slot : old) {
      if (slot == 0) continue;
      const uint64_t hash = hashOf(keyAt(static_cast<size_t>((slot & ~kTagBits) - 1)));
      size_t i = hash & mask_;
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<uint64_t> slots_;  // 0: empty; else 1 + the entry's offset in text_, and the tag
  size_t mask_ = 0;
  size_t count_ = 0;
  std::string text_;  // per entry: key size (4 bytes), key, value (8 bytes)
};

}  // namespace

void combiFilter() {
  const QByteArray file = fileOption();
  const QByteArray out = outputOption(file);
  const QByteArray delimBytes = delimiterOption("-delim", DelimiterTable::Standard, "tab");
  const std::string_view delim = view(delimBytes);
  const QByteArray iddelimBytes = delimiterOption("-iddelim", DelimiterTable::Combination, "");
  const std::string_view iddelim = view(iddelimBytes);
  double factor = 1;
  if (const std::optional<QString> text = textOption("-factor")) {
    factor = readReal(*text);
    if (factor <= 0) {
      say("Factor = 1\n");
      factor = 1;
    }
  }
  const RowColumns columns = rowColumnOptions(12);
  const bool larger = textOption("-dir") == QStringLiteral("larger");
  const std::optional<QString> thresholdText = textOption("-threshold");
  const double threshold = thresholdText ? readReal(*thresholdText) : larger ? 1e-50 : 1e+50;
  const QByteArray missing = byteOption("-missing").value_or("NA");
  const bool missingOk = textOption("-missing-ok") == QStringLiteral("yes");
  const bool header = textOption("-header") != QStringLiteral("no");

  say("running combiFilter()\n\n");

  TableInput reader(file);
  TableOutput output(out, {file});

  // A field beyond the end of a short row reads as the empty text.
  const size_t width = static_cast<size_t>(std::max({columns.name, columns.value, columns.marker}));
  const auto isCombination = [&](std::string_view name) {
    return iddelim.empty() || name.find(iddelim) != std::string_view::npos;
  };
  std::string key;  // marker, line feed, name; reused
  const auto keyOf = [&](std::string_view marker, std::string_view name) -> std::string_view {
    key.assign(marker.data(), marker.size());
    key += '\n';
    key.append(name.data(), name.size());
    return key;
  };

  // First pass: the value of each (marker, name) pair's first single-name row.
  SingleValues single;
  std::string_view line;
  Fields fields;
  if (header) reader.next(line);
  while (reader.next(line)) {
    if (line.empty()) continue;
    fields.split(line, delim, width);
    const std::string_view name = fields.at(static_cast<size_t>(columns.name));
    if (isCombination(name)) continue;
    bool ok = false;
    const double value = readRealBytes(fields.at(static_cast<size_t>(columns.value)), &ok);
    if (!ok) continue;
    single.add(keyOf(fields.at(static_cast<size_t>(columns.marker)), name), value);
  }

  for (const char* word : {"Marker", "Trait1", "Trait2", "Combination", "Trait1", "Trait2"}) {
    output.put(word);
    output.put(delim);
  }
  output.put("OK\n");

  // Second pass: the combination rows.
  reader.rewind();
  int64_t row = 0;
  if (header && reader.next(line)) row = 1;
  std::vector<std::string_view> parts;
  while (reader.next(line)) {
    if (line.empty()) continue;
    ++row;
    fields.split(line, delim, width);
    const std::string_view name = fields.at(static_cast<size_t>(columns.name));
    if (!isCombination(name)) continue;
    bool ok = false;
    const double v = readRealBytes(fields.at(static_cast<size_t>(columns.value)), &ok);
    if (!ok) continue;
    if (!(larger ? v >= threshold : v <= threshold)) continue;
    const std::string_view marker = fields.at(static_cast<size_t>(columns.marker));
    splitParts(name, iddelim, parts);
    if (parts.size() != 2) fail(QStringLiteral("Trait name on row %1 contains error\n").arg(row));
    int beaten = 0;
    bool found[2];
    double u[2];
    for (int i = 0; i < 2; ++i) {
      found[i] = single.find(keyOf(marker, parts[static_cast<size_t>(i)]), &u[i]);
      if (!found[i]) {
        if (missingOk) ++beaten;
      } else if (larger ? v / factor >= u[i] : u[i] >= v * factor) {
        ++beaten;
      }
    }
    if (beaten == 0) continue;
    output.put(marker);
    output.put(delim);
    output.put(parts[0]);
    output.put(delim);
    output.put(parts[1]);
    output.put(delim);
    output.putReal(v);
    for (int i = 0; i < 2; ++i) {
      output.put(delim);
      if (found[i])
        output.putReal(u[i]);
      else
        output.put(view(missing));
    }
    output.put(delim);
    output.putInt(beaten);
    output.put('\n');
  }
  single.clear();
  reader.close();
  output.close();
}
