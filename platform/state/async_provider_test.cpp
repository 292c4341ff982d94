/*
 * Drives async providers and notifiers through loading, data, failure, rebuild, override and
 * disposal, with gates that the test opens by hand in place of a service. A provider's build
 * suspends in Gate::wait, and open or fail resumes it inside that very call, so the expectations
 * can follow directly without an event loop. States are recorded as short texts by a listener,
 * while futures are awaited by collect, which files the result in an Outcome. Whatever a suspended
 * coroutine refers to, such as the gate or the outcome, has to outlive it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <coroutine>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/state/notifier.h"
#include "platform/state/provider.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// A value that the test hands over when it chooses: what a reply from the service would be.
template <class T>
class Gate {
 public:
  // Does not suspend when the gate is already settled; otherwise the caller sleeps until open or
  // fail resumes it.
  QCoro::Task<T> wait() {
    co_await Opened{this};
    if (_error) {
      std::rethrow_exception(_error);
    }
    co_return *_value;
  }
  void open(T value) {
    _value = std::move(value);
    resume();
  }
  void fail(const std::string& message) {
    _error = std::make_exception_ptr(std::runtime_error(message));
    resume();
  }
  std::size_t waiting() const { return _waiters.size(); }

 private:
  struct Opened {
    Gate* gate;
    bool await_ready() const noexcept { return gate->_value || gate->_error; }
    void await_suspend(std::coroutine_handle<> waiter) { gate->_waiters.push_back(waiter); }
    void await_resume() const noexcept {}
  };
  void resume() {
    // The list is emptied before the first waiter runs, so a waiter that waits again joins a new
    // list and does not change the one being walked.
    for (std::coroutine_handle<> waiter : std::exchange(_waiters, {})) {
      waiter.resume();
    }
  }

  std::optional<T> _value;
  std::exception_ptr _error;
  std::vector<std::coroutine_handle<>> _waiters;
};

// Runs `task` to its end from the test, keeping its result or error.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;
  // Set after success and failure alike, so a test can tell a task that is still waiting from one
  // that has ended.
  bool done = false;
};

// Starts at once, as QCoro tasks do, and runs until `task` has to wait; callers may drop the
// returned task and it still finishes later. The frame owns `task` but only refers to `outcome`,
// which must therefore live until the end.
template <class T>
QCoro::Task<void> collect(QCoro::Task<T> task, Outcome<T>& outcome) {
  try {
    outcome.value = co_await task;
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  outcome.done = true;
}

// The state's name, then the data if there is some: a reload that still carries 3 gives "loading
// 3", a first load just "loading".
std::string describe(const AsyncValue<int>& value) {
  std::string text = value.isLoading() ? "loading" : value.hasError() ? "error" : "data";
  if (value.hasValue()) {
    text += " " + std::to_string(*value.value());
  }
  return text;
}

TEST(AsyncValue, KeepsThePreviousDataWhileReloadingAndAfterAFailure) {
  const auto failure = std::make_exception_ptr(std::runtime_error("offline"));
  const auto data = AsyncValue<int>::data(3);
  const auto reloading = AsyncValue<int>::loading().withPrevious(data);
  const auto failed = AsyncValue<int>::error(failure).withPrevious(data);
  EXPECT_EQ(describe(reloading), "loading 3");
  EXPECT_EQ(describe(failed), "error 3");
  EXPECT_EQ(failed.exception(), failure);
  // Kept data wins over the error; the failure is rethrown only when there is no value, as checked
  // below.
  EXPECT_EQ(failed.requireValue(), 3);
  EXPECT_EQ(AsyncValue<int>::data(4).withPrevious(data), AsyncValue<int>::data(4));
  EXPECT_THROW(AsyncValue<int>::loading().requireValue(), base::StateError);
  EXPECT_THROW(AsyncValue<int>::error(failure).requireValue(), std::runtime_error);
  EXPECT_THROW(AsyncValue<int>::error(nullptr), base::ArgumentError);
  // Both are loading, but the comparison includes the carried data, which only one of them has.
  EXPECT_NE(AsyncValue<int>::loading(), reloading);
}

// Gives the tests one provider whose answer is ten times what the gate `reply` delivers, and
// counts how often it is built.
struct AsyncFixture : ::testing::Test {
  Gate<int> reply;
  int builds = 0;
  const AsyncProvider<int> count{[this](Ref&) -> QCoro::Task<int> {
    ++builds;
    // The reference is taken before the first suspension, because a lambda's captures live in the
    // closure and not in the coroutine's frame.
    Gate<int>& gate = reply;
    co_return co_await gate.wait() * 10;
  }};
};

TEST_F(AsyncFixture, GoesFromLoadingToDataOrError) {
  ProviderContainer container;
  std::vector<std::string> seen;
  Subscription page = container.listen(count, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); },
                                       {.fireImmediately = true});
  reply.open(4);
  EXPECT_EQ(container.read(count).requireValue(), 40);

  // Emptied before the invalidate, so that the rebuild meets an unsettled gate and not the old 4.
  // The object stays the same, which keeps references to it valid. This is fine only while nobody
  // waits, since the assignment discards the waiting handles.
  reply = Gate<int>();
  container.invalidate(count);
  reply.fail("no answer");
  // The reply 4 becomes 40, and both the reload and its failure go on carrying that 40.
  EXPECT_THAT(seen, ElementsAre("loading", "data 40", "loading 40", "error 40"));
  EXPECT_TRUE(container.read(count).hasError());
}

TEST_F(AsyncFixture, FutureWaitsForTheValueAndThrowsTheError) {
  ProviderContainer container;
  Outcome<int> first;
  collect(container.read(count.future()), first);
  EXPECT_FALSE(first.done);
  reply.open(2);
  EXPECT_TRUE(first.done);
  EXPECT_EQ(first.value, 20);

  Outcome<int> again;  // settled already: no waiting
  collect(container.read(count.future()), again);
  EXPECT_EQ(again.value, 20);

  reply = Gate<int>();
  container.invalidate(count);
  Outcome<int> failed;
  collect(container.read(count.future()), failed);
  reply.fail("no answer");
  EXPECT_EQ(failed.error, "no answer");
}

TEST_F(AsyncFixture, DropsTheResultOfABuildThatARebuildOvertook) {
  Gate<int> late;
  // The build reads this pointer through its capture when it starts, so the first build waits on
  // `late` and the rebuild on `fresh`.
  Gate<int>* current = &late;
  const AsyncProvider<int> value{[&](Ref&) -> QCoro::Task<int> {
    Gate<int>& gate = *current;
    co_return co_await gate.wait();
  }};
  ProviderContainer container;
  std::vector<std::string> seen;
  Subscription page = container.listen(value, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); });
  Gate<int> fresh;
  current = &fresh;
  container.invalidate(value);
  fresh.open(2);
  late.open(1);
  // The older build answers last, with 1, and must not replace the 2. The rebuild itself adds no
  // entry, as the state was loading before and after it.
  EXPECT_THAT(seen, ElementsAre("data 2"));
}

TEST_F(AsyncFixture, AnAwaitedAutoDisposingProviderLivesUntilItSettles) {
  int disposed = 0;
  const AsyncProvider<int> once{autoDispose, [&](Ref& ref) -> QCoro::Task<int> {
                                  ref.onDispose([&] { ++disposed; });
                                  Gate<int>& gate = reply;
                                  co_return co_await gate.wait();
                                }};
  ProviderContainer container;
  Outcome<int> outcome;
  collect(container.read(once.future()), outcome);
  // Gives a pending disposal the chance to run; the count stays 0 because the future is still
  // awaited.
  QCoreApplication::processEvents();
  EXPECT_EQ(disposed, 0);
  reply.open(5);
  EXPECT_EQ(outcome.value, 5);
  QCoreApplication::processEvents();
  EXPECT_EQ(disposed, 1);
}

TEST_F(AsyncFixture, DisposalWakesWhoeverWaitsWithAnError) {
  // Declared outside the block, because destroying the container resumes collect, which then
  // writes here.
  Outcome<int> outcome;
  {
    ProviderContainer container;
    collect(container.read(count.future()), outcome);
  }
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(outcome.error, "The provider was disposed before its value was ready");
  reply.open(1);  // the build's late answer goes nowhere
}

TEST_F(AsyncFixture, WatchingTheFutureRebuildsOnlyForANewRound) {
  int sumBuilds = 0;
  const AsyncProvider<int> plusOne{[&](Ref& ref) -> QCoro::Task<int> {
    ++sumBuilds;
    // The watch comes before the first suspension and depends on the future, not on the state.
    // When `count` goes from loading to data the future stays the same, so sumBuilds is still 1;
    // invalidating starts a new round with a new future, and so a second build.
    QCoro::Task<int> base = ref.watch(count.future());
    co_return co_await base + 1;
  }};
  ProviderContainer container;
  std::vector<std::string> seen;
  Subscription page = container.listen(plusOne, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); });
  reply.open(1);
  EXPECT_EQ(sumBuilds, 1);
  reply = Gate<int>();
  container.invalidate(count);
  reply.open(2);
  EXPECT_EQ(sumBuilds, 2);
  // A reply of 1 gives 10 and then 11, a reply of 2 gives 20 and then 21; the reload in between
  // keeps 11.
  EXPECT_THAT(seen, ElementsAre("data 11", "loading 11", "data 21"));
}

// An override may be a plain value, a whole AsyncValue or another build function. None of them
// runs the fixture's own build, hence the 0 at the end.
TEST_F(AsyncFixture, OverridesGiveFixedDataOrAFixedState) {
  ProviderContainer withData({override(count, 7)});
  EXPECT_EQ(describe(withData.read(count)), "data 7");
  ProviderContainer failing(
      {override(count, AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("x"))))});
  EXPECT_TRUE(failing.read(count).hasError());
  ProviderContainer replaced({override(count, [](Ref&) -> QCoro::Task<int> { co_return 3; })});
  EXPECT_EQ(describe(replaced.read(count)), "data 3");  // ended during its build: no loading state shows
  EXPECT_EQ(builds, 0);
}

TEST_F(AsyncFixture, AsyncFamiliesLoadPerArgument) {
  const AsyncFamily<std::string, std::string> scenes{
      autoDispose,
      [](Ref&, const std::string& campaign) -> QCoro::Task<std::string> { co_return "scenes of " + campaign; }};
  ProviderContainer container;
  Outcome<std::string> first;
  collect(container.read(scenes("c1").future()), first);
  // The build never suspends, so the outcome is filled before collect returns.
  EXPECT_EQ(first.value, "scenes of c1");
  ProviderContainer overridden({override(scenes, [](Ref&, const std::string& campaign) -> QCoro::Task<std::string> {
    co_return "none for " + campaign;
  })});
  EXPECT_EQ(overridden.read(scenes("c2")).requireValue(), "none for c2");
}

// A list that loads from the service and is then patched in place, as the content lists are.
class Names final : public AsyncNotifier<std::vector<std::string>> {
 public:
  explicit Names(Gate<std::vector<std::string>>& source) : _source(source) {}
  void add(std::string name) {
    // Without loaded data there is no list to extend, so the name is dropped and listeners hear
    // nothing.
    if (!state().hasValue()) {
      return;
    }
    // The state can be read but not altered in place, so a copy is extended and handed to setData,
    // which publishes it.
    std::vector<std::string> next = *state().value();
    next.push_back(std::move(name));
    setData(std::move(next));
  }
  QCoro::Task<bool> addLater(Gate<int>& confirmation, std::string name) {
    // Held in the frame across the wait, so that this object can still be used afterwards even if
    // its provider was disposed meanwhile; mounted() then tells whether the change still has a
    // place to go.
    auto alive = keepAlive();
    co_await confirmation.wait();
    if (!mounted()) {
      co_return false;
    }
    add(std::move(name));
    co_return true;
  }

 private:
  QCoro::Task<std::vector<std::string>> build(Ref&) override {
    Gate<std::vector<std::string>>& source = _source;
    co_return co_await source.wait();
  }
  Gate<std::vector<std::string>>& _source;
};

TEST(AsyncNotifier, LoadsThenChangesItsOwnState) {
  Gate<std::vector<std::string>> source;
  const NotifierProvider<Names> names{[&] { return std::make_shared<Names>(source); }};
  ProviderContainer container;
  std::vector<std::size_t> sizes;
  Subscription page = container.listen(names, [&](const AsyncValue<std::vector<std::string>>& v) {
    sizes.push_back(v.hasValue() ? v.value()->size() : 0);
  });
  container.read(names.notifier()).add("ignored while loading");
  Outcome<std::vector<std::string>> loaded;
  collect(container.read(names.future()), loaded);
  source.open({"Ash"});
  EXPECT_THAT(*loaded.value, ElementsAre("Ash"));
  container.read(names.notifier()).add("Birch");
  EXPECT_THAT(*container.read(names).value(), ElementsAre("Ash", "Birch"));
  // The add during loading left no entry, so the sizes begin with the loaded list of one.
  EXPECT_THAT(sizes, ElementsAre(1, 2));
}

TEST(AsyncNotifier, AnOperationThatOutlivesItsNotifierSeesItUnmounted) {
  Gate<std::vector<std::string>> source;
  // Settled in advance with an empty list, so the build ends without waiting and the notifier has
  // data from the start.
  source.open({});
  const NotifierProvider<Names> names{autoDispose, [&] { return std::make_shared<Names>(source); }};
  ProviderContainer container;
  Gate<int> confirmation;
  Outcome<bool> outcome;
  {
    Subscription page = container.listen(names, [](const auto&) {});
    collect(container.read(names.notifier()).addLater(confirmation, "Cedar"), outcome);
  }
  EXPECT_FALSE(container.exists(names));
  confirmation.open(1);
  // An empty optional does not equal false, so this also shows that the operation ran to its end.
  EXPECT_EQ(outcome.value, false);
}

}  // namespace
}  // namespace platform
