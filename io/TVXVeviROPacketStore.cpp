#include "io/TVXVeviROPacketStore.h"

#include <sanitizer/asan_interface.h>

#include <array>
#include <mutex>
#include <new>
#include <utility>

#include "io/TVXVeviROPacket.h"

namespace {

constexpr std::size_t BLOCK_SIZE = sizeof(CTVXVeviROPacket);

// Blocks are given back on the windows' threads and taken on the dispatch thread, each side under
// a lock of its own and on cache lines of its own: the taking side takes all the given blocks over
// at once when it has run out of its own, so the two threads seldom touch the same memory, let
// alone wait for each other. Lock order: taking, then given.
// Nothing here needs constructing or destroying: a packet deleted while the program's statics are
// being destroyed still finds the store as it was.
struct alignas(64) SBlocks {
  std::array<void*, VEVIRO_KEPT_PACKET_BLOCKS> apBlocks{};
  std::size_t nCount = 0;
};
struct alignas(64) STakingSide {
  std::mutex cs;
  SBlocks* pBlocks;
};
struct alignas(64) SGivenSide {
  std::mutex cs;
  SBlocks* pBlocks;
  // What the taking side took over at its last turn, so that both together stay within the bound.
  std::size_t nTakenOver = 0;
  bool bKeeping = false;
};
constinit SBlocks g_first;
constinit SBlocks g_second;
constinit STakingSide g_taking{{}, &g_first};
constinit SGivenSide g_given{{}, &g_second};

void FreeAll(SBlocks& blocks) {
  while (blocks.nCount > 0) {
    void* pBlock = blocks.apBlocks[--blocks.nCount];
    ASAN_UNPOISON_MEMORY_REGION(pBlock, BLOCK_SIZE);
    ::operator delete(pBlock);
  }
}

}  // namespace

void* CTVXVeviROPacketStore::Take(std::size_t nSize) {
  if (nSize == BLOCK_SIZE) {
    std::lock_guard taking(g_taking.cs);
    SBlocks& blocks = *g_taking.pBlocks;
    if (blocks.nCount == 0) {
      std::lock_guard given(g_given.cs);
      std::swap(g_taking.pBlocks, g_given.pBlocks);
      g_given.nTakenOver = g_taking.pBlocks->nCount;
    }
    SBlocks& now = *g_taking.pBlocks;
    if (now.nCount > 0) {
      void* pBlock = now.apBlocks[--now.nCount];
      ASAN_UNPOISON_MEMORY_REGION(pBlock, BLOCK_SIZE);
      return pBlock;
    }
  }
  return ::operator new(nSize);
}

void CTVXVeviROPacketStore::Give(void* pBlock, std::size_t nSize) noexcept {
  if (pBlock == nullptr) {
    return;
  }
  if (nSize == BLOCK_SIZE) {
    std::lock_guard given(g_given.cs);
    SBlocks& blocks = *g_given.pBlocks;
    if (g_given.bKeeping && blocks.nCount + g_given.nTakenOver < VEVIRO_KEPT_PACKET_BLOCKS) {
      // A packet used after its delete still shows as such where the address sanitizer watches.
      ASAN_POISON_MEMORY_REGION(pBlock, BLOCK_SIZE);
      blocks.apBlocks[blocks.nCount++] = pBlock;
      return;
    }
  }
  ::operator delete(pBlock);
}

void CTVXVeviROPacketStore::Keep(bool bKeep) {
  std::lock_guard taking(g_taking.cs);
  std::lock_guard given(g_given.cs);
  g_given.bKeeping = bKeep;
  if (!bKeep) {
    FreeAll(*g_taking.pBlocks);
    FreeAll(*g_given.pBlocks);
    g_given.nTakenOver = 0;
  }
}

std::size_t CTVXVeviROPacketStore::GetKeptBlocks() {
  std::lock_guard taking(g_taking.cs);
  std::lock_guard given(g_given.cs);
  return g_taking.pBlocks->nCount + g_given.pBlocks->nCount;
}

std::size_t CTVXVeviROPacketStore::GetKeptBytes() { return GetKeptBlocks() * BLOCK_SIZE; }
