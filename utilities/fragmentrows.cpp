#include "utilities/fragmentrows.h"

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

// Where base's last path component starts.
int leafStart(const QByteArray& base) { return base.lastIndexOf('/') + 1; }

// The smallest number of a piece that already exists as the same file as input, or 0. Pieces
// live in base's directory, so that directory's entries are all the names they can have.
int pieceThatIsInput(const QByteArray& base, bool append, const QByteArray& input) {
  const QByteArray dir = leafStart(base) > 0 ? base.left(leafStart(base)) : QByteArray(".");
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.constData()), closedir);
  if (!listing) return 0;  // then each piece is checked as it is opened
  int first = 0;
  while (const dirent* entry = readdir(listing.get())) {
    const int k = pieceNumber(entry->d_name, base, append);
    if (k > 0 && (first == 0 || k < first) && sameFile(pieceName(base, k, append), input)) first = k;
  }
  return first;
}

// How many pieces of `size` lines the input's non-empty lines fill (at least one); the input
// is read to its end and rewound.
int64_t pieceCount(TableInput& reader, int size) {
  int64_t lines = 0;
  std::string_view line;
  while (reader.next(line)) lines += !line.empty();
  reader.rewind();
  return std::max<int64_t>(1, (lines + size - 1) / size);
}

}  // namespace

QByteArray pieceName(const QByteArray& base, int k, bool append) {
  if (append) return base + "_" + QByteArray::number(k);
  const int leaf = leafStart(base);
  return base.left(leaf) + QByteArray::number(k) + "_" + base.mid(leaf);
}

int pieceNumber(const QByteArray& entry, const QByteArray& base, bool append) {
  const QByteArray leaf = base.mid(leafStart(base));
  QByteArray number;
  if (append) {
    if (!entry.startsWith(leaf + "_")) return 0;
    number = entry.mid(leaf.size() + 1);
  } else {
    if (!entry.endsWith("_" + leaf)) return 0;
    number = entry.left(entry.size() - leaf.size() - 1);
  }
  // Piece numbers are written in decimal without leading zeros.
  if (number.isEmpty() || number[0] == '0' || number.size() > 10) return 0;
  for (const char c : number)
    if (c < '0' || c > '9') return 0;
  const long long k = number.toLongLong();
  return k <= INT_MAX ? static_cast<int>(k) : 0;
}

void fragmentRows() {
  const QByteArray file = fileOption();
  const QByteArray base = outputOption(file);
  const int size = std::max(1, intOption("-fragmentsize", 1));
  const bool append = textOption("-style") == QString("append");

  say("running fragmentRows()\n");
  int piece = 1, count = 0;
  TableInput reader(file);
  // A piece that would overwrite the input is refused before any piece is written.
  const int clash = pieceThatIsInput(base, append, file);
  if (clash > 0 && clash <= pieceCount(reader, size)) refuseOverwrite(pieceName(base, clash, append), file);
  auto writer = std::make_unique<TableOutput>(pieceName(base, piece, append), QList<QByteArray>{file});

  const auto nextPiece = [&] {
    writer->close();
    writer.reset();
    writer = std::make_unique<TableOutput>(pieceName(base, ++piece, append), QList<QByteArray>{file});
    count = 0;
  };
  std::string_view line;
  for (;;) {
    // Lines that need no change go to the piece in bulk, straight from the read buffer.
    std::string_view run;
    if (count == size && reader.nextRun(1, run) == 0) {
      // The next line, if any, goes through the line path below.
    } else if (count == size) {
      nextPiece();
      count = 1;
      writer->put(run);
      continue;
    } else if (const size_t lines = reader.nextRun(static_cast<size_t>(size - count), run)) {
      count += static_cast<int>(lines);
      writer->put(run);
      continue;
    }
    if (!reader.next(line)) break;
    if (line.empty()) continue;
    if (count == size) nextPiece();
    ++count;
    writer->put(line);
    writer->put('\n');
  }
  reader.close();
  writer->close();

  say("Results are in " + base + (append ? " with appended indexes\n" : " with prepended indexes\n"));
  if (count != size) say(QString("Attn! Last file contains %1 rows\n").arg(count));
}
