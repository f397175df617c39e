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
  TableReader reader(file);
  auto writer = std::make_unique<TableWriter>(pieceName(base, piece, append), QStringList{file});

  QString line;
  while (reader.readLine(line)) {
    if (line.isEmpty()) continue;
    if (++count > size) {
      writer->close();
      writer.reset();
      writer = std::make_unique<TableWriter>(pieceName(base, ++piece, append), QStringList{file});
      count = 1;
    }
    writer->out() << line << '\n';
  }
  reader.close();
  writer->close();

  say("Results are in " + base + (append ? " with appended indexes\n" : " with prepended indexes\n"));
  if (count != size) say(QString("Attn! Last file contains %1 rows\n").arg(count));
}
