// libFuzzer target for the campaign's book as the service sends it: any answer must give a book or a reader
// error, never a crash, a hang or another exception, also for outlines whose parents are missing or run in a
// circle. Every lookup a book page makes must answer for every node and block, and the header must read back
// from what it writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "bench/fuzz/reader_errors_only.h"
#include "bench/fuzz/service_answer.h"
#include "vtt_app/book/book.h"

namespace {

using fuzz_support::require;

void readBlock(const app::BookBlock& block) {
  (void)block.markdown();
  (void)block.sidebarTitle();
  (void)block.variant();
  (void)block.assetId();
  (void)block.caption();
  (void)block.alt();
  (void)block.monsterKey();
  (void)block.note();
  (void)block.sceneId();
  (void)block.label();
  (void)block.tableId();
  (void)app::BookBlock::isEmptyBody(block.type(), block.body());
  fuzz_support::readerErrorsOnly([&] { (void)block.count(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace app;
  const std::optional<base::Json> json = fuzz_support::serviceAnswer(data, size);
  if (!json) return 0;
  std::optional<Book> book;
  fuzz_support::readerErrorsOnly([&] { book = Book::fromJson(*json); });
  if (!book) return 0;
  require(BookHeader::fromJson(book->header().toJson()) == book->header());
  require(book->chapters().size() + book->sections().size() == book->nodes().size());
  for (const BookNode& node : book->nodes()) {
    (void)node.heading();
    (void)node.areaName();
    const BookAncestry ancestry = book->ancestryOf(node);
    require(ancestry.parents.size() <= book->nodes().size());
    require(book->depthOf(node) >= 0);
    const std::optional<BookNode> chapter = book->chapterOf(node);
    require(!chapter || chapter->isChapter());
    for (const BookNode& child : book->childrenOf(node.id())) require(child.parentId() == node.id());
    for (const BookBlock& block : book->blocksOf(node.id())) require(block.nodeId() == node.id());
    (void)book->pinOf(node.id());
  }
  for (const BookBlock& block : book->blocks()) readBlock(block);
  require(book->copyWith({}) == *book);
  return 0;
}
