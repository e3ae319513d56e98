#include "io/TVXVeviROSerialDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "io/TVXLock.h"
#include "io/TVXVeviRODeviceSupport.h"
#include "io/VeviROStatus.h"

namespace {

// Bits on the wire per byte, with start, parity and stop bits.
constexpr std::int64_t kBitsPerByte = 11;
// What a serial driver holds for the wire: it tells of room only once most of it has gone out.
constexpr std::int64_t kDriverBufferBytes = 4096;

// The outcome of the last open of each serial path (0: it opened).
struct SerialOpenOutcomes {
  std::mutex mutex;
  std::map<std::string, int> errors;
};

SerialOpenOutcomes& OpenOutcomes() {
  static SerialOpenOutcomes outcomes;
  return outcomes;
}

void NoteSerialOpen(const std::string& strPath, int nError) {
  SerialOpenOutcomes& outcomes = OpenOutcomes();
  std::lock_guard lock(outcomes.mutex);
  outcomes.errors[strPath] = nError;
}

SerialParity SerialParityOf(char cParity) {
  return cParity == 'E' ? SerialParity::Even : cParity == 'O' ? SerialParity::Odd : SerialParity::None;
}

// The fields of a good parse (six of them).
SSerialPortSettings ReadSerialPortSettings(const std::vector<CTVXVeviRODataBlock>& fields) {
  SSerialPortSettings settings;
  if (fields.size() != 6) return settings;
  settings.strPortName = fields[0].GetText();
  settings.nBaudRate = LeadingNumber(fields[1].GetText());
  if (!fields[2].GetText().empty()) settings.cParity = fields[2].GetText()[0];
  settings.nParserIndex = fields[3].GetText().empty() ? -1 : GetParserIndex(fields[3].GetText());
  settings.bDtr = LeadingNumber(fields[4].GetText()) == 1;
  settings.bRts = LeadingNumber(fields[5].GetText()) == 1;
  return settings;
}

}  // namespace

int GetSerialOpenError(const std::string& strPath) {
  SerialOpenOutcomes& outcomes = OpenOutcomes();
  std::lock_guard lock(outcomes.mutex);
  const auto found = outcomes.errors.find(strPath);
  return found == outcomes.errors.end() ? 0 : found->second;
}

CTVXVeviROSerialDevice::CTVXVeviROSerialDevice(const SSerialLineFailures& failures,
                                               std::vector<CTVXVeviROCodecParameter> parameters)
    : m_failures(failures) {
  GetParameters() = std::move(parameters);
}

CTVXVeviROSerialDevice::~CTVXVeviROSerialDevice() { Close(); }

void CTVXVeviROSerialDevice::SignalControl() {
  m_bControl = true;
  m_line.Wake();
}

void CTVXVeviROSerialDevice::ReportError(int nNumber) { m_failures.pErrors->ReportError(nNumber); }

void CTVXVeviROSerialDevice::ReportError(int nNumber, int nSystemError) {
  m_failures.pErrors->ReportError(nNumber, nSystemError);
}

int CTVXVeviROSerialDevice::GetSettings(char* pBuffer, unsigned nSize) {
  CTVXLock lock(GetStateLock());
  return CopySettingsText(GetSavedSettings(), pBuffer, nSize, GetStatus());
}

int CTVXVeviROSerialDevice::ApplyLineSettings(int nBaudRate, char cParity, bool bDtr, bool bRts) {
  if (const int error = m_line.SetLine(nBaudRate, SerialParityOf(cParity)); error != 0) return error;
  // A line without modem-control lines (a pseudo-terminal) keeps DTR and RTS to itself.
  if (const int error = m_line.SetDtr(bDtr); error != 0 && error != ENOTSUP) return error;
  if (const int error = m_line.SetRts(bRts); error != 0 && error != ENOTSUP) return error;
  return 0;
}

int CTVXVeviROSerialDevice::OpenLine() {
  const int openError = m_line.Open(m_strPortPath);
  NoteSerialOpen(m_strPortPath, openError);
  if (openError != 0) {
    ReportError(m_failures.nOpen, openError);
    return VEVIRO_ERROR;
  }
  int error = ApplyLineSettings(m_nBaudRate, m_cParity, m_bDtr, m_bRts);
  if (error == 0) error = m_line.Purge();
  if (error != 0) {
    ReportError(m_failures.nSetup, error);
    return VEVIRO_ERROR;
  }
  return VEVIRO_OPEN;
}

int CTVXVeviROSerialDevice::Open() {
  // Re-opening an open port closes it first; Close joins the thread, so no lock may be held here.
  if (m_bOpen) Close();
  int status;
  {
    CTVXLock lock(GetStateLock());
    status = GetStatus();
    if (status != VEVIRO_CLOSED && status != VEVIRO_CONFIGURED) return status;
    m_strPortPath = m_strPortName;
    SetStatus(VEVIRO_OPENING);
    status = OpenLine();
    if (status == VEVIRO_OPEN) {
      m_bLineFailed = false;
      m_bOpen = true;
    }
    SetStatus(status);
  }
  // The thread is woken only for an open line: woken after a failed open it would try again at
  // once, and again, for as long as the port stays missing.
  if (status != VEVIRO_OPEN) return status;
  // A port closed and opened again needs its thread again.
  if (!HasThread()) {
    m_bStop = false;
    CreateThread(ThreadPriority::AboveNormal);
  }
  SignalControl();
  return status;
}

void CTVXVeviROSerialDevice::Close() {
  {
    CTVXLock lock(GetStateLock());
    m_bStop = true;
  }
  SignalControl();
  SetStatus(VEVIRO_CLOSING);
  // The thread must be done with the descriptor before it is closed: the number is reused by
  // the next open anywhere in the process.
  JoinThread();
  int status = VEVIRO_CLOSED;
  {
    CTVXLock lock(GetStateLock());
    if (const int error = m_line.Close(); error != 0) {
      if (m_failures.nClose != 0) ReportError(m_failures.nClose, error);
      status = VEVIRO_ERROR;
    }
    m_bOpen = false;
    m_bLineFailed = false;
  }
  {
    CTVXLock lock(GetWriteLock());
    m_lstWriteQueue.clear();
    m_nQueuedBytes = 0;
  }
  SetStatus(status);
}

bool CTVXVeviROSerialDevice::Purge() {
  CTVXLock lock(GetStateLock());
  return !m_line.IsOpen() || m_line.Purge() != 0;
}

void CTVXVeviROSerialDevice::SetBreak(bool bOn) {
  CTVXLock lock(GetStateLock());
  if (!m_line.IsOpen()) return;
  if (const int error = m_line.SetBreak(bOn); error != 0) ReportError(m_failures.nBreak, error);
}

void CTVXVeviROSerialDevice::SetRts(bool bOn) {
  CTVXLock lock(GetStateLock());
  m_bRts = bOn;
  if (!m_line.IsOpen()) return;
  if (const int error = m_line.SetRts(bOn); error != 0) ReportError(m_failures.nRts, error);
}

void CTVXVeviROSerialDevice::SetDtr(bool bOn) {
  CTVXLock lock(GetStateLock());
  m_bDtr = bOn;
  if (!m_line.IsOpen()) return;
  if (const int error = m_line.SetDtr(bOn); error != 0) ReportError(m_failures.nDtr, error);
}

bool CTVXVeviROSerialDevice::IsModemLineOn(bool ModemLines::*pLine, int nFailure) {
  CTVXLock lock(GetStateLock());
  if (!m_line.IsOpen()) return false;
  ModemLines lines;
  if (const int error = m_line.GetModemLines(lines); error != 0) {
    // ENOTSUP on a line without modem lines.
    ReportError(nFailure, error);
    return false;
  }
  return lines.*pLine;
}

bool CTVXVeviROSerialDevice::IsDsrOn() { return IsModemLineOn(&ModemLines::dsr, m_failures.nDsr); }

bool CTVXVeviROSerialDevice::IsCtsOn() { return IsModemLineOn(&ModemLines::cts, m_failures.nCts); }

bool CTVXVeviROSerialDevice::IsRlsdOn() { return IsModemLineOn(&ModemLines::dcd, m_failures.nRlsd); }

int CTVXVeviROSerialDevice::GetBaudRate() {
  CTVXLock lock(GetStateLock());
  if (!m_line.IsOpen()) return 0;
  int rate = 0;
  if (const int error = m_line.GetBaudRate(rate); error != 0 || rate == 0) ReportError(m_failures.nGetBaudRate, error);
  return rate;
}

bool CTVXVeviROSerialDevice::SetBaudRate(int nRate) {
  CTVXLock lock(GetStateLock());
  if (!m_line.IsOpen()) {
    if (m_failures.nSetBaudRateClosed != 0) ReportError(m_failures.nSetBaudRateClosed, EBADF);
    return false;
  }
  // The rate alone changes; the parity stays.
  if (const int error = m_line.SetLine(nRate, SerialParityOf(m_cParity)); error != 0) {
    ReportError(m_failures.nSetBaudRate, error);
    return false;
  }
  m_nBaudRate = nRate;
  // The saved text names the rate in use: its second field follows the change.
  std::string saved = GetSavedSettings();
  const std::size_t first = saved.find(',');
  const std::size_t second = first == std::string::npos ? std::string::npos : saved.find(',', first + 1);
  if (second != std::string::npos) {
    saved.replace(first + 1, second - first - 1, std::to_string(nRate));
    SetSavedSettings(saved);
  }
  return true;
}

bool CTVXVeviROSerialDevice::ReadSettings(const char* pszSettings, SSerialPortSettings& settings) {
  CTVXVeviROStringParser* parser = GetParser();
  if (pszSettings == nullptr || !parser->Parse(pszSettings, GetParameters())) return false;
  settings = ReadSerialPortSettings(parser->GetFields());
  return settings.nParserIndex >= 0 && settings.nBaudRate > 0;
}

int CTVXVeviROSerialDevice::ApplyToLine(const SSerialPortSettings& settings) {
  const int error = ApplyLineSettings(settings.nBaudRate, settings.cParity, settings.bDtr, settings.bRts);
  if (error != 0) ApplyLineSettings(m_nBaudRate, m_cParity, m_bDtr, m_bRts);
  return error;
}

void CTVXVeviROSerialDevice::StoreSettings(const SSerialPortSettings& settings, const char* pszSettings) {
  m_strPortName = settings.strPortName;
  m_nBaudRate = settings.nBaudRate;
  m_cParity = settings.cParity;
  SetParserIndex(settings.nParserIndex);
  m_bDtr = settings.bDtr;
  m_bRts = settings.bRts;
  SetSavedSettings(pszSettings);
}

std::string CTVXVeviROSerialDevice::GetPortPath() {
  CTVXLock lock(GetStateLock());
  return m_strPortPath;
}

SVeviROWriteBacklog CTVXVeviROSerialDevice::GetWriteBacklog() {
  SVeviROWriteBacklog backlog{m_nQueuedBytes.load(), 0};
  CTVXLock lock(GetStateLock());
  if (!m_line.IsOpen()) return backlog;
  std::size_t held = 0;
  if (m_line.GetOutputQueue(held) == 0) backlog.nBytes += held;
  backlog.nBaudRate = m_nBaudRate;
  // The line's framing (SetLine): eight data bits and one stop bit, a parity bit when set.
  backlog.nBitsPerByte = SerialParityOf(m_cParity) == SerialParity::None ? 10 : 11;
  return backlog;
}

bool CTVXVeviROSerialDevice::IsWritable() { return m_bOpen && !m_bLineFailed && GetStatus() != VEVIRO_ERROR; }

int CTVXVeviROSerialDevice::QueueBlock(const char* pBytes, int nLength, int* pnWritten) {
  if (pnWritten != nullptr) *pnWritten = 0;
  // Bytes for a port that is not open, or whose last write failed, would go nowhere: refuse them
  // so the caller can tell the user instead of reporting success.
  if (pBytes == nullptr || nLength < 0 || !IsWritable()) return VEVIRO_ERROR;
  const int source = GetDeviceHandle();
  {
    CTVXLock lock(GetWriteLock());
    const std::size_t count = static_cast<std::size_t>(nLength);
    for (std::size_t offset = 0; offset < count; offset += VEVIRO_PACKET_SIZE) {
      m_lstWriteQueue.emplace_back(pBytes + offset, std::min(count - offset, VEVIRO_PACKET_SIZE), PACKET_KIND_RAW,
                                   source);
    }
    m_nQueuedBytes += count;
  }
  if (pnWritten != nullptr) *pnWritten = nLength;
  return VEVIRO_OK;
}

void CTVXVeviROSerialDevice::Dequeued(std::size_t nCount) {
  // Only this thread takes away (callers only add), so what it read stays at least this much.
  m_nQueuedBytes -= std::min(m_nQueuedBytes.load(), nCount);
}

int CTVXVeviROSerialDevice::WriteToLine(const char* pBytes, std::size_t nCount, int nAllowanceMs,
                                        const std::function<bool()>& onReadable) {
  std::int64_t baud;
  {
    CTVXLock lock(GetStateLock());
    baud = m_nBaudRate > 0 ? m_nBaudRate : 9600;
  }
  const int stallMs = static_cast<int>(kDriverBufferBytes * kBitsPerByte * 2000 / baud + nAllowanceMs);
  std::size_t written = 0;
  // A short write sends the rest. Wake-ups during the write mostly mean more queued packets (the
  // thread's flags keep them); only a stop cuts the wait for room short.
  return m_line.WriteAll(pBytes, nCount, written, stallMs, [this] { return m_bStop.load(); }, onReadable);
}

void CTVXVeviROSerialDevice::WriteFailed(int nFailure, int nError) {
  ReportError(nFailure, nError);
  SetStatus(VEVIRO_ERROR);
  CTVXLock lock(GetWriteLock());
  m_lstWriteQueue.clear();
  m_nQueuedBytes = 0;
}

std::size_t CTVXVeviROSerialDevice::ReadFromLine(char* pTo, std::size_t nMax, int nWaitError) {
  std::size_t got = 0;
  const int readError = m_line.Read(pTo, nMax, got);
  if (got == 0 && (readError != 0 || nWaitError != 0)) {
    // The adapter was unplugged or the other end closed: refusing writes from now on lets the
    // callers' "check power and cables" path be reached. One failure, counted once.
    ReportError(m_failures.nHangUp, readError != 0 ? readError : nWaitError);
    m_bLineFailed = true;
    SetStatus(VEVIRO_ERROR);
  }
  return got;
}

void CTVXVeviROSerialDevice::DeliverReceived(std::size_t nCount, bool bSkipByteRaw) {
  if (!m_procs.Deliver(*this, m_abReceive, nCount, bSkipByteRaw)) ReportError(m_failures.nBadParser, EINVAL);
}
