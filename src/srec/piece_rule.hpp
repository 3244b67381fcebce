// The piece rule: the one rule that makes the loader exact.
//
// The input is handled in pieces, as a 1000-byte fgets() buffer takes it:
// a piece starts where the one before ended (the first at the input's
// start) and runs up to and including the first line feed among its next
// loaderMaxPiece bytes, or over all of them when none is a line feed, or to
// the end of the input when that comes first. A longer physical line thus
// arrives as several pieces, each handled as a line of its own.
//
// A piece's window is the bytes that decide it: the loaderMaxPiece bytes
// from its start, or fewer where the input ends first (pieceWindow()).
// Every path that cuts a piece takes its length from pieceLength(), and
// the paths that search a window for its first line feed byte by byte do
// it with firstLineFeed(); the reader's top-up asks pieceLength() only
// whether the first piece is decided yet.
#pragma once

#include <cstddef>
#include <cstring>

namespace kestro {

inline constexpr std::size_t loaderMaxPiece = 999;

// The bytes of a piece's window among the `left` bytes known from its
// start.
constexpr std::size_t pieceWindow(std::size_t left) {
  return left < loaderMaxPiece ? left : loaderMaxPiece;
}

// The length of the piece that starts a text of which `seen` bytes are
// known, the first line feed among them at offset `lineFeed` (`seen` or
// more when none is); `inputEnds`: no byte follows those `seen`. 0 while
// they do not decide the piece: no line feed, fewer than loaderMaxPiece
// bytes, and the input goes on.
constexpr std::size_t pieceLength(std::size_t lineFeed, std::size_t seen,
                                  bool inputEnds) {
  const std::size_t reach = pieceWindow(seen);
  if (lineFeed < reach) {
    return lineFeed + 1;
  }
  if (reach == loaderMaxPiece || inputEnds) {
    return reach;
  }
  return 0;
}

// Offset from `text` of the first line feed among text[from..to), or `to`
// when none is (from <= to).
inline std::size_t firstLineFeed(const char *text, std::size_t from,
                                 std::size_t to) {
  const void *lineFeed = std::memchr(text + from, '\n', to - from);
  return lineFeed != nullptr ? static_cast<std::size_t>(
                                   static_cast<const char *>(lineFeed) - text)
                             : to;
}

// Every piece that starts `loaderMaxPiece` bytes or more before the end of
// the `held` bytes known has its whole window among them, and so is
// decided by them alone, whatever follows: those that start before this
// bound. The block reader computes it once and hands it on
// (HeldPieces::whole).
constexpr std::size_t piecesWithWholeWindows(std::size_t held) {
  return held >= loaderMaxPiece ? held - (loaderMaxPiece - 1) : 0;
}

} // namespace kestro
