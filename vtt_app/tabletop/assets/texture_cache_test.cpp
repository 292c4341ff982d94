/*
 * Checks the cache's counting, ageing and asynchronous loading from the outside, through its
 * public methods. Synchronous cases count how often the loader runs. Asynchronous ones use a gate
 * whose promise the test settles by hand, so it can look at an entry while it loads, release it,
 * or dispose the cache before the result arrives. After a gate is settled the tests wait for the
 * future or the picture before they check the outcome.
 */
#include "vtt_app/tabletop/assets/texture_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <QPromise>
#include <memory>
#include <stdexcept>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/test_images.h"

namespace app {
namespace {

QImage texturePicture(int width, int height) {
  return testing_support::filledImage(width, height, Qt::red, QImage::Format_ARGB32);
}

// A load the test finishes when it wants.
struct TextureGate {
  QPromise<QImage> promise;
  QFuture<QImage> future;
  // Loader runs, which shows whether holders shared a load or started another.
  int calls = 0;
  TextureGate() {
    promise.start();
    future = promise.future();
  }
  void deliver(const QImage& image) {
    promise.addResult(image);
    promise.finish();
  }
  void fail(const char* message) {
    promise.setException(std::make_exception_ptr(std::runtime_error(message)));
    promise.finish();
  }
};

// The gate is shared between the test and the loader, so it lives as long as either needs it. The
// cache's coroutine keeps its own copy of the loader, and with it the captured pointer, until the
// load is over.
TextureCache::AsyncLoader gatedLoader(const std::shared_ptr<TextureGate>& gate) {
  return [gate]() -> QCoro::Task<QImage> {
    ++gate->calls;
    co_return co_await gate->future;
  };
}

// result() rethrows the exception stored in the future. A load that succeeds gives "no failure",
// so the caller's comparison fails with a readable text.
std::string textureFailure(const QFuture<QImage>& future) {
  EXPECT_TRUE(testing_support::waitUntil([&] { return future.isFinished(); }));
  try {
    future.result();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

TEST(TextureCache, KeepsAnUnheldPictureForFourPassesAndDisposesItInTheFifth) {
  TextureCache cache;
  int loads = 0;
  const auto loader = [&loads] {
    ++loads;
    return texturePicture(4, 2);
  };
  EXPECT_EQ(cache.acquire("a", loader).size(), QSize(4, 2));
  cache.acquire("a", loader);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(cache.length(), 1);
  // 4 by 2 pixels at 4 bytes each; the second reference adds nothing.
  EXPECT_EQ(cache.bytes(), 32);
  cache.release("a");
  cache.collect();
  EXPECT_TRUE(cache.imageFor("a"));  // still held once, so not ageing
  cache.release("a");
  cache.release("a");  // one release too many changes nothing
  EXPECT_EQ(cache.length(), 0);
  EXPECT_EQ(cache.bytes(), 0);
  // Brings the idle count to 4, the last value that keeps the picture; the next pass makes it 5.
  for (int pass = 0; pass < 4; ++pass) cache.collect();
  EXPECT_TRUE(cache.imageFor("a"));
  cache.collect();
  EXPECT_FALSE(cache.imageFor("a"));

  // Acquired again while ageing: reused without a load, and the count starts over at the next release.
  cache.acquire("b", loader);
  cache.release("b");
  for (int pass = 0; pass < 3; ++pass) cache.collect();
  cache.acquire("b", loader);
  // Held during this pass, so its idle count stays at 3. The release then sets it to 0 and four
  // more passes reach 4; without the reset they would reach 7 and the picture would be gone.
  cache.collect();
  cache.release("b");
  for (int pass = 0; pass < 4; ++pass) cache.collect();
  EXPECT_TRUE(cache.imageFor("b"));
  // One load for "a" and one for "b".
  EXPECT_EQ(loads, 2);
}

TEST(TextureCache, SynchronousAcquireRefusesAsynchronousEntriesAndThrowingLoaders) {
  TextureCache cache;
  const auto gate = std::make_shared<TextureGate>();
  cache.acquireAsync("tile", gatedLoader(gate));
  EXPECT_THAT([&] { cache.acquire("tile", [] { return texturePicture(1, 1); }); },
              testing::ThrowsMessage<base::StateError>("tile is loaded asynchronously; use acquireAsync"));
  EXPECT_THROW(cache.acquire("bad", []() -> QImage { throw std::runtime_error("broken"); }), std::runtime_error);
  EXPECT_FALSE(cache.imageFor("bad"));
  // Only "tile" counts: the loader that threw left no entry, and the refused acquire added none.
  EXPECT_EQ(cache.length(), 1);
  cache.release("unknown");
  EXPECT_EQ(cache.length(), 1);
  EXPECT_EQ(cache.loading(), 1);
  gate->deliver(texturePicture(2, 2));
  ASSERT_TRUE(testing_support::waitUntil([&] { return cache.imageFor("tile").has_value(); }));
  EXPECT_EQ(cache.loading(), 0);
  // Once the picture has arrived a synchronous acquire is accepted, and the size shows that it got
  // the loaded picture and not its own loader's 1 by 1.
  EXPECT_EQ(cache.acquire("tile", [] { return texturePicture(1, 1); }).size(), QSize(2, 2));
}

TEST(TextureCache, AsynchronousHoldersShareOneLoad) {
  TextureCache cache;
  const auto gate = std::make_shared<TextureGate>();
  const QFuture<QImage> first = cache.acquireAsync("tile", gatedLoader(gate));
  const QFuture<QImage> second = cache.acquireAsync("tile", gatedLoader(gate));
  // Already 1 before any waiting, because the load starts inside acquireAsync.
  EXPECT_EQ(gate->calls, 1);
  gate->deliver(texturePicture(3, 3));
  // The future is passed as a parameter, so the coroutine's frame keeps its own copy while it
  // waits.
  EXPECT_EQ(
      testing_support::await([](QFuture<QImage> f) -> QCoro::Task<QImage> { co_return co_await f; }(second)).size(),
      QSize(3, 3));
  EXPECT_TRUE(first.isFinished());
  // 3 by 3 pixels at 4 bytes, counted once for two holders.
  EXPECT_EQ(cache.bytes(), 36);
  // A picture acquired synchronously is handed to an asynchronous holder as a finished result.
  cache.acquire("art", [] { return texturePicture(1, 2); });
  // The entry exists, so this loader is not run and the spent gate does not matter.
  const QFuture<QImage> art = cache.acquireAsync("art", gatedLoader(gate));
  EXPECT_TRUE(art.isFinished());
  EXPECT_EQ(art.result().size(), QSize(1, 2));
}

TEST(TextureCache, AReleasedLoadDisposesItsPicture) {
  TextureCache cache;
  const auto gate = std::make_shared<TextureGate>();
  const QFuture<QImage> pending = cache.acquireAsync("tile", gatedLoader(gate));
  // The only holder lets go while loading, so the entry disappears at once and the later picture
  // has no place to go.
  cache.release("tile");
  EXPECT_EQ(cache.length(), 0);
  gate->deliver(texturePicture(2, 2));
  EXPECT_EQ(textureFailure(pending), "tile was released while it loaded");
  EXPECT_FALSE(cache.imageFor("tile"));

  // The same after dispose.
  const auto late = std::make_shared<TextureGate>();
  const QFuture<QImage> disposed = cache.acquireAsync("late", gatedLoader(late));
  cache.dispose();
  late->deliver(texturePicture(2, 2));
  EXPECT_EQ(textureFailure(disposed), "late was released while it loaded");
  EXPECT_EQ(cache.length(), 0);
}

TEST(TextureCache, AFailedLoadStaysUntilReleasedAndMarksOnlyItsOwnEntry) {
  TextureCache cache;
  const auto gate = std::make_shared<TextureGate>();
  const QFuture<QImage> first = cache.acquireAsync("tile", gatedLoader(gate));
  gate->fail("unreadable");
  EXPECT_EQ(textureFailure(first), "unreadable");
  EXPECT_TRUE(cache.failed("tile"));
  EXPECT_EQ(cache.loading(), 0);
  EXPECT_EQ(cache.length(), 1);
  // A failed entry is not loaded again while somebody holds it; the new holder gets the stored
  // failure.
  const QFuture<QImage> second = cache.acquireAsync("tile", gatedLoader(gate));
  EXPECT_EQ(textureFailure(second), "unreadable");
  EXPECT_EQ(gate->calls, 1);
  // The first release leaves one of the two holders, so the failure is still on record; the second
  // removes the entry.
  cache.release("tile");
  EXPECT_TRUE(cache.failed("tile"));
  cache.release("tile");
  EXPECT_FALSE(cache.failed("tile"));

  // With the failed entry gone, the same key starts a new load.
  const auto again = std::make_shared<TextureGate>();
  cache.acquireAsync("tile", gatedLoader(again));
  EXPECT_EQ(again->calls, 1);
  again->deliver(texturePicture(1, 1));
  ASSERT_TRUE(testing_support::waitUntil([&] { return cache.imageFor("tile").has_value(); }));

  // A load that fails after its entry was released and acquired anew leaves the new entry alone.
  const auto stale = std::make_shared<TextureGate>();
  const auto fresh = std::make_shared<TextureGate>();
  const QFuture<QImage> old = cache.acquireAsync("other", gatedLoader(stale));
  cache.release("other");
  const QFuture<QImage> current = cache.acquireAsync("other", gatedLoader(fresh));
  // The holder of the old future still learns of the error, while the entry now under the key
  // stays in its loading state.
  stale->fail("too late");
  EXPECT_EQ(textureFailure(old), "too late");
  EXPECT_FALSE(cache.failed("other"));
  EXPECT_EQ(cache.loading(), 1);
  fresh->deliver(texturePicture(5, 5));
  ASSERT_TRUE(testing_support::waitUntil([&] { return current.isFinished(); }));
  EXPECT_EQ(cache.imageFor("other")->size(), QSize(5, 5));
}

}  // namespace
}  // namespace app
