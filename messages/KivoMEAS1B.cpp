#include "messages/KivoMEAS1B.h"

#include "messages/GlonassFrequencyPlan.h"
#include "messages/NavDataBits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kFullBlockSize = 15;
constexpr int kMeas2BlockSize = 20;
constexpr std::size_t kCompactListSize = 100;

// A satellite of the compact layout by its id: type and number, or skipped with its records.
struct CompactSatellite {
  std::uint8_t satType = 0;
  std::uint8_t prn = 0;
  bool skipped = true;
};

constexpr CompactSatellite ClassifyCompactSatellite(std::uint8_t id) {
  if (id >= 1 && id <= 37) return {SAT_TYPE_GPS, id, false};
  if (id >= 38 && id <= 61) return {SAT_TYPE_GLONASS, static_cast<std::uint8_t>(id - 37), false};
  if (id >= 62 && id <= 111) return {SAT_TYPE_OTHER, static_cast<std::uint8_t>(id - 13), false};
  if (id >= 120 && id <= 138) return {SAT_TYPE_SBAS, id, false};
  return {};
}

// Looked up by id: a message lists satellites of several systems in turn.
constexpr std::array<CompactSatellite, 256> kCompactSatellites = [] {
  std::array<CompactSatellite, 256> t{};
  for (int id = 0; id < 256; ++id) t[id] = ClassifyCompactSatellite(static_cast<std::uint8_t>(id));
  return t;
}();

// What a compact measurement record becomes, by satellite type and by its band and code taken
// together (band * 8 + code): measurement type, wavelength (0 for a record that is dropped, then
// GPS L1, L2, L5, the slot's GLONASS L1, L2), and whether the channel number advances before it.
struct CompactSignal {
  std::uint8_t measType = 0;
  std::uint8_t wavelength = 0;
  std::uint8_t advance = 0;
};
constexpr std::uint8_t kGpsL1 = 1, kGpsL2 = 2, kGpsL5 = 3, kSlotL1 = 4, kSlotL2 = 5;
constexpr double kGpsWavelengths[] = {0.0, GPS_L1_WAVELENGTH, GPS_L2_WAVELENGTH, GPS_L5_WAVELENGTH, 0.0, 0.0};

using CompactSignalTable = std::array<std::array<CompactSignal, 64>, 4>;
constexpr CompactSignalTable MakeCompactSignals() {
  CompactSignalTable t{};
  for (int code = 0; code <= 1; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    t[SAT_TYPE_GPS][0 * 8 + code] = {c, kGpsL1, 0};
    t[SAT_TYPE_GPS][1 * 8 + code] = {static_cast<std::uint8_t>(code == 0 ? 3 : 2), kGpsL2, 1};
    t[SAT_TYPE_GPS][2 * 8 + code] = {static_cast<std::uint8_t>(4 + code), kGpsL5, 1};
    t[SAT_TYPE_GLONASS][0 * 8 + code] = {static_cast<std::uint8_t>(code == 0 ? 6 : 8), kSlotL1, 0};
    t[SAT_TYPE_GLONASS][1 * 8 + code] = {static_cast<std::uint8_t>(code == 0 ? 7 : 9), kSlotL2, 1};
  }
  t[SAT_TYPE_SBAS][0] = {0, kGpsL1, 0};
  return t;  // the further system keeps no record
}
constexpr CompactSignalTable kCompactSignals = MakeCompactSignals();

using DoublePair = double __attribute__((vector_size(16)));
using IntPair = std::int32_t __attribute__((vector_size(8)));

// Little-endian bytes as one unsigned number, in one load where the processor is little-endian.
template <typename T>
T LoadLe(const std::uint8_t* p) {
  T v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = sizeof v - 1; i >= 0; --i) v = static_cast<T>((v << 8) | p[i]);
  }
  return v;
}

// Where the compact decode puts its records, and the running channel number.
struct CompactRecords {
  MeasBlock* out;
  std::size_t count;
  std::uint8_t channel;
};

// The m measurement records of one satellite (word is its satellite record's bit field), kept
// ones into records.
void DecodeCompactRecords(const std::uint8_t* record, int m, std::uint32_t word, CompactSatellite satellite,
                          const double wavelengths[6], CompactRecords& records) {
  // Coarse pseudorange and coarse Doppler, in metres and metres per second.
  const DoublePair coarse{((word >> 9) & 0x7FFFF) * 100.0, navbits::SignExtend(word & 0x1FF, 9) * 10.0};
  const CompactSignal* const signals = kCompactSignals[satellite.satType].data();
  MeasBlock* out = records.out + records.count;
  std::uint8_t c = records.channel;
  for (int k = 0; k < m; ++k, record += 8) {
    // Bits 0-15 band, code, C/N0 and slips; 16-31 the fine pseudorange; 32-43 the fine Doppler;
    // 44-63 carrier phase minus pseudorange. The signed fields read by shifting them to the top
    // of a signed word and back.
    const std::uint64_t fields = LoadLe<std::uint64_t>(record);
    const auto bits = static_cast<std::uint32_t>(fields & 0xFFFF);
    // Band (bits 13-15) and code (bits 10-12) together.
    const CompactSignal signal = signals[bits >> 10];
    if (signal.wavelength == 0) continue;  // not a signal of this satellite's system
    c = static_cast<std::uint8_t>(c + signal.advance);
    const double lambda = wavelengths[signal.wavelength];

    const auto fineRange = static_cast<std::int16_t>(fields >> 16);
    const auto high = static_cast<std::uint32_t>(fields >> 32);
    const std::int32_t fineDoppler = static_cast<std::int32_t>(high << 20) >> 20;
    const std::int32_t phase = static_cast<std::int32_t>(high) >> 12;
    const bool prValid = fineRange != -0x8000;
    const bool cpValid = phase != -0x80000;
    const bool dpValid = fineDoppler != -0x800;
    // The pseudorange and the Doppler in metres side by side, then both in cycles in one
    // division of the pair: the same numbers as one at a time, in half the steps. The quotients
    // of a record whose values are invalid, or whose wavelength is unknown, are not kept.
    const DoublePair metres =
        __builtin_convertvector(IntPair{fineRange, fineDoppler}, DoublePair) * DoublePair{0.01, 0.005} + coarse;
    const DoublePair cycles = metres / DoublePair{lambda, lambda};
    const bool haveLambda = lambda > 0.0;

    MeasBlock& block = *out++;
    block.SetPrValid(prValid);
    block.SetCpValid(cpValid);
    block.SetDpValid(dpValid);
    block.SetChannel(c);
    block.SetPrn(satellite.prn);
    block.SetMeasType(signal.measType);
    block.SetCn0(static_cast<float>((bits >> 4) & 0x3F));
    block.SetSlipCount(static_cast<std::uint8_t>(bits & 0x0F));
    block.SetPseudorange(prValid ? metres[0] : 0.0);
    block.SetCarrierPhase(prValid && cpValid && haveLambda ? phase / 256.0 + cycles[0] : 0.0);
    block.SetDoppler(dpValid && haveLambda ? cycles[1] : 0.0);
    block.SetSatType(satellite.satType);
  }
  records.count = static_cast<std::size_t>(out - records.out);
  records.channel = c;
}

// This thread's spare list buffer. Plain data, so that it stays usable after the thread's
// objects have been destroyed at its end, when the closer has freed the buffer and closed it.
struct SpareMeasList {
  void* buffer;
  std::size_t bytes;
  bool closed;
};
thread_local SpareMeasList tSpareMeasList;

struct SpareMeasListCloser {
  ~SpareMeasListCloser() {
    ::operator delete(tSpareMeasList.buffer);
    tSpareMeasList = {nullptr, 0, true};
  }
};
thread_local SpareMeasListCloser tSpareMeasListCloser;

}  // namespace

MeasBlock* MeasListAllocator::allocate(std::size_t count) {
  if (count > SIZE_MAX / sizeof(MeasBlock)) throw std::bad_array_new_length();
  const std::size_t bytes = count * sizeof(MeasBlock);
  SpareMeasList& spare = tSpareMeasList;
  if (spare.buffer != nullptr && spare.bytes >= bytes) return static_cast<MeasBlock*>(std::exchange(spare.buffer, nullptr));
  return static_cast<MeasBlock*>(::operator new(bytes));
}

void MeasListAllocator::deallocate(MeasBlock* blocks, std::size_t count) noexcept {
  SpareMeasList& spare = tSpareMeasList;
  const std::size_t bytes = count * sizeof(MeasBlock);
  if (spare.closed || (spare.buffer != nullptr && spare.bytes >= bytes)) {
    ::operator delete(blocks);
    return;
  }
  (void)&tSpareMeasListCloser;  // frees the spare when the thread ends
  ::operator delete(spare.buffer);
  spare.buffer = blocks;
  spare.bytes = bytes;
}

CKivoMEAS1B::CKivoMEAS1B() { m_pszName = "[MEAS1B]"; }

const MeasBlock* CKivoMEAS1B::GetMeasBlock(int index) const {
  static const MeasBlock kEmpty;
  const auto i = static_cast<std::size_t>(index);
  if (index < 0 || i >= m_d.m_nListSize) throw std::out_of_range("measurement block index");
  return i < m_d.m_aMeasBlocks.size() ? &m_d.m_aMeasBlocks[i] : &kEmpty;
}

bool CKivoMEAS1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  if (!body.Ok()) return false;
  Fields decoded;
  decoded.m_dwFormat = GetVersion();
  if (!(GetVersion() == 1 ? DecodeCompact(body, decoded) : DecodeFull(body, decoded))) return false;
  m_d = std::move(decoded);
  return true;
}

bool CKivoMEAS1B::ReadFullBlockCount(CKivoCursor& body, int nBlockSize, Fields& f) const {
  const std::uint8_t n = body.ReadU8();
  f.m_byMeasCount = n;
  f.m_dwTimeSlew = body.ReadU32();
  // The size test of the layout leaves out the five bytes of count and time slew; the cursor
  // still refuses a body that ends inside the last block.
  if (GetLength() - KIVO_HEADER_SIZE < nBlockSize * n || !body.Has(static_cast<std::size_t>(nBlockSize) * n))
    return false;
  f.m_aMeasBlocks.assign(n, MeasBlock{});
  f.m_nListSize = n;
  return true;
}

void CKivoMEAS1B::ReadFullBlockHead(CKivoCursor& body, MeasBlock& block) {
  const std::uint8_t flags = body.ReadU8();
  block.SetPrValid(flags & 0x01);
  block.SetHalfCycleResolved(flags & 0x02);
  block.SetHalfCycleAdjusted(flags & 0x04);
  block.SetCpValid(1);
  block.SetDpValid(1);
  block.SetChannel(body.ReadU8());
  block.SetPrn(body.ReadU8());
}

bool CKivoMEAS1B::DecodeFull(CKivoCursor& body, Fields& f) const {
  if (!ReadFullBlockCount(body, kFullBlockSize, f)) return false;
  for (MeasBlock& block : f.m_aMeasBlocks) {
    ReadFullBlockHead(body, block);
    block.SetMeasType(body.ReadU8());
    block.SetCostasRatio(body.ReadU8());
    block.SetCn0(body.ReadU8());
    block.SetSlipCount(body.ReadU8());
    block.SetPseudorange(body.ReadU32());
    block.SetCarrierPhase(body.ReadI32());
    block.SetDoppler(0.0);
    block.SetGlonassFrequencyIndex(255);
  }
  return body.Ok();
}

bool CKivoMEAS1B::DecodeCompact(CKivoCursor& body, Fields& f) const {
  const GlonassFrequencyPlan& plan = GlonassFrequencyPlan::Instance();
  const std::uint8_t satellites = body.ReadU8();
  // The rest of the body, read here with checks of its own: satellite records of 5 bytes, each
  // followed by its measurement records of 8, all there or the body ends inside one (whatever the
  // satellite count says).
  const std::size_t size = body.Remaining();
  const std::uint8_t* p = body.ReadSpan(size);
  if (!p) return false;
  const std::uint8_t* const end = p + size;
  // Records take 8 bytes each after at least one satellite record: that bounds the list, which is
  // made that long at once and cut to the records kept.
  std::vector<MeasBlock, MeasListAllocator> blocks(size > 5 ? (size - 5) / 8 : 0);
  CompactRecords records{blocks.data(), 0, 0};
  for (int s = 0; s < satellites; ++s) {
    if (end - p < 5) return false;
    const CompactSatellite satellite = kCompactSatellites[p[0]];
    const std::uint32_t word = LoadLe<std::uint32_t>(p + 1);
    p += 5;
    const int m = static_cast<int>(word >> 28);
    if (end - p < 8 * m) return false;
    const std::uint8_t* record = p;
    p += 8 * m;
    if (satellite.skipped) continue;
    // The wavelengths by CompactSignal::wavelength; one plan entry for all of a GLONASS
    // satellite's records, read whole.
    const double* wavelengths = kGpsWavelengths;
    double slotWavelengths[] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (satellite.satType == SAT_TYPE_GLONASS) {
      const GlonassSlotPlan slot = plan.GetSlot(satellite.prn);
      slotWavelengths[kSlotL1] = slot.l1Wavelength;
      slotWavelengths[kSlotL2] = slot.l2Wavelength;
      wavelengths = slotWavelengths;
    }
    DecodeCompactRecords(record, m, word, satellite, wavelengths, records);
    ++records.channel;
  }
  blocks.resize(records.count);
  f.m_aMeasBlocks = std::move(blocks);
  f.m_nListSize = std::max(records.count, kCompactListSize);
  // The count byte holds at most 255 records; a longer message keeps them all in the list.
  f.m_byMeasCount = static_cast<std::uint8_t>(records.count > 255 ? 255 : records.count);
  return true;
}

CKivoMEAS2B::CKivoMEAS2B() { m_pszName = "[MEAS2B]"; }

bool CKivoMEAS2B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  if (!body.Ok() || GetVersion() != 0) return false;
  Fields decoded;
  if (!ReadFullBlockCount(body, kMeas2BlockSize, decoded)) return false;
  for (MeasBlock& block : decoded.m_aMeasBlocks) {
    ReadFullBlockHead(body, block);
    const std::uint8_t type = body.ReadU8();
    block.SetMeasType(type);
    block.SetCostasRatio(static_cast<float>(body.ReadU8() / 100.0));
    block.SetCn0(static_cast<float>(body.ReadU8() / 4.0));
    block.SetSlipCount(body.ReadU8());
    const double pseudorange = body.ReadU32() / 100.0;
    block.SetPseudorange(pseudorange);
    const std::int32_t phase = body.ReadI32();
    block.SetDoppler(body.ReadI32() / 1000.0);
    const std::uint8_t frequencyIndex = body.ReadU8();
    block.SetGlonassFrequencyIndex(frequencyIndex);

    // An index outside the channel tables has no wavelength: the phase is then 0.
    double lambda = 0.0;
    switch (type) {
      case 0:
      case 1: lambda = GPS_L1_WAVELENGTH; break;
      case 2:
      case 3: lambda = GPS_L2_WAVELENGTH; break;
      case 6:
      case 8: lambda = GlonassFrequencyPlan::GetChannelL1Wavelength(frequencyIndex); break;
      case 7:
      case 9: lambda = GlonassFrequencyPlan::GetChannelL2Wavelength(frequencyIndex); break;
      default: break;
    }
    block.SetCarrierPhase(lambda > 0.0 ? phase / 256.0 + pseudorange / lambda : 0.0);
  }
  if (!body.Ok()) return false;
  m_d = std::move(decoded);
  return true;
}
