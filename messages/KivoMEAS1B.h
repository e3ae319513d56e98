#pragma once
// "[MEAS1B]" and "[MEAS2B]": raw measurements, one MeasBlock per tracked signal. MEAS1B comes in
// a compact bit-packed layout (version 1) and a full byte-aligned layout (any other version);
// MEAS2B has one layout (version 0).

#include "messages/KivoMessageBase.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

constexpr double SPEED_OF_LIGHT = 299792458.0;
constexpr double GPS_L1_WAVELENGTH = SPEED_OF_LIGHT / 1575.42e6;
constexpr double GPS_L2_WAVELENGTH = SPEED_OF_LIGHT / 1227.6e6;
constexpr double GPS_L5_WAVELENGTH = SPEED_OF_LIGHT / 1176.45e6;

// Satellite types of the compact layouts.
constexpr std::uint8_t SAT_TYPE_GPS = 0;
constexpr std::uint8_t SAT_TYPE_OTHER = 1;
constexpr std::uint8_t SAT_TYPE_SBAS = 2;
constexpr std::uint8_t SAT_TYPE_GLONASS = 3;

// One measured signal.
class MeasBlock {
 public:
  std::uint8_t IsPrValid() const { return m_byPrValid; }
  std::uint8_t IsCpValid() const { return m_byCpValid; }
  std::uint8_t IsDpValid() const { return m_byDpValid; }
  // The flag bit's own value: 0 or 2, and 0 or 4.
  std::uint8_t GetHalfCycleResolved() const { return m_byHalfCycleResolved; }
  std::uint8_t GetHalfCycleAdjusted() const { return m_byHalfCycleAdjusted; }
  std::uint8_t GetChannel() const { return m_byChannel; }
  std::uint8_t GetPrn() const { return m_byPrn; }
  // 0 GPS L1 C/A (and SBAS L1), 1 L1 P, 2 L2 P, 3 L2C, 4 and 5 L5; GLONASS 6 L1 C/A, 7 L2 C/A,
  // 8 L1 P, 9 L2 P.
  std::uint8_t GetMeasType() const { return m_byMeasType; }
  float GetCostasRatio() const { return m_fCostasRatio; }
  float GetCn0() const { return m_fCn0; }  // dB-Hz
  std::uint8_t GetSlipCount() const { return m_bySlipCount; }
  double GetPseudorange() const { return m_dPseudorange; }    // m
  double GetCarrierPhase() const { return m_dCarrierPhase; }  // cycles
  double GetDoppler() const { return m_dDoppler; }            // cycles per second
  // MEAS2B: frequency channel + 7; full MEAS1B: 255; compact MEAS1B: 0.
  std::uint8_t GetGlonassFrequencyIndex() const { return m_byGlonassFrequencyIndex; }
  std::uint8_t GetSatType() const { return m_bySatType; }

  void SetPrValid(std::uint8_t v) { m_byPrValid = v; }
  void SetCpValid(std::uint8_t v) { m_byCpValid = v; }
  void SetDpValid(std::uint8_t v) { m_byDpValid = v; }
  void SetHalfCycleResolved(std::uint8_t v) { m_byHalfCycleResolved = v; }
  void SetHalfCycleAdjusted(std::uint8_t v) { m_byHalfCycleAdjusted = v; }
  void SetChannel(std::uint8_t v) { m_byChannel = v; }
  void SetPrn(std::uint8_t v) { m_byPrn = v; }
  void SetMeasType(std::uint8_t v) { m_byMeasType = v; }
  void SetCostasRatio(float v) { m_fCostasRatio = v; }
  void SetCn0(float v) { m_fCn0 = v; }
  void SetSlipCount(std::uint8_t v) { m_bySlipCount = v; }
  void SetPseudorange(double v) { m_dPseudorange = v; }
  void SetCarrierPhase(double v) { m_dCarrierPhase = v; }
  void SetDoppler(double v) { m_dDoppler = v; }
  void SetGlonassFrequencyIndex(std::uint8_t v) { m_byGlonassFrequencyIndex = v; }
  void SetSatType(std::uint8_t v) { m_bySatType = v; }

 private:
  std::uint8_t m_byPrValid = 0;
  std::uint8_t m_byHalfCycleResolved = 0;
  std::uint8_t m_byHalfCycleAdjusted = 0;
  std::uint8_t m_byChannel = 0;
  std::uint8_t m_byPrn = 0;
  std::uint8_t m_byMeasType = 0;
  float m_fCostasRatio = 0.0f;
  float m_fCn0 = 0.0f;
  std::uint8_t m_bySlipCount = 0;
  double m_dPseudorange = 0.0;
  double m_dCarrierPhase = 0.0;
  double m_dDoppler = 0.0;
  std::uint8_t m_byGlonassFrequencyIndex = 0;
  std::uint8_t m_byCpValid = 0;
  std::uint8_t m_byDpValid = 0;
  std::uint8_t m_bySatType = 0;
};

// Allocates the record lists. A view decodes every delivered message into a fresh object and a
// converter reads one message after another, so each thread keeps the buffer of the last list it
// freed for the next one: a list of more than about 18 records would otherwise go through the C
// library's general allocator twice per message. The buffer is freed when the thread ends.
class MeasListAllocator {
 public:
  using value_type = MeasBlock;
  template <typename T>
  struct rebind {
    static_assert(std::is_same_v<T, MeasBlock>, "lists of records only");
    using other = MeasListAllocator;
  };
  MeasBlock* allocate(std::size_t count);
  void deallocate(MeasBlock* blocks, std::size_t count) noexcept;
  friend bool operator==(const MeasListAllocator&, const MeasListAllocator&) { return true; }
};

class CKivoMEAS1B : public CKivoMessageBase {
 public:
  CKivoMEAS1B();

  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t GetMeasCount() const { return m_d.m_byMeasCount; }
  // Throws std::out_of_range for an index outside the list (callers loop to GetMeasCount()). A
  // compact decode leaves a list of at least 100 entries; those past its records read as empty.
  const MeasBlock* GetMeasBlock(int index) const;
  std::uint32_t GetTimeSlew() const { return m_d.m_dwTimeSlew; }
  // The layout version the last Decode used (1 = compact).
  std::uint32_t GetFormat() const { return m_d.m_dwFormat; }

  void SetFormat(std::uint32_t format) { m_d.m_dwFormat = format; }
  void SetMeasCount(std::uint8_t count) { m_d.m_byMeasCount = count; }

 protected:
  struct Fields;
  bool DecodeFull(CKivoCursor& body, Fields& f) const;
  // Reads the block count and time slew ahead of full blocks of nBlockSize bytes and sizes the
  // block list; false when the body cannot hold the blocks.
  bool ReadFullBlockCount(CKivoCursor& body, int nBlockSize, Fields& f) const;
  // Reads the flags, channel and PRN that open a full block.
  static void ReadFullBlockHead(CKivoCursor& body, MeasBlock& block);
  bool DecodeCompact(CKivoCursor& body, Fields& f) const;

  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint32_t m_dwFormat = 0;
    std::uint8_t m_byMeasCount = 0;
    std::uint32_t m_dwTimeSlew = 0;
    std::vector<MeasBlock, MeasListAllocator> m_aMeasBlocks;  // the decoded records
    std::size_t m_nListSize = 0;  // the list's entries: the records, and empty ones up to 100
  };
  Fields m_d;
};

class CKivoMEAS2B : public CKivoMEAS1B {
 public:
  CKivoMEAS2B();

  bool Decode(const std::uint8_t* data, int length) override;
};
