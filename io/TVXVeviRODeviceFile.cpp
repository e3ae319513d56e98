#include "io/TVXVeviRODeviceFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "io/TVXErrorCounters.h"
#include "io/VeviROStatus.h"
#include "platform/RegularFile.h"

namespace {

// The leading decimal number of a field, as the C library's atoi reads it (0 when there is none).
long FieldNumber(const std::string& strField) {
  return std::strtol(strField.c_str(), nullptr, 10);
}

char FirstChar(const std::string& strField) { return strField.empty() ? '\0' : strField.front(); }

}  // namespace

CTVXVeviRODeviceFile::CTVXVeviRODeviceFile()
    : m_pByteProc(std::make_unique<CTVXVeviROByteStreamProc>(0)),
      m_pKivoProc(std::make_unique<CTVXVeviROKivoStreamProc>(0)) {
  GetParameters() = MakeFileParameters();
  SetSavedSettings("NONE");
}

CTVXVeviRODeviceFile::~CTVXVeviRODeviceFile() {
  SetStatus(VEVIRO_CLOSING);
  {
    CTVXLock lock(&m_csFile, true);
    m_bStop = true;
  }
  m_evDestroying.SetEvent();
  m_evControl.SetEvent();
  Resume();
  // No time limit: the object must not be freed while its thread still runs. Every wait of the
  // thread is released by the events above, so the join is prompt.
  JoinThread();
  Close();
}

int CTVXVeviRODeviceFile::Configure(const char* pszSettings, bool /*bReconfigure*/) {
  CTVXLock stateLock(GetStateLock(), true);
  const std::string strSettings = pszSettings ? pszSettings : "";
  SetSavedSettings(strSettings);
  CTVXVeviROStringParser* pParser = GetParser();
  if (!pParser->Parse(pszSettings, GetParameters())) {
    SetStatus(VEVIRO_BAD_SETTINGS);
    return VEVIRO_BAD_SETTINGS;
  }
  const auto fields = pParser->GetFields();
  auto field = [&fields](std::size_t i) { return fields[i].GetText(); };
  int nStatus = VEVIRO_CONFIGURED;

  CTVXLock fileLock(&m_csFile, true);
  m_strFileName = field(0);
  m_bBlocking = FieldNumber(field(1)) == 1;

  const std::string strAccess = field(2);
  switch (FirstChar(strAccess)) {
    case 'w': case 'W': case 'a': case 'A': m_nAccess = ACCESS_WRITE; break;
    case 'r': case 'R': m_nAccess = ACCESS_READ; break;
    default: nStatus = VEVIRO_BAD_SETTINGS; break;
  }
  m_bAppend = FirstChar(strAccess) == 'a' || FirstChar(strAccess) == 'A';

  const std::string strFormat = field(3);
  switch (FirstChar(strFormat)) {
    case 'b': case 'B': m_bBinary = true; break;
    case 't': case 'T': m_bBinary = false; break;
    default: nStatus = VEVIRO_BAD_SETTINGS; break;
  }

  // Playback frames bracketed messages or byte frames; KF7316 is for serial ports only.
  const int nParser = ::GetParserIndex(field(4));
  if (nParser == PARSER_INDEX_BYTE_FRAME || nParser == PARSER_INDEX_KIVO) {
    SetParserIndex(nParser);
  } else {
    nStatus = VEVIRO_BAD_SETTINGS;
  }

  m_nDelay = 0;
  m_bWritePackets = true;
  SetRawForward(false);
  const std::string strOption = field(5);
  const long nOption = FieldNumber(strOption);
  if (m_nAccess == ACCESS_READ) {
    if (nOption > 0) {
      m_nDelay = static_cast<std::uint16_t>(nOption);
    }
  } else if (!strOption.empty()) {
    if (nOption == 1) {
      SetRawForward(true);
    } else if (nOption == 2) {
      m_bWritePackets = false;
      SetRawForward(true);
    }
  }
  SetStatus(nStatus);
  return nStatus;
}

int CTVXVeviRODeviceFile::GetSettings(char* pBuffer, unsigned nSize) {
  const std::string strSettings = GetSavedSettings();
  if (pBuffer == nullptr || nSize == 0 || nSize <= strSettings.size() || strSettings == "NONE") {
    return -1;
  }
  std::memcpy(pBuffer, strSettings.c_str(), strSettings.size() + 1);
  return 0;
}

int CTVXVeviRODeviceFile::Open() {
  CTVXLock stateLock(GetStateLock(), true);
  CTVXLock fileLock(&m_csFile, true);
  const int nNoted = GetStatus();
  m_bEndReached = true;
  const bool bHadFile = m_pFile != nullptr;
  Close();
  const bool bOldFileFailed = bHadFile && GetStatus() == VEVIRO_ERROR;
  if (nNoted != VEVIRO_CONFIGURED && nNoted != VEVIRO_CLOSED) {
    return nNoted;
  }
  // A directory, a pipe or a device is no log: opening or reading one fails or never ends, and
  // the caller's thread (the window's) must not wait in it.
  const OpenedFile opened = m_nAccess == ACCESS_READ ? OpenRegularFile(m_strFileName)
                                                     : OpenRegularFileToWrite(m_strFileName, m_bAppend);
  m_pFile = opened.file;
  if (m_pFile == nullptr) {
    // A file that cannot be created (a log rollover into a folder that is gone, a full disk) is
    // a failure the caller must see, not a configured device that silently drops every packet.
    // Something other than a file under the name is in the way of the log; a link is not
    // followed (the system's answer to that is ELOOP).
    if (m_nAccess != ACCESS_READ) NoteWriteError(opened.notRegular ? EEXIST : opened.link ? ELOOP : opened.error);
    SetStatus(VEVIRO_ERROR);
    return VEVIRO_ERROR;
  }
  if (m_nAccess == ACCESS_READ) {
    // The same bytes in the same chunks, fetched from the system in far fewer calls.
    if (!m_pPlaybackBuffer) m_pPlaybackBuffer = std::make_unique_for_overwrite<char[]>(PLAYBACK_BUFFER_SIZE);
    std::setvbuf(m_pFile, m_pPlaybackBuffer.get(), _IOFBF, PLAYBACK_BUFFER_SIZE);
  }
  m_nWriteError = 0;
  m_bEndPending = false;
  m_bEndAnnounced = false;
  m_bUnflushed = false;
  if (!std::feof(m_pFile)) {
    m_bOpen = true;
    m_bEndReached = false;
    // The old file of a rollover lost its tail when it was closed: the new file records from
    // here on, but the caller hears of the loss.
    SetStatus(bOldFileFailed ? VEVIRO_ERROR : VEVIRO_OPEN);
  } else {
    m_bOpen = false;
    m_bStop = true;
  }
  m_evControl.SetEvent();
  return m_bOpen ? GetStatus() : nNoted;
}

void CTVXVeviRODeviceFile::Close() {
  Resume();
  CTVXLock stateLock(GetStateLock(), true);
  CTVXLock fileLock(&m_csFile, true);
  SetStatus(VEVIRO_CLOSING);
  m_bStop = false;
  bool bFailed = false;
  if (m_pFile != nullptr) {
    // The last buffered bytes of a log reach the disk here; losing them is a write failure.
    bFailed = std::fflush(m_pFile) != 0 || std::ferror(m_pFile) != 0;
    bFailed = std::fclose(m_pFile) != 0 || bFailed;
    m_pFile = nullptr;
    bFailed = bFailed && m_nAccess == ACCESS_WRITE;
  }
  m_bOpen = false;
  SetStatus(bFailed ? VEVIRO_ERROR : VEVIRO_CLOSED);
}

int CTVXVeviRODeviceFile::Write(CTVXVeviROPacket packet, int* pnWritten) {
  CTVXLock stateLock(GetStateLock(), true);
  CTVXLock fileLock(&m_csFile, true);
  if (!m_bWritePackets) {
    return VEVIRO_ERROR;
  }
  if (pnWritten != nullptr) {
    *pnWritten = 0;
  }
  const int nResult = WriteToFile(packet);
  if (nResult == VEVIRO_OK && pnWritten != nullptr) {
    *pnWritten = packet.GetLength();
  }
  return nResult;
}

int CTVXVeviRODeviceFile::WriteRaw(const char* pBytes, int nLength, int* pnWritten) {
  CTVXLock stateLock(GetStateLock(), true);
  if (!GetRawForward() || pBytes == nullptr || nLength < 0) {
    return VEVIRO_ERROR;
  }
  CTVXLock fileLock(&m_csFile, true);
  if (pnWritten != nullptr) {
    *pnWritten = 0;
  }
  // A block longer than one packet (a datagram of up to 4096 bytes forwarded raw) lands whole.
  const auto nTotal = static_cast<std::size_t>(nLength);
  for (std::size_t nOffset = 0; nOffset < nTotal; nOffset += VEVIRO_PACKET_SIZE) {
    const std::size_t nCount = std::min(nTotal - nOffset, VEVIRO_PACKET_SIZE);
    const int nResult = WriteToFile(CTVXVeviROPacket(pBytes + nOffset, nCount, PACKET_KIND_RAW, GetDeviceHandle()));
    if (nResult != VEVIRO_OK) {
      return nResult;
    }
  }
  if (pnWritten != nullptr) {
    *pnWritten = nLength;
  }
  return VEVIRO_OK;
}

int CTVXVeviRODeviceFile::WriteToFile(const CTVXVeviROPacket& packet) {
  CTVXLock fileLock(&m_csFile, true);
  if (m_pFile == nullptr) {
    return VEVIRO_CLOSED;
  }
  const std::size_t nLength = packet.GetLength();
  const std::size_t nWritten = nLength == 0 ? 0 : std::fwrite(packet.GetDataPtr(), 1, nLength, m_pFile);
  if (nWritten < nLength || std::ferror(m_pFile) != 0) {
    // A short write loses log data: the device says so in its status and in the answer, and
    // keeps the system's reason for whoever reports it.
    NoteWriteError(errno);
    std::fflush(m_pFile);
    SetStatus(VEVIRO_ERROR);
    return VEVIRO_ERROR;
  }
  m_bUnflushed = m_bUnflushed || nLength > 0;
  return VEVIRO_OK;
}

int CTVXVeviRODeviceFile::GetWriteError() { return m_nWriteError.load(); }

void CTVXVeviRODeviceFile::NoteWriteError(int nError) {
  int nNone = 0;
  m_nWriteError.compare_exchange_strong(nNone, nError != 0 ? nError : EIO);
}

void CTVXVeviRODeviceFile::FlushWrites() {
  CTVXLock stateLock(GetStateLock(), true);
  CTVXLock fileLock(&m_csFile, true);
  if (m_pFile == nullptr || !std::exchange(m_bUnflushed, false)) {
    return;
  }
  // A disk that filled up shows here as it would at the next write: in the status.
  if (std::fflush(m_pFile) != 0) {
    NoteWriteError(errno);
    SetStatus(VEVIRO_ERROR);
  }
}

int CTVXVeviRODeviceFile::Pause() {
  CTVXLock fileLock(&m_csFile, true);
  m_bPaused = true;
  // A release signalled earlier and never used (by the resume inside Open, say) must not count as
  // a step of this pause: after a pause each Step releases exactly one wait.
  m_evStep.ResetEvent();
  return VEVIRO_OK;
}

int CTVXVeviRODeviceFile::Resume() {
  {
    CTVXLock fileLock(&m_csFile, true);
    m_bPaused = false;
  }
  m_evStep.SetEvent();
  return VEVIRO_OK;
}

int CTVXVeviRODeviceFile::Rewind() {
  {
    CTVXLock fileLock(&m_csFile, true);
    if (m_pFile == nullptr) {
      return VEVIRO_ERROR;
    }
    const off_t nPosition = ftello(m_pFile);
    const off_t nTarget = nPosition <= REWIND_BYTES ? 0 : nPosition - REWIND_BYTES;
    fseeko(m_pFile, nTarget, SEEK_SET);
    m_bPositionMoved = true;
  }
  m_evStep.SetEvent();
  return VEVIRO_OK;
}

void CTVXVeviRODeviceFile::Hold() { m_evStarted.ResetEvent(); }

int CTVXVeviRODeviceFile::Start() {
  m_evStarted.SetEvent();
  return VEVIRO_OK;
}

int CTVXVeviRODeviceFile::Step() {
  m_evStep.SetEvent();
  return VEVIRO_OK;
}

int CTVXVeviRODeviceFile::GetPos64(std::uint64_t* pnPosition) {
  CTVXLock fileLock(&m_csFile, true);
  if (m_pFile == nullptr || pnPosition == nullptr) {
    return VEVIRO_ERROR;
  }
  const off_t nPosition = ftello(m_pFile);
  if (nPosition < 0) {
    return VEVIRO_ERROR;
  }
  *pnPosition = static_cast<std::uint64_t>(nPosition);
  return VEVIRO_OK;
}

int CTVXVeviRODeviceFile::GetPos(int* pnPosition) {
  if (pnPosition == nullptr) {
    return VEVIRO_ERROR;
  }
  *pnPosition = 0;
  std::uint64_t nPosition = 0;
  const int nResult = GetPos64(&nPosition);
  if (nResult == VEVIRO_OK) {
    *pnPosition = static_cast<int>(nPosition);
  }
  return nResult;
}

int CTVXVeviRODeviceFile::SetPos64(std::int64_t nPosition) {
  CTVXLock fileLock(&m_csFile, true);
  if (m_pFile == nullptr || nPosition < 0) {
    return VEVIRO_ERROR;
  }
  if (fseeko(m_pFile, static_cast<off_t>(nPosition), SEEK_SET) != 0) {
    return VEVIRO_ERROR;
  }
  m_bPositionMoved = true;
  return VEVIRO_OK;
}

int CTVXVeviRODeviceFile::SetPos(int nPosition) { return SetPos64(nPosition); }

std::uint16_t CTVXVeviRODeviceFile::GetDelay() {
  CTVXLock fileLock(&m_csFile, true);
  return m_nDelay;
}

bool CTVXVeviRODeviceFile::IsPaused() {
  CTVXLock fileLock(&m_csFile, true);
  return m_bPaused;
}

bool CTVXVeviRODeviceFile::IsStopping() {
  CTVXLock fileLock(&m_csFile, true);
  return m_bStop;
}

bool CTVXVeviRODeviceFile::IsReadMode() {
  CTVXLock fileLock(&m_csFile, true);
  return m_nAccess == ACCESS_READ;
}

void CTVXVeviRODeviceFile::WaitForStep() { m_evStep.Wait(-1); }

bool CTVXVeviRODeviceFile::PositionMoved() {
  CTVXLock fileLock(&m_csFile, true);
  return m_bPositionMoved;
}

void CTVXVeviRODeviceFile::ReadChunk() {
  // Every wake-up of the thread leads here, also one that comes while the last chunk still waits
  // to be delivered (Open signalling the control event, a step while playing): reading then would
  // overwrite bytes nobody has seen.
  if (m_evData.IsSet()) {
    return;
  }
  if (!m_evStarted.IsSet()) {
    const std::array<CEvent*, 2> events{&m_evStarted, &m_evDestroying};
    WaitForMultipleEvents(events, -1);
    if (IsStopping()) {
      return;
    }
  }
  if (IsPaused()) {
    // A step that woke a wait the position move made void reads the new place without another.
    if (!std::exchange(m_bStepCarried, false)) {
      WaitForStep();
    }
    m_bStepUnused = true;
  } else {
    m_bStepCarried = false;
  }
  bool bHitEnd = false;
  bool bReadFailed = false;
  {
    CTVXLock fileLock(&m_csFile, true);
    if (m_bPositionMoved) {
      // Only this thread feeds the processors, and it is here, so they can be swapped safely.
      const int nHandle = m_pKivoProc->GetDeviceHandle();
      m_pByteProc = std::make_unique<CTVXVeviROByteStreamProc>(nHandle);
      m_pKivoProc = std::make_unique<CTVXVeviROKivoStreamProc>(nHandle);
      m_bPositionMoved = false;
      // An end that a read met but nobody heard of yet is no end at the new place.
      if (!m_bEndAnnounced) {
        m_bEndReached = false;
        m_bEndPending = false;
      }
    }
    if (m_pFile != nullptr && !m_bEndReached) {
      m_nChunkLength = std::fread(m_abChunk, 1, CHUNK_SIZE, m_pFile);
      if (std::ferror(m_pFile)) {
        // What was read before the failure is still delivered; then the playback ends.
        std::clearerr(m_pFile);
        m_bEndReached = true;
        bReadFailed = true;
      } else if (std::feof(m_pFile)) {
        m_bEndReached = true;
        bHitEnd = true;
      }
      m_evData.SetEvent();
    } else if (m_pFile != nullptr && !m_bEndAnnounced) {
      // The end of an open playback is announced once; a device woken before its file is open
      // has nothing to announce.
      m_nChunkLength = 0;
      m_bEndPending = true;
      m_bEndAnnounced = true;
      m_evData.SetEvent();
    }
  }
  // The status is set outside the file lock: the state lock is always taken first.
  if (bHitEnd) {
    SetStatus(VEVIRO_EOF);
  } else if (bReadFailed) {
    CountError(ERROR_READ);
    SetStatus(VEVIRO_ERROR);
  }
}

void CTVXVeviRODeviceFile::DeliverChunk() {
  // A chunk read before the position moved is from the old place: the new place is read instead.
  if (PositionMoved()) {
    return;
  }
  const bool bKivo = GetParserIndex() == PARSER_INDEX_KIVO;
  CTVXVeviROStreamProc& proc = bKivo ? static_cast<CTVXVeviROStreamProc&>(*m_pKivoProc) : *m_pByteProc;
  if (m_nChunkLength > 0 && proc.Feed(m_abChunk, m_nChunkLength) == VEVIRO_PACKETS_READY) {
    if (!DeliverPackets(proc, bKivo) || PositionMoved()) {
      return;
    }
  }
  bool bEnd = false;
  {
    CTVXLock fileLock(&m_csFile, true);
    bEnd = std::exchange(m_bEndPending, false);
  }
  if (bEnd) {
    DeliverEnd(proc);
  }
}

void CTVXVeviRODeviceFile::DeliverEnd(CTVXVeviROStreamProc& proc) {
  // A log that ends inside a frame (a crash, a full disk) keeps those bytes: they leave as raw
  // data, and the end packet never mixes with them.
  if (proc.Flush() == VEVIRO_PACKETS_READY && !DeliverPackets(proc, false)) {
    return;
  }
  m_batch.Clear();
  m_batch.Add(reinterpret_cast<const std::uint8_t*>(END_PACKET), END_PACKET_SIZE, PACKET_KIND_RAW, GetDeviceHandle());
  Hand(m_batch);
}

void CTVXVeviRODeviceFile::Hand(CTVXVeviROPacketBatch& batch) {
  batch.SetSource(GetDeviceHandle());
  if (const VeviROReceiveCallback pfnReceive = GetReceiveCallback()) {
    pfnReceive(GetDeviceHandle(), batch);
  }
  // Reading on while delivery lags behind would only pile the file up in memory.
  if (CTVXVeviROReceiveRoom* pRoom = GetReceiveRoom()) {
    pRoom->Wait(m_evDestroying);
  }
}

bool CTVXVeviRODeviceFile::DeliverPackets(CTVXVeviROStreamProc& proc, bool bPaced) {
  // Everything the framer made of the chunk. Unpaced (the end of the file, byte frames, or a
  // playback at delay 0 that is not paused) it goes on at once, so a pause takes effect from the
  // next read. Paced, each bracketed message waits its turn (the delay, or a step while paused)
  // and goes on together with the NMEA sentences and raw runs behind it, which are not paced.
  m_pending.Clear();
  proc.TakePackets(m_pending);
  const std::size_t nCount = m_pending.Size();
  std::size_t nNext = 0;
  while (nNext < nCount) {
    const bool bOneByOne = bPaced && (IsPaused() || GetDelay() > 0);
    std::size_t nEnd = nNext;
    bool bWaitedForStep = false;
    if (bOneByOne && m_pending[nNext].kind == PACKET_KIND_KIVO) {
      if (IsPaused()) {
        if (!std::exchange(m_bStepUnused, false)) {
          WaitForStep();
          bWaitedForStep = true;
        }
      } else {
        m_bStepUnused = false;  // resumed meanwhile: the step belongs to the old pause
        if (const std::uint16_t nDelay = GetDelay(); nDelay > 0) {
          m_evDestroying.Wait(nDelay);
        }
      }
      if (IsStopping()) {
        return false;
      }
      ++nEnd;
    } else if (!bOneByOne) {
      m_bStepUnused = false;
    }
    // The position moved (a rewind, a skip, the slider) while these waited: they are from the old
    // place, and a step that woke the thread belongs to the first message of the new one. (A step
    // that came during the delay is still set, and releases the next read itself.)
    if (PositionMoved()) {
      m_bStepCarried = bWaitedForStep;
      return true;
    }
    while (nEnd < nCount && !(bOneByOne && m_pending[nEnd].kind == PACKET_KIND_KIVO)) {
      ++nEnd;
    }
    if (nNext == 0 && nEnd == nCount) {
      Hand(m_pending);
    } else {
      m_batch.Clear();
      m_batch.Append(m_pending, nNext, nEnd - nNext);
      Hand(m_batch);
    }
    nNext = nEnd;
  }
  return true;
}

void CTVXVeviRODeviceFile::ThreadLoop() {
  const int nHandle = GetDeviceHandle();
  {
    CTVXLock fileLock(&m_csFile, true);
    m_pByteProc->SetDeviceHandle(nHandle);
    m_pKivoProc->SetDeviceHandle(nHandle);
  }
  // A step is taken only where one is awaited (a paused read, a paused message): were this wait to
  // take it as well, a step given while the thread passed through here would release nothing.
  const std::array<CEvent*, 4> waitList{&m_evControl, &m_evSpare, &m_evData, &m_evEnded};
  for (;;) {
    try {
      // A log stream wakes once a second to flush; a playback waits for its events alone.
      const int nWoken = WaitForMultipleEvents(waitList, IsReadMode() ? -1 : FLUSH_INTERVAL_MS);
      if (nWoken == WAIT_TIMEOUT) {
        FlushWrites();
      } else if (nWoken == 0) {
        if (IsStopping()) {
          break;
        }
        m_evControl.ResetEvent();
      } else if (nWoken == 2) {
        m_evData.ResetEvent();
        DeliverChunk();
      }
      if (IsReadMode()) {
        ReadChunk();
      }
      if (IsStopping()) {
        break;
      }
    } catch (...) {
      CountError(ERROR_THREAD_PASS);
    }
  }
  m_evEnded.SetEvent();
}
