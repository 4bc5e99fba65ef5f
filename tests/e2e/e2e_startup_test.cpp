// End to end, start-up failures: every asset file spoilt every way, and
// video that cannot start, each named on one line with status 1.
#include "e2e/e2e.h"
#include "support/command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace e2e {
namespace {

using support::Contents;

// A start-up failure ends the run with status 1 and one line on stderr that
// starts with `prefix`, and no signal, within `limit`.
void ExpectOneLineFailure(Program& program, const std::string& prefix,
                          std::chrono::milliseconds limit = kStartLimit) {
  const std::optional<xsession::Ending> ending = program.WaitForExit(limit);
  ASSERT_TRUE(ending.has_value()) << "still running after " << limit.count() << " ms";
  EXPECT_FALSE(ending->Signalled()) << ending->Describe();
  EXPECT_EQ(ending->Code(), 1) << ending->Describe();
  const std::string errors = program.Stderr();
  const std::vector<std::string> lines = xsession::Lines(errors);
  ASSERT_EQ(lines.size(), 1u) << errors;
  EXPECT_EQ(errors.back(), '\n');
  EXPECT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << "expected a line starting " << prefix << "\ngot " << lines[0];
  EXPECT_GT(lines[0].size(), prefix.size()) << "no reason given";
}

// Ways an asset file can be spoilt.
enum class Spoil {
  Missing,
  Text,          // a line of text
  Empty,
  RandomBytes,
  TruncatedPng,  // the first half of a PNG file
  Directory,
  OtherAsset,    // the font where an image belongs, an image where the font belongs
  HugePng,       // a PNG whose header claims 20000x20000 pixels
  TallPng,       // 16383x65535: SDL 1.2 takes the size, the SDL2 layer then allocates 4 GB
};

const char* Name(Spoil spoil) {
  switch (spoil) {
    case Spoil::Missing: return "Missing";
    case Spoil::Text: return "Text";
    case Spoil::Empty: return "Empty";
    case Spoil::RandomBytes: return "RandomBytes";
    case Spoil::TruncatedPng: return "TruncatedPng";
    case Spoil::Directory: return "Directory";
    case Spoil::OtherAsset: return "OtherAsset";
    case Spoil::HugePng: return "HugePng";
    case Spoil::TallPng: return "TallPng";
  }
  return "?";
}

struct BadAsset {
  const char* file;
  Spoil spoil;
};

void PrintTo(const BadAsset& bad, std::ostream* out) { *out << Name(bad.spoil) << " " << bad.file; }

std::vector<BadAsset> EveryBadAsset() {
  std::vector<BadAsset> all;
  for (const char* file : {"images/background.png", "images/ball.png", "images/cursor.png", "Fonts/IMPACT.TTF"}) {
    for (Spoil spoil : {Spoil::Missing, Spoil::Text, Spoil::Empty, Spoil::RandomBytes, Spoil::TruncatedPng,
                        Spoil::Directory, Spoil::OtherAsset, Spoil::HugePng, Spoil::TallPng}) {
      all.push_back({file, spoil});
    }
  }
  return all;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The CRC-32 of PNG chunks (ISO 3309, reflected polynomial 0xEDB88320).
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A PNG file with the width and height of its header changed, and the
// header's CRC made right again, so that only the size is wrong. Its pixel
// data is still that of the original.
std::string WithClaimedSize(std::string png, std::uint32_t width, std::uint32_t height) {
  // Signature (8 bytes), then IHDR: length (4), type (4), width, height, ...,
  // and the CRC over type and data at byte 29.
  if (png.compare(12, 4, "IHDR") != 0) throw std::runtime_error("no IHDR where a PNG file has it");
  PutBigEndian(png, 16, width);
  PutBigEndian(png, 20, height);
  PutBigEndian(png, 29, Crc32(png.substr(12, 17)));
  return png;
}

void SpoilFile(const fs::path& dir, const BadAsset& bad) {
  const fs::path target = dir / bad.file;
  const bool font = target.extension() == ".TTF";
  const fs::path png = fs::path(kRoot) / (font ? "images/ball.png" : bad.file);
  fs::remove(target);
  switch (bad.spoil) {
    case Spoil::Missing:
      break;
    case Spoil::Text:
      WriteFile(target, "not what the name says\n");
      break;
    case Spoil::Empty:
      WriteFile(target, "");
      break;
    case Spoil::RandomBytes: {
      std::mt19937 random(6);
      std::string bytes(4096, '\0');
      for (char& byte : bytes) byte = static_cast<char>(random());
      WriteFile(target, bytes);
      break;
    }
    case Spoil::TruncatedPng: {
      const std::string whole = Contents(png);
      WriteFile(target, whole.substr(0, whole.size() / 2));
      break;
    }
    case Spoil::Directory:
      fs::create_directory(target);
      break;
    case Spoil::OtherAsset:
      fs::copy_file(fs::path(kRoot) / (font ? "images/ball.png" : "Fonts/IMPACT.TTF"), target);
      break;
    case Spoil::HugePng:
      WriteFile(target, WithClaimedSize(Contents(png), 20000, 20000));
      break;
    case Spoil::TallPng:
      WriteFile(target, WithClaimedSize(Contents(png), 16383, 65535));
      break;
  }
}

// Bounds a broken asset's run: the program must give up, however large the
// image its file claims to be, rather than spend its time and memory on it.
constexpr auto kGiveUpLimit = kStartLimit;

class EndToEndStartup : public EndToEnd, public testing::WithParamInterface<BadAsset> {};

TEST_P(EndToEndStartup, BadAssetIsNamedOnOneLineAndEndsTheRunWithStatusOne) {
  AssetCopy assets;
  SpoilFile(assets.dir(), GetParam());

  const auto program = Start(assets.dir().string());
  ExpectOneLineFailure(*program,
                       std::string("tolvane: cannot load ") + GetParam().file + " (working directory " +
                           assets.dir().string() + "): ",
                       kGiveUpLimit);
}

INSTANTIATE_TEST_SUITE_P(Assets, EndToEndStartup, testing::ValuesIn(EveryBadAsset()),
                         [](const testing::TestParamInfo<BadAsset>& info) {
                           std::string name = std::string(Name(info.param.spoil)) + "_";
                           for (const char* c = info.param.file; *c != '\0'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The size patch itself is sound: with the file's own size written back, the
// patched file reads as the original, so the runs above fail on the size alone.
TEST(EndToEndStartupSpoils, SizePatchKeepsAValidPng) {
  const std::string original = Contents(fs::path(kRoot) / "images/ball.png");
  const xsession::Picture picture = xsession::LoadImage(kRoot + "/images/ball.png");
  const std::string same = WithClaimedSize(original, static_cast<std::uint32_t>(picture.width),
                                           static_cast<std::uint32_t>(picture.height));
  EXPECT_EQ(same, original);
}

TEST_F(EndToEndStartup, VideoThatCannotStartIsReportedWithStatusOne) {
  const auto program = Start(kRoot, {"SDL_VIDEODRIVER=no-such-driver"});
  ExpectOneLineFailure(*program, "tolvane: cannot start SDL: ");
}

}  // namespace
}  // namespace e2e
