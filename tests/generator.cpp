/*
 * Builds S-record text and lists of chunk sizes from seeded random words. Most records go through
 * writeRecord(), wrapped by srecord() and srecordWithoutChecksum(); the random builders choose its
 * arguments and add digits, blanks, junk and line ends around the result. InputMaker instead
 * spells its own records, so that counts and data can disagree, and then damages the finished
 * text. Functions that take a std::mt19937 advance the caller's generator, so adding, dropping or
 * reordering a draw changes all inputs that follow for a given seed.
 */
#include "generator.hpp"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "image/rom_image.hpp"
#include "srec/piece_rule.hpp"

namespace kestro::test {

// The array of 17 is exactly the worst case: the 3 small sizes, 5 around the piece (reach 2) and 3
// around each of the three block values (reach 1), 3 + 5 + 9. A further edge or a wider reach
// needs a larger array, since nothing checks the bound here.
EdgeSizes edgeSizes(const ReadBlocks &blocks) {
  EdgeSizes edges{{1, 2, 3}, 3};
  for (const std::size_t edge :
       {loaderMaxPiece, blocks.alignment, blocks.firstBlock, blocks.block}) {
    const std::size_t reach = edge == loaderMaxPiece ? 2 : 1;
    // Starting at 1 when the edge is no larger than its reach keeps size 0 out of the plan and
    // stops the unsigned subtraction from wrapping.
    for (std::size_t size = edge > reach ? edge - reach : 1;
         size <= edge + reach; ++size) {
      const std::size_t *const first = edges.sizes.data();
      const std::size_t *const end = first + edges.count;
      // Edges may coincide or lie close together; a size found twice would be drawn more often by
      // randomPlanSize().
      if (std::find(first, end, size) == end) {
        edges.sizes[edges.count++] = size;
      }
    }
  }
  return edges;
}

// The low bit picks the branch and the remaining bits the size, so one word is enough. Word 7 is
// odd and takes edges.sizes[3], the piece less 2; word 6 is even and gives 1 + 3 = 4. Neither
// branch yields 0 with the sizes edgeSizes() makes.
std::size_t randomPlanSize(std::uint32_t word, const EdgeSizes &edges) {
  return (word & 1U) != 0 ? edges.sizes[(word >> 1) % edges.count]
                          : 1 + (word >> 1) % (3 * loaderMaxPiece);
}

std::vector<std::size_t> randomPlan(std::uint32_t seed, std::size_t count,
                                    const ReadBlocks &blocks) {
  const EdgeSizes edges = edgeSizes(blocks);
  std::mt19937 random(seed);
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    sizes.push_back(
        randomPlanSize(static_cast<std::uint32_t>(random()), edges));
  }
  return sizes;
}

std::string padded(std::string_view line, std::size_t width, char fill) {
  std::string text(line);
  text.resize(width, fill);
  return text;
}

namespace {

// Writes one record through `pair`, which both spells a byte and adds it to the running sum, so
// the count, address and data must be written before the checksum is taken. For S9 at address 0
// the count is 2 + 0 + 1 = 3, the sum is 3 and the low byte of ~3 is FC: S9030000FC. A given
// `count` or `checksum` replaces the computed one without any check against the data.
std::string writeRecord(unsigned kind, std::uint32_t address,
                        std::string_view data, std::optional<unsigned> count,
                        bool withChecksum, std::optional<unsigned> checksum,
                        bool lower) {
  static constexpr char upper[] = "0123456789ABCDEF";
  static constexpr char lowerDigits[] = "0123456789abcdef";
  const char *const digits = lower ? lowerDigits : upper;
  // The address field's bytes of each kind: S0, S1, S5, S9 two, S2, S6, S8
  // three, S3, S7 four.
  static constexpr unsigned addressBytes[10] = {2, 2, 3, 4, 2, 2, 3, 4, 3, 2};
  const unsigned width = addressBytes[kind % 10];
  std::string line = "S";
  line += static_cast<char>('0' + kind);
  unsigned sum = 0;
  // Masking first lets callers pass whole words, such as ~sum, a shifted address or a random draw:
  // only the low byte is spelt and summed.
  const auto pair = [&](unsigned value) {
    value &= 0xFF;
    sum += value;
    line += digits[value >> 4];
    line += digits[value & 0xF];
  };
  // The count covers the address, the data and the checksum byte, and the 1 is added even when the
  // checksum is left for the caller to append.
  pair(count.value_or(static_cast<unsigned>(width + data.size() + 1)));
  // The address goes out high byte first; bits above the kind's width are dropped, so an S1 record
  // keeps the low 16 bits.
  for (unsigned i = width; i-- > 0;) {
    pair(address >> (8 * i));
  }
  for (const char byte : data) {
    pair(static_cast<unsigned char>(byte));
  }
  if (withChecksum) {
    pair(checksum.value_or(~sum));
  }
  return line;
}

} // namespace

std::string srecord(unsigned kind, std::uint32_t address, std::string_view data,
                    std::optional<unsigned> checksum, bool lower) {
  return writeRecord(kind, address, data, std::nullopt, true, checksum, lower);
}

std::string srecordWithoutChecksum(unsigned kind, std::uint32_t address,
                                   std::string_view data,
                                   std::optional<unsigned> count) {
  return writeRecord(kind, address, data, count, false, std::nullopt, false);
}

// Record i holds i as two big-endian bytes at address 2i, so i = 1 gives S1050002000100. After
// 0x8000 records the address wraps to 0 while the data goes on counting.
std::string twoByteRecords(std::size_t size) {
  std::string text;
  // The last line is added while the text is still shorter than `size`, so it ends at most 14
  // bytes beyond and the reserve covers it.
  text.reserve(size + 16);
  for (unsigned i = 0; text.size() < size; ++i) {
    const char data[] = {static_cast<char>(i >> 8), static_cast<char>(i)};
    text += srecord(1, (2 * i) & 0xFFFE, {data, 2}, 0);
    text += '\n';
  }
  return text;
}

namespace {

constexpr std::size_t piece = loaderMaxPiece;

// `n` bytes from `random`, one a draw.
std::string randomBytes(std::size_t n, std::mt19937 &random) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) {
    bytes += static_cast<char>(random());
  }
  return bytes;
}

// The generator of mutatedFile().
class InputMaker {
public:
  explicit InputMaker(std::uint32_t seed) : random(seed) {}

  std::string file() {
    std::string text;
    const int records = static_cast<int>(below(30));
    for (int i = 0; i < records; ++i) {
      text += record();
    }
    if (below(3) != 0) {
      text += pick({"S9030000FC", "S804000000FB", "S70500000000FA", "S9"}) +
              lineEnd();
      if (below(2) == 0) {
        text += record(); // never read
      }
    }
    const int mutations = below(3) == 0 ? 0 : static_cast<int>(1 + below(6));
    for (int i = 0; i < mutations; ++i) {
      mutate(text);
    }
    return text;
  }

private:
  std::mt19937 random;

  // `bound` must not be 0. The callers pass constants, the size of a list with entries, or a
  // text's size after testing that it is not empty.
  std::uint32_t below(std::uint32_t bound) { return random() % bound; }

  std::string pick(std::initializer_list<const char *> choices) {
    return *(choices.begin() +
             below(static_cast<std::uint32_t>(choices.size())));
  }

  // Spells the low `digits` digits of `value` and drops higher ones. The case is drawn once a
  // call, so one record can mix both cases between its fields.
  std::string hexDigits(std::uint32_t value, int digits) {
    static constexpr char upper[] = "0123456789ABCDEF";
    static constexpr char lower[] = "0123456789abcdef";
    const char *set = below(4) == 0 ? lower : upper;
    std::string out;
    for (int i = digits - 1; i >= 0; --i) {
      out += set[(value >> (4 * i)) & 0xF];
    }
    return out;
  }

  std::string lineEnd() {
    switch (below(8)) {
    case 0:
      return "\r\n";
    case 1:
      return " junk\n";
    default:
      return "\n";
    }
  }

  std::uint32_t address(int digits) {
    // Eight digits are a case of their own because shifting a 32-bit value by 32 is undefined.
    // Four digits give 0xFFFF and six give 0xFFFFFF.
    const std::uint32_t limit =
        digits == 8 ? 0xFFFFFFFF : (1u << (4 * digits)) - 1;
    switch (below(6)) {
    case 0:
      return 0xFFF0 + below(16); // near the top of the image
    case 1:
      return std::min<std::uint32_t>(limit, 0x10000 + below(4));
    case 2:
      return limit - below(4);
    default:
      return below(std::min<std::uint32_t>(limit, 0xFFFF) + 1);
    }
  }

  std::string record() {
    // Repeated entries are weights: S1 is drawn 3 times in 11, S2 and S3 twice each, the other
    // kinds once.
    const std::string kind =
        pick({"1", "1", "1", "2", "2", "3", "3", "0", "5", "4", "6"});
    std::string text = below(6) == 0 ? pick({" ", "\t", "  \t ", "\v\f"}) : "";
    text += "S" + kind;
    if (kind == "0" || kind == "5" || kind == "4" || kind == "6") {
      return text + "03000" + hexDigits(below(256), 1) + lineEnd();
    }
    // Digits of the address field: 4 for S1, 6 for S2, 8 for S3.
    const int digits = 2 * (kind[0] - '0' + 1);
    std::uint32_t data = below(5) == 0 ? below(253) : below(24);
    std::uint32_t count = digits / 2 + data + 1;
    // The count has only two digits. An S3 record with 252 data bytes would need 4 + 252 + 1 =
    // 257, so the count becomes 255 and the data shrinks to 250 bytes to agree with it.
    if (count > 255) {
      count = 255;
      data = count - digits / 2 - 1;
    }
    if (below(8) == 0) {
      count = below(256); // disagrees with the data that follows
    }
    text += hexDigits(count, 2) + hexDigits(address(digits), digits);
    for (std::uint32_t i = 0; i < data; ++i) {
      text += hexDigits(below(256), 2);
    }
    text += hexDigits(below(256), 2); // checksum, never verified
    if (below(25) == 0) {
      // Padding that pushes the line across the 999-character piece limit.
      const std::size_t width = 990 + below(20);
      if (text.size() < width) {
        text.insert(0, std::string(width - text.size(), ' '));
      }
    }
    if (below(30) == 0) {
      text += std::string(900 + below(300), 'Z'); // junk after the data
    }
    return text + lineEnd();
  }

  void mutate(std::string &text) {
    // Built from a list of characters, since a string literal would end at the leading NUL. The
    // draws of below(10) rely on there being ten entries.
    static const std::string oddBytes{'\0', '\x80', '\xFF', '\r', '\n',
                                      ' ',  '\t',   'S',    '0',  'f'};
    // Position 0 stands in for an empty text, where inserting is still valid; otherwise `at` lies
    // inside the text, so truncating removes at least one byte.
    const std::size_t at =
        text.empty() ? 0 : below(static_cast<std::uint32_t>(text.size()));
    switch (below(5)) {
    case 0: // replace a byte
      if (!text.empty()) {
        text[at] =
            below(2) == 0 ? oddBytes[below(10)] : static_cast<char>(below(256));
      }
      break;
    case 1: // insert a byte
      text.insert(at, 1, oddBytes[below(10)]);
      break;
    case 2: // delete a byte
      if (!text.empty()) {
        text.erase(at, 1);
      }
      break;
    case 3: // truncate
      text.resize(at);
      break;
    default: // duplicate a stretch, making a line longer
      // substr() stops at the end of the text, so the stretch may be shorter than drawn, and it is
      // a copy, which makes inserting it into the same string sound.
      text.insert(at, text.substr(at, below(1200)));
      break;
    }
  }
};

// A data record of 0 to 40 bytes in the image, in either case of digits,
// with or without a checksum, blanks in front now and then; no line end.
std::string randomRecord(std::mt19937 &random) {
  static constexpr char upper[] = "0123456789ABCDEF";
  static constexpr char lower[] = "0123456789abcdef";
  const char *digits = random() % 4 == 0 ? lower : upper;
  const unsigned kind = 1 + random() % 3;
  const std::size_t bytes = random() % 41;
  // The address drawn before the blanks, so that the generated inputs stay
  // as they were.
  const auto address = static_cast<std::uint32_t>(random() % (0x10000 - bytes));
  const std::size_t blanks = random() % 4 == 0 ? random() % 3 : 0;
  // The record is written without data but with a count for it: kind + 1 address bytes, the data
  // bytes and one for the checksum. These leading digits are uppercase; the drawn case applies to
  // the digits added below.
  std::string line =
      std::string(blanks, ' ') +
      srecordWithoutChecksum(kind, address, {},
                             static_cast<unsigned>(bytes + kind + 2));
  // The limit is drawn again at each test, so after the data come zero, one or two more digits: no
  // checksum, half of one or a whole one. Drawing it once before the loop would change the
  // generated inputs.
  for (std::size_t i = 0; i < 2 * bytes + (random() % 3); ++i) {
    line += digits[random() % 16];
  }
  return line;
}

std::string randomLineEnd(std::mt19937 &random) {
  return random() % 4 == 0 ? "\r\n" : "\n";
}

} // namespace

std::string dataRecord(unsigned kind, std::uint32_t address, std::size_t n,
                       std::mt19937 &random, bool lower, std::string_view end) {
  const std::string data = randomBytes(n, random);
  // Drawn after the data in a statement of its own, which fixes the order of the draws. Only its
  // low byte is written, and it matches the record just by chance.
  const auto checksum = static_cast<unsigned>(random());
  return srecord(kind, address, data, checksum, lower) + std::string(end);
}

std::string shortRecord(std::mt19937 &random) {
  const bool one = random() % 2 == 0;
  // The value drawn before the address, so that the generated inputs stay
  // as they were.
  const auto value = static_cast<unsigned>(random() % (one ? 256 : 0x10000));
  // A two-byte record starts at 0xFFFE at the latest, so its second byte is at most at 0xFFFF; a
  // single byte may use 0xFFFF itself.
  const auto address =
      static_cast<std::uint32_t>(random() % (one ? 0x10000 : 0xFFFF));
  const char data[] = {static_cast<char>(value >> 8), static_cast<char>(value)};
  return srecord(1, address, {one ? data + 1 : data, one ? 1U : 2U}, 0) + "\n";
}

std::string mutatedFile(std::uint32_t seed) { return InputMaker(seed).file(); }

void appendRecords(std::string &text, std::size_t size, std::mt19937 &random) {
  static constexpr char digits[] = "0123456789ABCDEFabcdef";
  // `size` includes what `text` already held, and records are added whole, so the result can run
  // past it; a text already that long is left alone.
  while (text.size() < size) {
    const unsigned kind = 1 + random() % 3;
    const std::size_t bytes = random() % 251;
    const std::size_t count = bytes + kind + 2;
    if (count > 255) {
      continue;
    }
    // The address drawn before the blanks, so that the generated inputs
    // stay as they were.
    const auto address =
        static_cast<std::uint32_t>(random() % (0x10000 - bytes));
    text += std::string(random() % 3, ' ');
    text +=
        srecordWithoutChecksum(kind, address, {}, static_cast<unsigned>(count));
    // Two digits beyond the data fill the place of the checksum. Each digit is drawn by itself, so
    // upper and lower case mix within a record.
    for (std::size_t i = 0; i < 2 * bytes + 2; ++i) {
      text += digits[random() % 22];
    }
    text += random() % 4 == 0 ? "\r\n" : "\n";
  }
}

std::string recordsWithOddLines(std::size_t size, std::mt19937 &random) {
  static constexpr char junk[] = "S0123456789ABCDEFabcdefGg \t\r\n\x80\xff";
  std::string text;
  while (text.size() < size) {
    const unsigned choice = random() % 1000;
    if (choice < 900) {
      const unsigned kind = 1 + random() % 3;
      // The modulus keeps the count within a byte: an S3 record gets at most 250 data bytes, and 4
      // + 250 + 1 = 255. The other three draws in four give 16 or 32 bytes.
      const std::size_t n = random() % 4 == 0 ? random() % (254 - kind)
                                              : std::size_t{16} << random() % 2;
      text += dataRecord(kind, random() % (romImageBytes - n), n, random,
                         random() % 8 == 0, random() % 3 == 0 ? "\r\n" : "\n");
    } else if (choice < 990) {
      // Blanks in front, S0 or S5 lines, blank lines.
      text += std::string(random() % 3, ' ');
      text += choice < 930
                  ? dataRecord(1, random() % 0xFF00, 16, random, false, "\n")
              : choice < 960 ? "S0030000FC\n"
                             : "\n";
    } else {
      // A line of random bytes, often the end of the load.
      const std::size_t n = random() % 1200;
      for (std::size_t i = 0; i < n; ++i) {
        // The 1 taken off leaves out the literal's closing NUL. Line feeds are among the choices,
        // so this can make several lines.
        text += junk[random() % (sizeof junk - 1)];
      }
      text += '\n';
    }
  }
  return text;
}

std::string randomGoodLine(std::mt19937 &random) {
  switch (random() % 8) {
  case 0:
  case 1:
  case 2:
    return randomRecord(random) + randomLineEnd(random);
  case 3: { // a record padded to 990..998 bytes with its line end
    std::string line = randomRecord(random);
    const std::size_t width = piece - 9 + random() % 9;
    // `width` counts the line feed, hence the 1 taken off; the maximum keeps padded() from cutting
    // a record that is already longer.
    return padded(line, std::max(width, line.size() + 1) - 1, ' ') + "\n";
  }
  case 4: { // S0 with any bytes but a line feed
    std::string line = "S0";
    const std::size_t size = random() % 300;
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<char>(random() % 256);
      line += byte == '\n' ? '\0' : byte;
    }
    return line + "\n";
  }
  case 5: // a full S0 piece, its rest a record that the cut must find
  {
    // 999 bytes of S0 and maybe a blank, or 998 and a blank.
    const std::size_t fill = piece - 2 - random() % 2;
    // With the shorter fill the blank is required, or the record's S would be the last byte of the
    // full piece. With the longer fill the record starts right at the cut or one blank after it.
    const bool blank = fill < piece - 2 || random() % 2 == 0;
    return "S0" + std::string(fill, 'x') + (blank ? " " : "") +
           randomRecord(random) + "\n";
  }
  case 6: // blanks in front up to near the piece edge
    // At most 978 blanks and 15 bytes of record, so the line stays within one piece of 999.
    return std::string(piece - 30 + random() % 10, ' ') + shortRecord(random);
  default: { // data, then a NUL, a high byte or junk
    // The first tail needs its length spelt out, because its leading NUL would otherwise make it
    // empty.
    static constexpr std::string_view tails[] = {std::string_view("\0zz", 3),
                                                 "\x80\xff", " junk", "\t\r"};
    return "S1040000AB" + std::string(tails[random() % 4]) + "\n";
  }
  }
}

std::string randomLastLine(std::mt19937 &random) {
  // The whole table is built on each call, so its two random records advance the generator
  // whichever entry is returned, and even when the cut record below is returned instead.
  const std::string lines[] = {
      "",
      "S9030000FC\n",
      "S9",
      padded("S9", piece, ' '),
      padded("S8", piece - 1, ' ') + "\n",
      "\n",
      "X\n",
      "S1050000ABZZ00\n",
      "S307000000",
      "S2060000",
      "S1",
      randomRecord(random),
      padded(randomRecord(random), piece + 1, ' ') + "\n",
      "S104FFFFAB00\nS1040000\x80\x31\n",
      "S105FFFF010200\n",
  };
  if (random() % 4 == 0) { // a record cut anywhere by the end of the file
    const std::string record = randomRecord(random);
    // The cut is always shorter than the record and can be empty, which leaves the file ending
    // after the previous line.
    return record.substr(0, random() % record.size());
  }
  return lines[random() % std::size(lines)];
}

std::vector<std::string> generatedTexts(std::uint32_t seed, int count) {
  // One generator serves all the texts, so a larger `count` keeps the earlier texts and adds new
  // ones after them.
  std::mt19937 random(seed);
  std::vector<std::string> inputs;
  for (int n = 0; n < count; ++n) {
    std::string text;
    const std::size_t lines = 1 + random() % 12;
    for (std::size_t i = 0; i < lines; ++i) {
      text += randomGoodLine(random);
    }
    text += randomLastLine(random);
    if (random() % 3 == 0) {
      // When the last line has no line feed, this text continues that line: S9 becomes
      // S9S1040000EE00. Otherwise it stands as two lines of its own, the first a record that would
      // put EE at address 0.
      text += "S1040000EE00\nX\n";
    }
    inputs.push_back(text);
  }
  return inputs;
}

} // namespace kestro::test
