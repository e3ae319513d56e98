#pragma once
// Where heap packets get their memory. The dispatch thread makes a heap copy of a packet for every
// window it posts it to, and the window's thread deletes the copy: at a playback's full pace that is
// hundreds of thousands of blocks a second, each made on one thread and freed on another. Left to
// the allocator, every such free takes the lock of the dispatch thread's arena against its next
// copy, and whenever the window's thread has caught up, the freed blocks at the top of that arena go
// back to the system, so the next copies fault their pages in anew; the slower the dispatch thread
// gets, the more often the window catches up. While the receive road keeps its buffers warm, a
// deleted packet's block stays here instead and the next copy takes it.
//
// The dispatch thread turns keeping on as it delivers and off where it frees what it kept warm
// (TVXVeviRO.h tells when), which frees every block kept; a packet deleted while keeping is off
// goes straight back to the heap. At most VEVIRO_KEPT_PACKET_BLOCKS blocks are kept: what a
// window thread's queue holds (VEVIRO_WINDOW_COPIES) and the copies the dispatch thread gathers
// meanwhile, with room to spare. Blocks of any other size (a class derived from the packet) always
// come from the heap and go back to it.

#include <cstddef>

inline constexpr std::size_t VEVIRO_KEPT_PACKET_BLOCKS = 2048;

class CTVXVeviROPacketStore {
 public:
  // A block of nSize bytes: a kept one when there is one of that size, otherwise from the heap.
  static void* Take(std::size_t nSize);
  // A block from Take, no longer used: kept while keeping is on and there is room, otherwise freed.
  static void Give(void* pBlock, std::size_t nSize) noexcept;
  // On: blocks given are kept for the next Take. Off: every block kept is freed at once, and the
  // blocks given from now on are freed as well.
  static void Keep(bool bKeep);
  // The blocks kept at the moment, and the bytes they hold.
  static std::size_t GetKeptBlocks();
  static std::size_t GetKeptBytes();
};
