// File identity checks shared by every mode that writes a file.
#pragma once

#include <QString>

// True when both names exist and are the same file (same device and inode), whatever path,
// link or spelling leads there.
bool sameFile(const QString& a, const QString& b);
