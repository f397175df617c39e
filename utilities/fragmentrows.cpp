#include "utilities/fragmentrows.h"

#include <algorithm>
#include <memory>

#include "utilities/common.h"
#include "utilities/utilities.h"

QString pieceName(const QString& base, int k, bool append) {
  if (append) return base + "_" + QString::number(k);
  const int name = base.lastIndexOf(QChar('/')) + 1;
  return base.left(name) + QString::number(k) + "_" + base.mid(name);
}

void fragmentRows() {
  const QString file = fileOption();
  const QString base = outputOption(file);
  const int size = std::max(1, intOption("-fragmentsize", 1));
  const bool append = textOption("-style") == QString("append");

  say("running fragmentRows()\n");
  int piece = 1, count = 0;
  TableInput reader(file);
  auto writer = std::make_unique<TableOutput>(pieceName(base, piece, append), QStringList{file});

  const auto nextPiece = [&] {
    writer->close();
    writer.reset();
    writer = std::make_unique<TableOutput>(pieceName(base, ++piece, append), QStringList{file});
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
