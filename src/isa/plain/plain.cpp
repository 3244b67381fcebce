// The plain instruction set, built on every target.
#define KESTRO_SET_TARGET
#include "isa/plain/codec.hpp"
#include "isa/set_entry.hpp"

namespace kestro {
namespace {

constexpr InstructionSet entry = setEntry<PlainCodec>("plain", {}, nullptr);

} // namespace

const InstructionSet *plainEntry() { return &entry; }

} // namespace kestro
