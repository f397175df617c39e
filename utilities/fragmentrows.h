// Piece names of fragmentrows.
#pragma once

#include <QString>

// Name of piece k of base: append style "base_k"; otherwise k and "_" go in front of the
// last path component ("dir/x.out" -> "dir/1_x.out"), so pieces stay in base's directory.
QString pieceName(const QString& base, int k, bool append);
