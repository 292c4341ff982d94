#include "base/large_block.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux's number, which older C libraries do not name
#endif
#endif

namespace base {

#if defined(__linux__)
namespace {

constexpr std::size_t largeBlockHugePage = std::size_t{2} << 20;

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(-1) - largeBlockHugePage) throw std::bad_alloc();
  const std::size_t rounded = (bytes + largeBlockHugePage - 1) / largeBlockHugePage * largeBlockHugePage;
  void* block = std::aligned_alloc(largeBlockHugePage, rounded);
  if (!block) throw std::bad_alloc();
  // Only advice: where transparent huge pages are off, the block fills page by page as any other.
  madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void freeLargeBlock(void* block) noexcept { std::free(block); }

bool collapseIntoHugePages(void* block, std::size_t bytes) noexcept {
  // Done at once and whatever the system's huge page setting (Linux 6.1); older kernels refuse it.
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  if (bytes > static_cast<std::uintptr_t>(-1) - start - largeBlockHugePage) return false;
  const std::uintptr_t first = (start + largeBlockHugePage - 1) / largeBlockHugePage * largeBlockHugePage;
  const std::uintptr_t end = (start + bytes) / largeBlockHugePage * largeBlockHugePage;
  if (end <= first) return false;
  return madvise(reinterpret_cast<void*>(first), end - first, MADV_COLLAPSE) == 0;
}
#else
void* allocateLargeBlock(std::size_t bytes) { return ::operator new(bytes); }

void freeLargeBlock(void* block) noexcept { ::operator delete(block); }

bool collapseIntoHugePages(void*, std::size_t) noexcept { return false; }
#endif

}  // namespace base
