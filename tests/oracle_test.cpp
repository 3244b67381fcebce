// Differential tests: kestro against independent tools of the field.
//
// Seeded random ROM images are written as S-records by srec_cat and objcopy
// in many shapes (S1/S2/S3, line lengths, CRLF, headers, end records). For
// every input and every size option kestro's outputs are compared byte for
// byte with what srec_cat makes of the same input:
//   - rom.dat, decoded, against the image srec_cat reads from the input;
//   - code0.hex..code7.hex, read back by srec_cat as Intel HEX (which checks
//     their syntax and checksums), against the lanes that srec_cat's
//     -split filter cuts from that image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.hpp"

namespace kestro::test {
namespace {

constexpr std::size_t imageBytes = 0x10000;
constexpr std::size_t fullLane = imageBytes / 4;
constexpr std::array<std::uint32_t, 5> romSizes{0x1000, 0x2000, 0x4000, 0x8000,
                                                0x10000};
constexpr std::array<const char *, 5> sizeOptions{"-4", "-8", "-16", "-32",
                                                  "-64"};

using Bytes = std::vector<std::uint8_t>;

// The full path of `name` on PATH, or empty.
std::string findProgram(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return {};
}

std::string hex(std::uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << value;
  return text.str();
}

Bytes readBytes(const std::filesystem::path &path) {
  const std::string text = readFile(path);
  return {text.begin(), text.end()};
}

void writeBytes(const ScratchDir &dir, const std::string &name,
                const Bytes &bytes) {
  dir.write(name, {reinterpret_cast<const char *>(bytes.data()), bytes.size()});
}

// Position and values of the first difference, for a readable failure.
::testing::AssertionResult sameBytes(const Bytes &expected, const Bytes &actual,
                                     std::size_t laneLength = 0) {
  if (expected == actual) {
    return ::testing::AssertionSuccess();
  }
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) {
    ++i;
  }
  auto failure = ::testing::AssertionFailure();
  failure << "sizes " << expected.size() << " and " << actual.size()
          << ", first difference at " << hex(i);
  if (laneLength != 0) {
    failure << " (lane " << i / laneLength << ", byte " << hex(i % laneLength)
            << ")";
  }
  if (i < expected.size() && i < actual.size()) {
    failure << ": expected " << hex(expected[i]) << ", got " << hex(actual[i]);
  }
  return failure;
}

// rom.dat decoded, insisting on its exact layout: 16384 lines of eight
// uppercase digits and LF. Empty on any deviation.
Bytes decodeRomDat(const std::string &text, std::string &problem) {
  constexpr std::size_t lineBytes = 9;
  if (text.size() != imageBytes / 4 * lineBytes) {
    problem = "rom.dat has " + std::to_string(text.size()) + " bytes";
    return {};
  }
  Bytes image(imageBytes);
  for (std::size_t line = 0; line < imageBytes / 4; ++line) {
    const char *p = text.data() + line * lineBytes;
    if (p[8] != '\n') {
      problem = "rom.dat line " + std::to_string(line) + " lacks its LF";
      return {};
    }
    for (std::size_t digit = 0; digit < 8; ++digit) {
      const char c = p[digit];
      int value = -1;
      if (c >= '0' && c <= '9') {
        value = c - '0';
      } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
      }
      if (value < 0) {
        problem = "rom.dat line " + std::to_string(line) +
                  " has a character other than 0-9, A-F";
        return {};
      }
      std::uint8_t &cell = image[line * 4 + digit / 2];
      cell = static_cast<std::uint8_t>(cell << 4 | value);
    }
  }
  return image;
}

// ---- inputs ---------------------------------------------------------------

// srecCatTwoParts: the upper part of the image written with the shape's
// options, then the lower part as S1 records with an S9, in one file: data
// kinds mixed and addresses out of order.
enum class Writer { srecCat, srecCatTwoParts, objcopy };

struct Shape {
  const char *name;
  Writer writer;
  std::vector<std::string> options; // after "-o input.s19 -motorola", or
                                    // objcopy's own
  bool toLf = false;                // CR LF turned into LF afterwards
};

// objcopy ends its lines with CR LF, srec_cat with LF unless -crlf.
// srec_cat emits an S6 count record once there are more than 65535 data
// records, and kestro rejects S6 as a syntax error; the shapes with many
// short records therefore use -disable=data-count (or -data-only). The others
// keep srec_cat's S0 header and S5 count, which kestro skips, and some end
// with an S7/S8/S9 from -execution-start-address. Every generated input is
// checked to hold only the kinds S0, S1-S3, S5, S7-S9.
const std::vector<Shape> shapes{
    {"S1_default", Writer::srecCat, {"-address-length", "2"}},
    {"S1_len20_S9",
     Writer::srecCat,
     {"-address-length", "2", "-line-length", "20", "-execution-start-address",
      "0"}},
    {"S1_len12_crlf_nocount",
     Writer::srecCat,
     {"-address-length", "2", "-line-length", "12", "-disable=data-count",
      "-crlf"}},
    {"S1_block252",
     Writer::srecCat,
     {"-address-length", "2", "-output-block-size", "252"}},
    {"S1_data_only", Writer::srecCat, {"-address-length", "2", "-data-only"}},
    {"S2_len46_crlf",
     Writer::srecCat,
     {"-address-length", "3", "-line-length", "46", "-crlf"}},
    {"S2_len100_S8",
     Writer::srecCat,
     {"-address-length", "3", "-line-length", "100", "-execution-start-address",
      "0x123"}},
    {"S3_len78_crlf_S7",
     Writer::srecCat,
     {"-address-length", "4", "-line-length", "78", "-crlf",
      "-execution-start-address", "0xFFFF"}},
    {"S3_len30_header_nocount",
     Writer::srecCat,
     {"-address-length", "4", "-line-length", "30", "-header", "kestro oracle",
      "-disable=data-count"}},
    {"S3_block250_nocount",
     Writer::srecCat,
     {"-address-length", "4", "-output-block-size", "250",
      "-disable=data-count"}},
    {"two_parts_S3_then_S1",
     Writer::srecCatTwoParts,
     {"-address-length", "4", "-line-length", "60", "-disable=data-count"}},
    {"two_parts_S2_crlf_then_S1",
     Writer::srecCatTwoParts,
     {"-address-length", "3", "-crlf", "-disable=data-count"}},
    {"objcopy_default", Writer::objcopy, {}},
    {"objcopy_len7", Writer::objcopy, {"--srec-len", "7"}},
    {"objcopy_len255_lf", Writer::objcopy, {"--srec-len", "255"}, true},
    {"objcopy_S3_len64",
     Writer::objcopy,
     {"--srec-forceS3", "--srec-len", "64"}},
};

constexpr int seedsPerShape = 5;

// A random image. Sparse: a few runs of random bytes; dense: every cell
// random, about one in eight zero. Both get bytes right at the ROM size
// boundaries (where lanes 4-7 take their last byte) and often at 0xFFFF.
Bytes makeImage(std::mt19937 &random, bool dense) {
  Bytes image(imageBytes, 0);
  auto byte = [&random] { return static_cast<std::uint8_t>(random() & 0xFF); };
  if (dense) {
    for (std::uint8_t &cell : image) {
      cell = (random() % 8 == 0) ? 0 : byte();
    }
    return image;
  }
  const int runs = 1 + static_cast<int>(random() % 12);
  for (int run = 0; run < runs; ++run) {
    const std::size_t length = 1 + random() % 600;
    const std::size_t start = random() % (imageBytes - length + 1);
    for (std::size_t i = 0; i < length; ++i) {
      image[start + i] = byte();
    }
  }
  for (const std::uint32_t size : romSizes) {
    for (std::uint32_t cell = size - 4; cell < size + 4 && cell < imageBytes;
         ++cell) {
      if (random() % 2 == 0) {
        image[cell] = byte();
      }
    }
  }
  if (random() % 2 == 0) {
    image[imageBytes - 1] = byte();
  }
  return image;
}

std::string withoutCr(const std::string &text) {
  std::string out;
  for (const char c : text) {
    if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// Checks that every line of `text` begins with a kind kestro accepts and
// that there is at least one data record.
::testing::AssertionResult onlyAcceptedKinds(const std::string &text) {
  std::istringstream lines(text);
  std::string line;
  int dataRecords = 0;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const bool ok =
        line.size() >= 2 && line[0] == 'S' &&
        std::string_view("01235789").find(line[1]) != std::string_view::npos;
    if (!ok) {
      return ::testing::AssertionFailure()
             << "line " << number
             << " is no S0/S1-3/S5/S7-9 record: " << line.substr(0, 20);
    }
    dataRecords += (line[1] >= '1' && line[1] <= '3') ? 1 : 0;
  }
  if (dataRecords == 0) {
    return ::testing::AssertionFailure() << "no data record";
  }
  return ::testing::AssertionSuccess();
}

struct Tools {
  std::string srecCat = findProgram("srec_cat");
  std::string objcopy = findProgram("objcopy");
};

const Tools &tools() {
  static const Tools found;
  return found;
}

// Writes input.s19 for `image` in `shape`. For objcopy, one contiguous block
// of the image, since objcopy's binary input has no holes.
void writeInput(const ScratchDir &dir, const Shape &shape, const Bytes &image,
                std::mt19937 &random, bool dense) {
  RunResult made;
  if (shape.writer != Writer::objcopy) {
    writeBytes(dir, "image.bin", image);
    // -unfill turns runs of zeros into holes, so records start and end at
    // arbitrary addresses.
    static constexpr std::array<const char *, 4> minRuns{"1", "2", "5", "16"};
    const std::string minRun = minRuns[random() % minRuns.size()];
    const bool twoParts = shape.writer == Writer::srecCatTwoParts;
    const std::size_t cut = twoParts ? 1 + random() % (imageBytes - 1) : 0;
    std::vector<std::string> command{
        tools().srecCat, "image.bin", "-binary", "-crop", hex(cut),
        hex(imageBytes), "-unfill",   "0x00",    minRun,  "-o",
        "input.s19",     "-motorola"};
    command.insert(command.end(), shape.options.begin(), shape.options.end());
    made = runProgram(dir, command);
    if (twoParts && made.status == 0) {
      const std::string upper = dir.read("input.s19");
      made = runProgram(dir, {tools().srecCat, "image.bin", "-binary", "-crop",
                              "0", hex(cut), "-unfill", "0x00", minRun, "-o",
                              "input.s19", "-motorola", "-address-length", "2",
                              "-disable=header", "-disable=data-count",
                              "-execution-start-address", "0"});
      dir.write("input.s19", upper + dir.read("input.s19"));
    }
  } else {
    std::size_t start = random() % (dense ? imageBytes : imageBytes / 2);
    std::size_t end = start + 1 + random() % (imageBytes - start);
    if (random() % 3 == 0) {
      end = imageBytes; // data up to 0xFFFF
    }
    if (random() % 4 == 0) {
      start = 0;
    }
    writeBytes(dir, "block.bin",
               Bytes(image.begin() + static_cast<long>(start),
                     image.begin() + static_cast<long>(end)));
    std::vector<std::string> command{
        tools().objcopy,      "-I",      "binary", "-O", "srec",
        "--change-addresses", hex(start)};
    command.insert(command.end(), shape.options.begin(), shape.options.end());
    command.insert(command.end(), {"block.bin", "input.s19"});
    made = runProgram(dir, command);
  }
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  if (shape.toLf) {
    dir.write("input.s19", withoutCr(dir.read("input.s19")));
  }
  ASSERT_TRUE(onlyAcceptedKinds(dir.read("input.s19")));
}

// The image srec_cat reads from input.s19, 64 KiB, holes as 0. Its binary
// output starts at address 0 with holes as 0 and ends at the last data
// byte; the zeros past it are added here, since srec_cat's -fill takes
// seconds over the thousands of runs of a sparse image.
Bytes referenceImage(const ScratchDir &dir) {
  const RunResult read =
      runProgram(dir, {tools().srecCat, "input.s19", "-motorola", "-o",
                       "reference.bin", "-binary"});
  EXPECT_EQ(read.status, 0) << read.err;
  // Shapes without a header or an end record, or with addresses out of
  // order, draw only these warnings (indented lines continue a message).
  std::istringstream lines(read.err);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(line.ends_with("warning: no execution start address record") ||
                line.ends_with("warning: no header record") ||
                line.find("warning: data records not in strictly ascending "
                          "order") != std::string::npos ||
                line.starts_with(" "))
        << read.err;
  }
  Bytes image = readBytes(dir.file("reference.bin"));
  // Data past 64 KiB stays, for the caller's check of the size.
  if (image.size() < imageBytes) {
    image.resize(imageBytes, 0);
  }
  return image;
}

// The eight full-length (64 KB ROM) lanes cut by srec_cat from
// reference.bin, one after the other. Lane q is -split 4 q 1 of the image;
// lanes 4-7 are lanes 0-3 of the image moved down by one word (-crop 4
// 0x10000 -offset -4), and -fill supplies the 0 that cells past 0xFFFF read.
// The lane of a smaller ROM is the first romSize/4 bytes of the full lane:
// byte i of lane q is cell 4i + q for i < romSize/4.
Bytes referenceLanes(const ScratchDir &dir) {
  std::vector<std::string> command{tools().srecCat, "("};
  for (int lane = 0; lane < 8; ++lane) {
    command.insert(command.end(), {"reference.bin", "-binary"});
    if (lane >= 4) {
      command.insert(command.end(),
                     {"-crop", "4", hex(imageBytes), "-offset", "-4"});
    }
    command.insert(command.end(),
                   {"-split", "4", std::to_string(lane % 4), "1", "-crop", "0",
                    hex(fullLane), "-offset", hex(lane * fullLane)});
  }
  command.insert(command.end(), {")", "-fill", "0x00", "0", hex(8 * fullLane),
                                 "-o", "lanes.bin", "-binary"});
  const RunResult cut = runProgram(dir, command);
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(cut.err, "");
  return readBytes(dir.file("lanes.bin"));
}

// kestro's eight lane files read back by srec_cat as Intel HEX, placed one
// after the other. A record missing from a lane file shows as the fill
// byte 0xA5 instead of data; a duplicate address is an error in srec_cat.
Bytes lanesReadBack(const ScratchDir &dir, std::size_t laneLength) {
  std::vector<std::string> command{tools().srecCat, "("};
  for (int lane = 0; lane < 8; ++lane) {
    command.insert(command.end(),
                   {"code" + std::to_string(lane) + ".hex", "-intel", "-offset",
                    hex(lane * laneLength)});
  }
  command.insert(command.end(), {")", "-fill", "0xA5", "0", hex(8 * laneLength),
                                 "-o", "readback.bin", "-binary"});
  const RunResult read = runProgram(dir, command);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.err, "") << "srec_cat found fault with a lane file";
  return readBytes(dir.file("readback.bin"));
}

// FNV-1a: a seed per shape that is the same on every platform.
std::uint32_t nameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

void PrintTo(const Shape &shape, std::ostream *out) { *out << shape.name; }

class OracleTest : public ::testing::TestWithParam<Shape> {};

TEST_P(OracleTest, OutputsMatchSrecCat) {
  const Shape &shape = GetParam();
  if (tools().srecCat.empty()) {
    GTEST_SKIP() << "srec_cat not found on PATH (Debian package srecord)";
  }
  if (shape.writer == Writer::objcopy && tools().objcopy.empty()) {
    GTEST_SKIP() << "objcopy not found on PATH (Debian package binutils)";
  }
  int compared = 0;
  for (int seed = 0; seed < seedsPerShape; ++seed) {
    const bool dense = seed % 2 == 1;
    SCOPED_TRACE(std::string(shape.name) + " seed " + std::to_string(seed) +
                 (dense ? " dense" : " sparse"));
    std::seed_seq seeds{static_cast<std::uint32_t>(seed), nameHash(shape.name)};
    std::mt19937 random(seeds);
    ScratchDir dir;
    const Bytes image = makeImage(random, dense);
    writeInput(dir, shape, image, random, dense);
    if (HasFatalFailure()) {
      return;
    }
    const Bytes reference = referenceImage(dir);
    ASSERT_EQ(reference.size(), imageBytes);
    const Bytes lanes = referenceLanes(dir);
    ASSERT_EQ(lanes.size(), 8 * fullLane);

    for (std::size_t s = 0; s < romSizes.size(); ++s) {
      SCOPED_TRACE(sizeOptions[s]);
      const RunResult run = runTool(dir, {"input.s19", sizeOptions[s]});
      ASSERT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");

      std::string problem;
      const Bytes romDat = decodeRomDat(dir.read("rom.dat"), problem);
      ASSERT_EQ(problem, "");
      EXPECT_TRUE(sameBytes(reference, romDat)) << "rom.dat";

      const std::size_t laneLength = romSizes[s] / 4;
      Bytes expected;
      for (std::size_t lane = 0; lane < 8; ++lane) {
        const auto begin = lanes.begin() + static_cast<long>(lane * fullLane);
        expected.insert(expected.end(), begin,
                        begin + static_cast<long>(laneLength));
      }
      EXPECT_TRUE(
          sameBytes(expected, lanesReadBack(dir, laneLength), laneLength))
          << "lane files";
      ++compared;
    }
  }
  RecordProperty("cases", compared);
}

INSTANTIATE_TEST_SUITE_P(Shapes, OracleTest, ::testing::ValuesIn(shapes),
                         [](const ::testing::TestParamInfo<Shape> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace kestro::test
