#include "base/large_block.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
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
#else
void* allocateLargeBlock(std::size_t bytes) { return ::operator new(bytes); }

void freeLargeBlock(void* block) noexcept { ::operator delete(block); }
#endif

}  // namespace base
