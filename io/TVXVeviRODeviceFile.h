#pragma once
// The device that turns a file into a connection. Write mode: a log stream that records every
// packet the core forwards to it, back to back, nothing added. Read mode: playback of a log file,
// read in 2048-byte chunks on the device's own thread, cut into packets and handed to the core as
// a live port would, paced by a fixed delay before each bracketed message; it can be paused,
// stepped, rewound and positioned. At the end of the file (or after a read that failed, which
// also sets VEVIRO_ERROR) the bytes of a frame left unfinished leave as raw data, then a raw packet
// of its own holding "EOF" and a zero byte announces the end. Only a regular file plays back.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "io/TVXVeviRODevice.h"
#include "io/TVXVeviROByteStreamProc.h"
#include "io/TVXVeviROKivoStreamProc.h"
#include "platform/Sync.h"

class CTVXVeviRODeviceFile : public CTVXVeviRODevice {
 public:
  static constexpr std::uint32_t ACCESS_READ = 0x80000000u;
  static constexpr std::uint32_t ACCESS_WRITE = 0x40000000u;
  static constexpr std::size_t CHUNK_SIZE = 2048;
  // Rewind moves the read position back by this much.
  static constexpr std::int64_t REWIND_BYTES = 4096;
  // The internal-failure number of an exception inside one pass of the thread loop.
  static constexpr int ERROR_THREAD_PASS = 88;
  // The internal-failure number of a playback read that failed (a removed stick, a network file
  // gone); the playback then ends as at the end of the file.
  static constexpr int ERROR_READ = 104;
  // A log stream's buffered bytes reach the disk at least this often, so a crash loses no more.
  static constexpr int FLUSH_INTERVAL_MS = 1000;
  // The end of a playback, delivered as a raw packet of its own: "EOF" and a zero byte.
  static constexpr char END_PACKET[] = "EOF";
  static constexpr std::size_t END_PACKET_SIZE = sizeof END_PACKET;

  CTVXVeviRODeviceFile();
  // Stops the thread (waking it wherever it waits), joins it without a time limit, closes the file.
  ~CTVXVeviRODeviceFile() override;

  int Write(CTVXVeviROPacket packet, int* pnWritten) override;
  int WriteRaw(const char* pBytes, int nLength, int* pnWritten) override;
  int GetWriteError() override;
  int Configure(const char* pszSettings, bool bReconfigure) override;
  int GetSettings(char* pBuffer, unsigned nSize) override;
  int Open() override;
  void Close() override;
  int Pause() override;
  int Resume() override;
  int Rewind() override;
  int Step() override;
  int GetPos64(std::uint64_t* pnPosition) override;
  int GetPos(int* pnPosition) override;
  int SetPos64(std::int64_t nPosition) override;
  int SetPos(int nPosition) override;

  // Read mode: before Open, makes the playback read nothing until Start, so that whoever is to
  // hear it can subscribe first; Start then lets it begin. Start answers VEVIRO_OK.
  void Hold();
  int Start();
  // Held and not yet started.
  bool IsHeld() const { return !m_evStarted.IsSet(); }

  // Read mode: the milliseconds waited before each bracketed packet.
  std::uint16_t GetDelay();
  bool IsPaused();

 protected:
  void ThreadLoop() override;

 private:
  int WriteToFile(const CTVXVeviROPacket& packet);
  // Write mode: what the stream's buffer holds goes to the disk (the thread's once-a-second tick).
  void FlushWrites();
  // Keeps the first failure's errno (EIO when the library left none).
  void NoteWriteError(int nError);
  void ReadChunk();
  void DeliverChunk();
  // Takes every packet the processor holds and hands it on, pacing bracketed messages. False
  // when a stop cut the delivery short; what is left when the position moves is dropped.
  bool DeliverPackets(CTVXVeviROStreamProc& proc, bool bPaced);
  // Stamps the batch with the device's handle and hands it to the receive callback; then waits
  // for room in the receive queue when the core asks the device to.
  void Hand(CTVXVeviROPacketBatch& batch);
  // After the last chunk: what the framer still holds leaves as raw bytes, then the end packet.
  void DeliverEnd(CTVXVeviROStreamProc& proc);
  bool IsStopping();
  bool IsReadMode();
  // The read position jumped (rewind, set position) and no chunk was read at the new place yet.
  bool PositionMoved();
  // Waits without limit for the step event (Step, Resume, Rewind, Close and destruction set it).
  void WaitForStep();

  bool m_bEndReached = true;
  bool m_bOpen = false;
  bool m_bBlocking = true;
  bool m_bStop = false;
  bool m_bPaused = false;
  std::FILE* m_pFile = nullptr;
  // A played log's stdio buffer. Through stdio's default one of a few KiB, reading a chunk at a time
  // made about a read() per chunk: a million of them for a sparse log of 3 GiB.
  static constexpr std::size_t PLAYBACK_BUFFER_SIZE = 256 * 1024;
  std::unique_ptr<char[]> m_pPlaybackBuffer;
  CTVXCriticalSection m_csFile;
  CEvent m_evControl{true};
  CEvent m_evSpare{true};
  CEvent m_evData{true};
  CEvent m_evEnded{true};
  // A step of a paused playback; auto-reset, so each one releases one wait.
  CEvent m_evStep{false};
  // Set once when destruction begins; cuts short the delay between bracketed packets.
  CEvent m_evDestroying{true};
  // Cleared while a playback is held (Hold) and not yet started.
  CEvent m_evStarted{true, true};
  std::uint32_t m_nAccess = 0;
  std::string m_strFileName = "NONE";
  // A log stream written after what the file holds (access "a"), not over it ("w").
  bool m_bAppend = false;
  bool m_bBinary = true;
  std::size_t m_nChunkLength = 0;
  // The end of the file (or a failed read) was reached and the end packet is due with the next
  // delivery; once delivered it is never announced again for this file.
  bool m_bEndPending = false;
  bool m_bEndAnnounced = false;
  unsigned char m_abChunk[CHUNK_SIZE] = {};
  // Replaced by fresh ones when the read position jumps (rewind, set position), so a frame cut
  // short by the jump is not glued to the bytes read at the new position. Packets made before the
  // jump and not yet handed on are dropped: after a jump the next packet is from the new place.
  std::unique_ptr<CTVXVeviROByteStreamProc> m_pByteProc;
  std::unique_ptr<CTVXVeviROKivoStreamProc> m_pKivoProc;
  bool m_bPositionMoved = false;
  // Thread only: a paused read waited for a step and no bracketed message has used it yet. That
  // step releases the next message, so stepping across the end of a read needs one step, not two.
  bool m_bStepUnused = false;
  // Thread only: a paused wait for a step was released by the step that follows a position move
  // (skip, rewind); that step reads the new place and releases its first message.
  bool m_bStepCarried = false;
  // What the thread took from the framer and has not handed on yet, and what it hands to the
  // receive callback; kept so their buffers stay warm.
  CTVXVeviROPacketBatch m_pending;
  CTVXVeviROPacketBatch m_batch;
  std::uint16_t m_nDelay = 0;
  bool m_bWritePackets = true;
  // Write mode: bytes were written since the last flush.
  bool m_bUnflushed = false;
  // Write mode: the errno of the first write or flush that failed, 0 while none has.
  std::atomic<int> m_nWriteError{0};
};
