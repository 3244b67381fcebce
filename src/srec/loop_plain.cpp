// The loader's portable loop, built on every target: word-at-a-time line
// feeds, the plain decoding.
#include "srec/loops.hpp"

#define KESTRO_LOOP_TARGET
#include "srec/loop.hpp"

namespace kestro {
namespace {

struct PlainCodec {
  static std::size_t decode(const char *digits, std::size_t n, RomCell *cells) {
    // Any return other than `n` makes wholePiece() end the load with a syntax error, so a bad
    // digit has to show up as a different count.
    return decodePairs(digits, n, cells);
  }
  static std::uint64_t lineFeeds(const char *text) {
    return lineFeedsPlain(text);
  }
  static bool readHeader(const char *fields, unsigned addressBytes, int &count,
                         std::int64_t &address) {
    return readHeaderPlain(fields, addressBytes, count, address);
  }
};

} // namespace

LineResult loadPiecesPlain(const char *text, std::size_t starts,
                           std::size_t held, RomImage &rom,
                           DecodeFunction decode, std::size_t &done) {
  // Common records are decoded by PlainCodec; `decode` is only passed on to handlePiece(), for the
  // pieces that take the exact path.
  return loadPiecesWith<PlainCodec>(text, starts, held, rom, decode, done);
}

} // namespace kestro
