#pragma once
// Blocks of several MiB that are filled as soon as they are made: the members of a huge JSON object, a decoded
// map picture and its levels. On Linux they are aligned to huge pages and advised to use them, since filling
// fresh memory 4 KiB page by page can cost more than the work that fills it; elsewhere they are plain.
//
//   void* block = base::allocateLargeBlock(bytes);  // throws std::bad_alloc
//   base::freeLargeBlock(block);
#include <cstddef>

namespace base {

// Below this size allocations are left to the ordinary allocator.
inline constexpr std::size_t largeBlockBytes = std::size_t{4} << 20;

void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block) noexcept;

// Moves the whole huge pages inside a block that is already filled (one another allocator made, such as a
// window's pixels) onto huge pages now, copying them once; true when the kernel did. Elsewhere, or where the
// block holds no whole huge page, it does nothing.
bool collapseIntoHugePages(void* block, std::size_t bytes) noexcept;

}  // namespace base
