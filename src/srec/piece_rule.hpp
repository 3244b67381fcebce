// The piece rule: the one rule that makes the loader exact.
//
// The input is handled in pieces, as a 1000-byte fgets() buffer takes it:
// a piece starts where the one before ended (the first at the input's
// start) and runs up to and including the first line feed among its next
// loaderMaxPiece bytes, or over all of them when none is a line feed, or to
// the end of the input when that comes first. A longer physical line thus
// arrives as several pieces, each handled as a line of its own.
//
// Every path that cuts a piece (the reader's top-up, each loop's fast and
// exact paths) finds the first line feed its own way and takes the length
// from pieceLength().
#pragma once

#include <cstddef>

namespace kestro {

inline constexpr std::size_t loaderMaxPiece = 999;

// The length of the piece that starts a text of which `seen` bytes are
// known, the first line feed among them at offset `lineFeed` (`seen` or
// more when none is); `inputEnds`: no byte follows those `seen`. 0 while
// they do not decide the piece: no line feed, fewer than loaderMaxPiece
// bytes, and the input goes on.
constexpr std::size_t pieceLength(std::size_t lineFeed, std::size_t seen,
                                  bool inputEnds) {
  const std::size_t reach = seen < loaderMaxPiece ? seen : loaderMaxPiece;
  if (lineFeed < reach) {
    return lineFeed + 1;
  }
  if (reach == loaderMaxPiece || inputEnds) {
    return reach;
  }
  return 0;
}

// Every piece that starts `loaderMaxPiece` bytes or more before the end of
// what is known is decided by those bytes alone, whatever follows them.
constexpr std::size_t piecesWithWholeWindows(std::size_t held) {
  return held >= loaderMaxPiece ? held - (loaderMaxPiece - 1) : 0;
}

} // namespace kestro
