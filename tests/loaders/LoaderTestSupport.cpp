#include "LoaderTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>

namespace {

std::string TempPath(const char* stem) {
  std::string pattern = std::string(::testing::TempDir()) + stem + "XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) ::close(fd);
  return pattern;
}

std::string RunSrecCat(const std::vector<std::uint8_t>& bytes, std::uint32_t address, int recordBytes, bool crlf,
                       bool withS7) {
  const std::string input = TempPath("srec_in");
  {
    std::ofstream out(input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  char command[512];
  std::snprintf(command, sizeof command,
                "srec_cat '%s' -binary -offset 0x%X -o - -Motorola -address-length=4 -obs=%d -line-termination=%s "
                "-disable=header -disable=data-count",
                input.c_str(), address, recordBytes, crlf ? "crlf" : "nl");
  std::string full = command;
  if (withS7) full += " -execution-start-address=" + std::to_string(address);
  std::string text;
  if (std::FILE* pipe = ::popen(full.c_str(), "r")) {
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    ::pclose(pipe);
  }
  std::remove(input.c_str());
  EXPECT_FALSE(text.empty()) << "srec_cat made nothing: " << full;
  return text;
}

}  // namespace

std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((i + seed) % 251);
  return bytes;
}

std::string SRecordsOf(const std::vector<std::uint8_t>& bytes, std::uint32_t address, int recordBytes, bool crlf) {
  return RunSrecCat(bytes, address, recordBytes, crlf, true);
}

std::string S3RecordsOf(const std::vector<std::uint8_t>& bytes, std::uint32_t address, int recordBytes) {
  return RunSrecCat(bytes, address, recordBytes, true, false);
}

std::string SRecordLine(int type, std::uint32_t address, const std::vector<std::uint8_t>& data) {
  const int addressBytes = type == 0 || type == 1 || type == 9 ? 2 : type == 2 || type == 8 ? 3 : type == 3 || type == 7 ? 4 : 0;
  std::vector<std::uint8_t> bytes;
  bytes.push_back(static_cast<std::uint8_t>(addressBytes + data.size() + 1));
  for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (const std::uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<std::uint8_t>(~sum));
  char line[300];
  int n = std::snprintf(line, sizeof line, "S%X", type);
  for (const std::uint8_t b : bytes) n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", b);
  return std::string(line) + "\r\n";
}

std::vector<std::uint8_t> SwInfoBlock(const SSwInfoFields& f) {
  std::vector<std::uint8_t> block(64, 0);
  for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(f.crcPointer >> (24 - 8 * i));
  block[4] = f.version[0];
  block[5] = f.version[1];
  block[6] = f.version[2];
  block[7] = f.softwareType;
  std::copy(f.date.begin(), f.date.begin() + static_cast<long>(std::min<std::size_t>(f.date.size(), 11)), block.begin() + 8);
  std::copy(f.time.begin(), f.time.begin() + static_cast<long>(std::min<std::size_t>(f.time.size(), 11)), block.begin() + 20);
  block[32] = f.productType;
  block[33] = f.version[3];
  block[35] = f.printSelector;
  std::copy(f.product.begin(), f.product.begin() + static_cast<long>(std::min<std::size_t>(f.product.size(), 27)),
            block.begin() + 36);
  return block;
}

std::string SwInfoRecords(const SSwInfoFields& fields) {
  const std::string marker = "TVX SWINFO VER 001";
  std::vector<std::uint8_t> markerData(marker.begin(), marker.end());
  markerData.push_back(0);
  std::string text = SRecordLine(0, 0, markerData);
  const std::vector<std::uint8_t> block = SwInfoBlock(fields);
  for (std::size_t at = 0; at < block.size(); at += 22) {
    const std::size_t n = std::min<std::size_t>(22, block.size() - at);
    text += SRecordLine(0, 0, std::vector<std::uint8_t>(block.begin() + static_cast<long>(at),
                                                        block.begin() + static_cast<long>(at + n)));
  }
  return text;
}

CTempSRecordFile::CTempSRecordFile(const std::string& text) : m_path(TempPath("srec")) {
  {
    std::ofstream out(m_path, std::ios::binary);
    out << text;
  }
  m_file = std::fopen(m_path.c_str(), "rb");
}

CTempSRecordFile::~CTempSRecordFile() {
  if (m_file) std::fclose(m_file);
  std::remove(m_path.c_str());
}
