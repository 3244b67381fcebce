// The S-record grammar: one piece of the input (piece_rule.hpp) to its
// outcome, storing the data bytes of a data record into the image.
//
// A data record, fields at fixed positions right after the kind digit:
//
//   S1 cc aaaa       dd dd ... dd kk
//   S2 cc aaaaaa     dd dd ... dd kk
//   S3 cc aaaaaaaa   dd dd ... dd kk
//
//   cc  byte count: address bytes + data bytes + 1 checksum byte
//   a   load address, 2, 3 or 4 bytes
//   dd  data bytes, stored at consecutive addresses
//   kk  checksum, never read; everything after the last data byte is ignored
//
// S0 and S5 lines are skipped unread, S7, S8 and S9 end the load, any other
// kind is a syntax error. Leading white space is allowed; white space inside
// the fields is not.
#pragma once

#include <cstddef>
#include <string_view>

#include "hex/hex.hpp"
#include "image/rom_image.hpp"

namespace kestro {

enum class LineResult : int { next, end, syntaxError, rangeError };

// Position of the first byte of `text` that is not C-locale white space
// (space, \t, \n, \v, \f, \r); text.size() when there is none.
std::size_t skipSpace(std::string_view text);

// True when `text` is non-empty and every byte is a hexadecimal digit.
bool isHexString(std::string_view text);

// The piece of `length` bytes at `line`, by the grammar, step by step.
// `decode` stores a data run that lies whole in the piece and the image.
LineResult handleLine(const char *line, std::size_t length, RomImage &rom,
                      DecodeFunction decode);

// The piece that starts at `piece`, cut by the piece rule from its window
// of `window` bytes (loaderMaxPiece, or fewer where the input ends: the
// pieceWindow() of the bytes left), then handleLine(). Sets `length` to the
// piece's size.
LineResult handlePiece(const char *piece, std::size_t window, RomImage &rom,
                       DecodeFunction decode, std::size_t &length);

} // namespace kestro
