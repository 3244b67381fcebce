// Prints the names of the instruction sets the running CPU can run, one a
// line, as the tool finds them: for the tests that hide CPU features from
// a process of its own (a tunable of the C library, an emulated CPU).
#include <cstdio>

#include "isa/instruction_set.hpp"

int main() {
  for (const kestro::InstructionSet &set : kestro::instructionSets()) {
    std::printf("%s\n", set.name);
  }
  return 0;
}
