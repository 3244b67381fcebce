// The loader's parse loop per instruction set (loop_*.cpp), each a
// PieceLoop (hex/instruction_sets.hpp), for the list of instruction sets.
#pragma once

#include <cstddef>

#include "hex/hex_variants.hpp"
#include "srec/record.hpp"

namespace kestro {

LineResult loadPiecesPlain(const char *text, std::size_t starts,
                           std::size_t held, RomImage &rom,
                           DecodeFunction decode, std::size_t &done);

#if defined(KESTRO_HEX_SSE2)
LineResult loadPiecesSse2(const char *text, std::size_t starts,
                          std::size_t held, RomImage &rom,
                          DecodeFunction decode, std::size_t &done);
#endif

#if defined(KESTRO_HEX_AVX2)
LineResult loadPiecesAvx2(const char *text, std::size_t starts,
                          std::size_t held, RomImage &rom,
                          DecodeFunction decode, std::size_t &done);
#endif

} // namespace kestro
