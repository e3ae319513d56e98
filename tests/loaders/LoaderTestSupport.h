#pragma once
// Fixtures for the loader tests: S-record files made by srec_cat from known bytes, hand-made S0
// records carrying a software-information block, and files in a temporary folder.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The bytes as a simulated flash holds them: one entry per address from `at`.
std::map<std::uint32_t, std::uint8_t> AsMemory(const std::vector<std::uint8_t>& bytes, std::uint32_t at);

// Bytes 0, 1, 2, ... of the given length (mod 251, so runs don't repeat at 256).
std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint8_t seed = 0);

// srec_cat's S3 records of bytes placed at address, recordBytes data bytes a line, closed by an
// S7 record (no header, no count record); CR LF line ends unless crlf is false.
std::string SRecordsOf(const std::vector<std::uint8_t>& bytes, std::uint32_t address, int recordBytes = 32,
                       bool crlf = true);
// As SRecordsOf, without the S7 record.
std::string S3RecordsOf(const std::vector<std::uint8_t>& bytes, std::uint32_t address, int recordBytes = 32,
                        bool crlf = true);
// The bytes as srec_cat's S3 records with LF line ends, closed by an S7 record, in runs of record
// sizes: each pair is a run's byte count and the data bytes of its records.
std::string LfRecordsInRuns(const std::vector<std::uint8_t>& bytes, std::uint32_t address,
                            const std::vector<std::pair<std::size_t, int>>& runs);

// One S-record line of the type with the address (2 address bytes for S0), data and a correct
// checksum, ending in CR LF.
std::string SRecordLine(int type, std::uint32_t address, const std::vector<std::uint8_t>& data);

// The S0 records of an image's software information: the marker record, then the 64-byte block in
// records of 22 bytes.
struct SSwInfoFields {
  std::uint8_t version[4] = {1, 2, 3, 4};
  std::string date = "Jan 02 2024";
  std::string time = "12:34:56";
  std::string product = "CALDERIX NAV APP";
  std::uint8_t productType = 5;
  std::uint8_t softwareType = 2;
  std::uint8_t printSelector = 0;
  std::uint32_t crcPointer = 0xFFF7FFFC;
};
std::vector<std::uint8_t> SwInfoBlock(const SSwInfoFields& fields);
std::string SwInfoRecords(const SSwInfoFields& fields);

// An open stdio file ("rb") over text written to a temporary file; closed on destruction.
class CTempSRecordFile {
 public:
  explicit CTempSRecordFile(const std::string& text);
  ~CTempSRecordFile();
  CTempSRecordFile(const CTempSRecordFile&) = delete;
  CTempSRecordFile& operator=(const CTempSRecordFile&) = delete;
  std::FILE* File() const { return m_file; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
};

// The host's end of a pseudo-terminal (or a TCP connection) to the simulated receiver: writes bytes
// and cuts what comes back into packets (boot-loader and bulk-load frames by their length, text replies at CR LF).
class CLoaderLine {
 public:
  CLoaderLine(const std::string& path, int baud);
  // The host's end of a TCP connection to 127.0.0.1:port.
  explicit CLoaderLine(std::uint16_t tcpPort);
  ~CLoaderLine();
  CLoaderLine(const CLoaderLine&) = delete;
  CLoaderLine& operator=(const CLoaderLine&) = delete;

  // Sets the line's rate (0 or less, or a TCP connection: left as it is).
  void SetBaud(int baud);
  void Write(const std::string& bytes);
  void Write(const std::vector<std::uint8_t>& bytes) { Write(std::string(bytes.begin(), bytes.end())); }
  // The next whole packet, or "" once timeoutMs passed without one.
  std::string Read(int timeoutMs);

 private:
  bool Cut(std::string& packet);

  int m_fd = -1;
  bool m_bSerial = true;
  std::string m_buffer;
};

// The packet's bracketed name ("[PING]").
std::string PacketName(const std::string& packet);
