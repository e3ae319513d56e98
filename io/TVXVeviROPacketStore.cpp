#include "io/TVXVeviROPacketStore.h"

#include <sanitizer/asan_interface.h>

#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "io/TVXVeviROPacket.h"

namespace {

constexpr std::size_t BLOCK_SIZE = sizeof(CTVXVeviROPacket);

// Blocks are given back on the windows' threads and taken on the dispatch thread, each side under
// a lock of its own: the taking side takes all the given blocks over at once when it has run out
// of its own, so the two threads seldom wait for each other. Lock order: taking, then given.
// Nothing here needs constructing or destroying: a packet deleted while the program's statics are
// being destroyed still finds the store as it was.
struct SBlocks {
  std::array<void*, VEVIRO_KEPT_PACKET_BLOCKS> apBlocks{};
  std::size_t nCount = 0;
};
constinit std::mutex g_csTaking;
constinit std::mutex g_csGiven;
constinit SBlocks g_first;
constinit SBlocks g_second;
constinit SBlocks* g_pTaking = &g_first;  // guarded by g_csTaking
constinit SBlocks* g_pGiven = &g_second;  // guarded by g_csGiven
constinit bool g_bKeeping = false;        // guarded by g_csGiven
// The blocks in both, changed under the lock of the side that changes.
constinit std::atomic<std::size_t> g_nKept{0};

void FreeAll(SBlocks& blocks) {
  while (blocks.nCount > 0) {
    void* pBlock = blocks.apBlocks[--blocks.nCount];
    ASAN_UNPOISON_MEMORY_REGION(pBlock, BLOCK_SIZE);
    ::operator delete(pBlock);
    --g_nKept;
  }
}

}  // namespace

void* CTVXVeviROPacketStore::Take(std::size_t nSize) {
  if (nSize == BLOCK_SIZE) {
    std::lock_guard taking(g_csTaking);
    if (g_pTaking->nCount == 0) {
      std::lock_guard given(g_csGiven);
      std::swap(g_pTaking, g_pGiven);
    }
    if (g_pTaking->nCount > 0) {
      void* pBlock = g_pTaking->apBlocks[--g_pTaking->nCount];
      --g_nKept;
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
    std::lock_guard given(g_csGiven);
    // Only given blocks add to the count, one at a time under this lock, so it never passes the bound.
    if (g_bKeeping && g_nKept < VEVIRO_KEPT_PACKET_BLOCKS) {
      // A packet used after its delete still shows as such where the address sanitizer watches.
      ASAN_POISON_MEMORY_REGION(pBlock, BLOCK_SIZE);
      g_pGiven->apBlocks[g_pGiven->nCount++] = pBlock;
      ++g_nKept;
      return;
    }
  }
  ::operator delete(pBlock);
}

void CTVXVeviROPacketStore::Keep(bool bKeep) {
  std::lock_guard taking(g_csTaking);
  std::lock_guard given(g_csGiven);
  g_bKeeping = bKeep;
  if (!bKeep) {
    FreeAll(*g_pTaking);
    FreeAll(*g_pGiven);
  }
}

std::size_t CTVXVeviROPacketStore::GetKeptBlocks() { return g_nKept; }

std::size_t CTVXVeviROPacketStore::GetKeptBytes() { return GetKeptBlocks() * BLOCK_SIZE; }
