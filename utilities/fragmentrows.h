// Piece names of fragmentrows.
#pragma once

#include <QByteArray>

// Name of piece k of base: append style "base_k"; otherwise k and "_" go in front of the
// last path component ("dir/x.out" -> "dir/1_x.out"), so pieces stay in base's directory.
QByteArray pieceName(const QByteArray& base, int k, bool append);

// The number k of the piece of base that a file named `entry` in base's directory is (its name
// without the directory), or 0 when it is none.
int pieceNumber(const QByteArray& entry, const QByteArray& base, bool append);
