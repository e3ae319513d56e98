#pragma once
// Fixtures for the loader tests: S-record files made by srec_cat from known bytes, hand-made S0
// records carrying a software-information block, files in a temporary folder, the host's end of
// the line to the simulated receiver, and a clock that moves only when the test moves it.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/EventWait.h"

class CSimReceiver;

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
  // The next whole packet; "" and a failure of the test once timeoutMs passed without one.
  std::string Read(int timeoutMs = kEventWaitMs);
  // The next whole packet, or "" once the receiver at the far end (whose only host this line has
  // been since the receiver was made) has answered everything written to it and all it sent has
  // been read: then nothing more comes until the host writes again (or a reset ends on the
  // receiver's clock). Fails the test when the receiver never got that far.
  std::string ReadSettled(const CSimReceiver& receiver);
  // A Read or a ReadSettled failed so. Every read after that answers "" at once: a test that went
  // wrong ends instead of waiting its whole time again at each step.
  bool Stuck() const { return m_bStuck; }

 private:
  bool Cut(std::string& packet);
  // Reads what waits on the line, waiting at most timeoutMs for it; false when nothing came.
  bool Take(int timeoutMs);

  int m_fd = -1;
  bool m_bSerial = true;
  std::string m_buffer;
  std::size_t m_nWritten = 0;
  std::size_t m_nRead = 0;
  bool m_bStuck = false;
};

// Milliseconds that pass only when the test moves them on: a loader's clock and, for the simulated
// boot loader's resets, the receiver's. Copies share one time.
class CTestClock {
 public:
  std::int64_t Ms() const { return m_now->load(); }
  std::int64_t Seconds() const { return Ms() / 1000; }
  void Advance(std::int64_t ms) { *m_now += ms; }
  // The clock for another thread (the receiver's), valid as long as any copy of it.
  std::function<std::int64_t()> Reader() const {
    return [now = m_now] { return now->load(); };
  }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> m_now = std::make_shared<std::atomic<std::int64_t>>(1000000);
};

// A loader run against the simulated receiver on the test's clock: each packet the receiver sends
// goes to reply; once the receiver has answered everything and nothing is left to read, the clock
// moves on by stepMs() (the loader's timer period) and tick() runs. The run ends once done() holds,
// and fails the test when the loader waits with its timer stopped or the clock passed limitSeconds.
struct SLoaderRun {
  std::function<bool()> done;
  std::function<void(const std::string& packet)> reply;
  std::function<int()> stepMs;
  std::function<void()> tick;
};
void RunOnTestClock(CLoaderLine& line, const CSimReceiver& receiver, CTestClock& clock, const SLoaderRun& run,
                    int limitSeconds = 3600);

// The packet's bracketed name ("[PING]").
std::string PacketName(const std::string& packet);
