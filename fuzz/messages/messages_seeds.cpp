// Writes the seed corpus of the message fuzz targets, built with the tests' frame builder:
//   fuzz_messages_seeds DIR   ->   DIR/decode/* and DIR/readfile/*
// Decode seeds are one frame less its keyword, behind the mode byte of messages_decode.cpp;
// read-file seeds are logs of several frames with stray bytes between them.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/messages/MessageSet.h"
#include "tests/common/FrameBuilder.h"

namespace {

// Body sizes around the layouts' size tests and forms.
constexpr std::size_t kBodySizes[] = {0, 20, 29, 35, 40, 45, 55, 66, 67, 73, 74, 157, 577, 579, 601, 853, 854};

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Frame(const std::string& keyword, std::uint8_t version, std::size_t bodySize, bool pattern) {
  FrameBuilder f(keyword);
  f.Week(2200).TowMs(345600000).Version(version);
  for (std::size_t i = 0; i < bodySize; ++i) f.U8(pattern ? static_cast<std::uint8_t>(i * 37 + 1) : 0);
  return f.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir / "decode");
  std::filesystem::create_directories(dir / "readfile");

  int n = 0;
  std::vector<std::uint8_t> log;
  for (const auto& message : messagefuzz::MakeAllMessages()) {
    const std::string keyword = message->GetName();
    for (std::uint8_t version : {0, 1, 2}) {
      for (std::size_t bodySize : kBodySizes) {
        for (bool pattern : {false, true}) {
          const std::vector<std::uint8_t> frame = Frame(keyword, version, bodySize, pattern);
          // Mode 0: the frame after its keyword as it is.
          std::vector<std::uint8_t> asIs{0};
          asIs.insert(asIs.end(), frame.begin() + static_cast<std::ptrdiff_t>(keyword.size()), frame.end());
          WriteFile(dir / "decode" / ("seed" + std::to_string(n++)), asIs);
          // Mode 1: the length field left to the target.
          std::vector<std::uint8_t> fitted{1};
          fitted.insert(fitted.end(), frame.begin() + static_cast<std::ptrdiff_t>(keyword.size() + 2), frame.end() - 7);
          WriteFile(dir / "decode" / ("seed" + std::to_string(n++)), fitted);
          if (bodySize <= 74) {
            log.push_back('[');  // a stray byte the reader must pass over
            log.insert(log.end(), frame.begin(), frame.end());
          }
        }
      }
    }
  }
  // The whole log, with no scan limit, and a few cuts of it.
  std::vector<std::uint8_t> unlimited{0x80};
  unlimited.insert(unlimited.end(), log.begin(), log.end());
  WriteFile(dir / "readfile" / "log", unlimited);
  for (std::size_t cut : {std::size_t{7}, std::size_t{1000}, log.size() / 2}) {
    std::vector<std::uint8_t> part{0x10};
    part.insert(part.end(), log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(cut, log.size())));
    WriteFile(dir / "readfile" / ("cut" + std::to_string(cut)), part);
  }
  std::printf("%d decode seeds, %zu-byte log\n", n, log.size());
  return 0;
}
