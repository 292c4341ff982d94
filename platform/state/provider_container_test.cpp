/*
 * Exercises the provider container through its public calls: a test declares providers whose
 * builds log or count themselves, reads or listens through a container, changes a notifier and
 * compares the log with an exact expected list. Since logs are matched whole, they pin the order
 * of builds, clean-ups and notifications as well as their number. Builds and listeners capture
 * locals by reference, so providers and logs are declared before the container and subscriptions
 * after it. The last tests nest one container in another to check which values are shared and
 * which are kept apart.
 */
#include "platform/state/provider_container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "platform/state/notifier.h"
#include "platform/state/provider.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// A notifier of an int that tests set from outside.
class IntState : public Notifier<int> {
 public:
  IntState() = default;
  explicit IntState(int start) : _start(start) {}
  void set(int value) { setState(value); }

 private:
  // Watches nothing and returns the start value, which set() does not touch, so a rebuild would go
  // back to _start and lose whatever was set.
  int build(Ref&) override { return _start; }
  int _start = 0;
};

struct Failures {
  // The sink captures this, so the Failures object must stay in place for as long as a container
  // may report to it. Only the message is kept; the exception itself is dropped.
  FailureSink sink() {
    return [this](std::string_view what, std::exception_ptr) { messages.emplace_back(what); };
  }
  std::vector<std::string> messages;
};

TEST(ProviderContainer, MakesAProviderOnFirstReadAndKeepsIt) {
  int builds = 0;
  const Provider<std::string> greeting{[&](Ref&) {
    ++builds;
    return std::string("hello");
  }};
  ProviderContainer container;
  // Asking whether a provider exists must not build it, which is why the build count is still 0 on
  // the next line.
  EXPECT_FALSE(container.exists(greeting));
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(container.read(greeting), "hello");
  EXPECT_EQ(container.read(greeting), "hello");
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(container.exists(greeting));
}

// Chains number to isEven to label, so that a change can stop halfway: isEven has to rebuild to
// find out whether it changed, but label may rebuild only if isEven gives a different bool.
TEST(ProviderContainer, RebuildsWatchersOnlyWhenWhatTheyWatchReallyChanges) {
  const NotifierProvider<IntState> number;
  int parityBuilds = 0;
  int labelBuilds = 0;
  const Provider<bool> isEven{[&](Ref& ref) {
    ++parityBuilds;
    return ref.watch(number) % 2 == 0;
  }};
  const Provider<std::string> label{[&](Ref& ref) {
    ++labelBuilds;
    return std::string(ref.watch(isEven) ? "even" : "odd");
  }};
  ProviderContainer container;
  std::vector<std::string> seen;
  // Listening builds the whole chain once, with number 0 and label "even". That first value never
  // reaches seen, because fireImmediately is off.
  Subscription subscription = container.listen(label, [&](const std::string& text) { seen.push_back(text); });

  container.read(number.notifier()).set(2);  // still even: the label is not rebuilt
  EXPECT_EQ(parityBuilds, 2);
  EXPECT_EQ(labelBuilds, 1);
  // 3 is odd, so the third parity build turns true into false; label then builds a second time and
  // the listener hears "odd".
  container.read(number.notifier()).set(3);
  EXPECT_EQ(labelBuilds, 2);
  container.read(number.notifier()).set(3);  // equal: nothing runs
  EXPECT_EQ(parityBuilds, 3);
  EXPECT_THAT(seen, ElementsAre("odd"));
}

TEST(ProviderContainer, TellsListenersInSubscriptionOrderOnlyWhenTheValueChanges) {
  const NotifierProvider<IntState> number;
  ProviderContainer container;
  std::vector<std::string> calls;
  Subscription first = container.listen(number, [&](int v) { calls.push_back("first " + std::to_string(v)); });
  Subscription second = container.listen(number, [&](int v) { calls.push_back("second " + std::to_string(v)); });
  Subscription third = container.listen(number, [&](int v) { calls.push_back("third " + std::to_string(v)); },
                                        {.fireImmediately = true});
  // The notifier's value is 0 up to here, so the only call logged so far is "third 0", from the
  // listener that asked to be fired at once. The second set(1) below is equal and adds nothing.
  auto& notifier = container.read(number.notifier());
  notifier.set(1);
  notifier.set(1);
  second.cancel();
  notifier.set(2);
  EXPECT_THAT(calls, ElementsAre("third 0", "first 1", "second 1", "third 1", "first 2", "third 2"));
  EXPECT_FALSE(second.isActive());
  EXPECT_TRUE(first.isActive());
}

// Covers a change made from inside a notification. The first listener answers 1 by setting 2, so
// the inner round delivers 2 to the other listener before the outer round gets to it. The outer
// round must then not call it again: the expected list is a single 2, with neither a late 1 nor a
// repeated 2.
TEST(ProviderContainer, ListenerThatChangesTheValueAgainLeavesNoListenerWithAStaleValue) {
  const NotifierProvider<IntState> number;
  ProviderContainer container;
  auto& notifier = container.read(number.notifier());
  std::vector<int> second;
  Subscription first = container.listen(number, [&](int v) {
    // Without this guard the listener would react to its own change as well; with it, the nested
    // call that brings 2 does nothing.
    if (v == 1) {
      notifier.set(2);
    }
  });
  Subscription other = container.listen(number, [&](int v) { second.push_back(v); });
  notifier.set(1);
  EXPECT_THAT(second, ElementsAre(2));
}

TEST(ProviderContainer, SubscriptionEndsWithItsOwner) {
  const NotifierProvider<IntState> number;
  ProviderContainer container;
  int calls = 0;
  {
    Subscription subscription = container.listen(number, [&](int) { ++calls; });
    container.read(number.notifier()).set(1);
  }
  container.read(number.notifier()).set(2);
  Subscription replaced = container.listen(number, [&](int) { ++calls; });
  // Assigning over a live subscription must end the old one. The total is 1 from the scoped
  // listener, nothing for 2, and 10 for 3, making 11; had the replaced listener survived, it would
  // be 12.
  replaced = container.listen(number, [&](int) { calls += 10; });
  container.read(number.notifier()).set(3);
  EXPECT_EQ(calls, 11);
}

TEST(ProviderContainer, NotifierInstanceSurvivesRebuilds) {
  const NotifierProvider<IntState> source;
  struct Doubled final : Notifier<int> {
    int builds = 0;
    int build(Ref& ref) override {
      ++builds;
      return ref.watch(source) * 2;
    }
    const NotifierProvider<IntState>& source;
    // A local struct cannot use the enclosing function's automatic variables, so the provider to
    // watch is handed in by reference from the factory below.
    explicit Doubled(const NotifierProvider<IntState>& s) : source(s) {}
  };
  const NotifierProvider<Doubled> doubled{[&] { return std::make_shared<Doubled>(source); }};
  ProviderContainer container;
  // Reading the notifier already runs build once. Nothing listens to doubled, so after set(4) it
  // is only stale and the second build happens in the next read, giving 4 * 2 = 8. Both builds are
  // counted in the same object, which shows that the factory was not asked for a new one.
  Doubled* before = &container.read(doubled.notifier());
  container.read(source.notifier()).set(4);
  EXPECT_EQ(container.read(doubled), 8);
  EXPECT_EQ(&container.read(doubled.notifier()), before);
  EXPECT_EQ(before->builds, 2);
}

TEST(ProviderContainer, FamiliesMakeOneProviderPerArgument) {
  std::vector<std::string> built;
  const Family<std::string, std::string> shout{[&](Ref&, const std::string& word) {
    built.push_back(word);
    return word + "!";
  }};
  ProviderContainer container;
  // Calling the family makes a provider object afresh, yet the third read finds the element of the
  // first, because members are matched by family and argument.
  EXPECT_EQ(container.read(shout("a")), "a!");
  EXPECT_EQ(container.read(shout("b")), "b!");
  EXPECT_EQ(container.read(shout("a")), "a!");
  EXPECT_THAT(built, ElementsAre("a", "b"));

  container.invalidate(shout("a"));
  // Nothing listens to these members, but invalidate still rebuilds at once: the log grows without
  // a read in between.
  EXPECT_THAT(built, ElementsAre("a", "b", "a"));
  container.invalidate(shout);
  EXPECT_THAT(built, ElementsAre("a", "b", "a", "a", "b"));
  container.invalidate(shout("never read"));  // not alive: nothing happens
  EXPECT_EQ(built.size(), 5u);
}

TEST(ProviderContainer, FamilyArgumentsNeedOnlyEquality) {
  // Has operator== but no std::hash specialization and no ordering, so two equal scopes have to be
  // recognised by comparison alone. The second read of Scope{2} must therefore reuse the first
  // build, leaving the count at 2.
  struct Scope {
    int campaign;
    bool operator==(const Scope&) const = default;
  };
  int builds = 0;
  const Family<int, Scope> doubled{[&](Ref&, const Scope& scope) {
    ++builds;
    return scope.campaign * 2;
  }};
  ProviderContainer container;
  EXPECT_EQ(container.read(doubled(Scope{2})), 4);
  EXPECT_EQ(container.read(doubled(Scope{3})), 6);
  EXPECT_EQ(container.read(doubled(Scope{2})), 4);
  EXPECT_EQ(builds, 2);
}

TEST(ProviderContainer, AutoDisposesWhenTheLastListenerGoes) {
  std::vector<std::string> events;
  const Family<std::string, std::string> session{autoDispose, [&](Ref& ref, const std::string& id) {
                                                   events.push_back("open " + id);
                                                   // The id is copied because the clean-up runs long
                                                   // after the build, when the argument reference may
                                                   // be gone; events is captured by reference and
                                                   // outlives the container.
                                                   ref.onDispose([&, id] { events.push_back("close " + id); });
                                                   return id;
                                                 }};
  ProviderContainer container;
  {
    Subscription page = container.listen(session("c1"), [](const std::string&) {});
    Subscription otherPage = container.listen(session("c1"), [](const std::string&) {});
    page.cancel();
    EXPECT_THAT(events, ElementsAre("open c1"));
  }
  // Leaving the block destroys the second subscription, the last one, and the session closes
  // immediately, with no turn of the event loop. Cancelling the first one above closed nothing.
  EXPECT_THAT(events, ElementsAre("open c1", "close c1"));
  EXPECT_FALSE(container.exists(session("c1")));
  Subscription again = container.listen(session("c1"), [](const std::string&) {});
  EXPECT_THAT(events, ElementsAre("open c1", "close c1", "open c1"));
}

TEST(ProviderContainer, DisposesWhatOnlyADisposedProviderWatched) {
  std::vector<std::string> events;
  const Provider<int> base{autoDispose, [&](Ref& ref) {
                             ref.onDispose([&] { events.push_back("base"); });
                             return 1;
                           }};
  const Provider<int> derived{autoDispose, [&](Ref& ref) {
                                ref.onDispose([&] { events.push_back("derived"); });
                                return ref.watch(base) + 1;
                              }};
  ProviderContainer container;
  Subscription subscription = container.listen(derived, [](int) {});
  subscription.cancel();
  // Disposal runs from the watcher down: derived goes first, and only then has base lost its last
  // watcher and can follow.
  EXPECT_THAT(events, ElementsAre("derived", "base"));
}

TEST(ProviderContainer, KeepsAnUnwatchedReadUntilTheEventLoopRuns) {
  int disposed = 0;
  const Provider<int> value{autoDispose, [&](Ref& ref) {
                              ref.onDispose([&] { ++disposed; });
                              return 7;
                            }};
  ProviderContainer container;
  // This reference is good only until the event loop runs. The read posts a check that disposes
  // the unwatched provider, so read must not be used after processEvents below.
  const int& read = container.read(value);
  EXPECT_EQ(read, 7);
  EXPECT_EQ(disposed, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(disposed, 1);
  EXPECT_FALSE(container.exists(value));
}

TEST(ProviderContainer, RunsOnDisposeBeforeEachRebuild) {
  const NotifierProvider<IntState> number;
  std::vector<std::string> events;
  const Provider<int> watcher{[&](Ref& ref) {
    const int n = ref.watch(number);
    events.push_back("build " + std::to_string(n));
    // Copying n lets the clean-up name the value of its own build: after set(1) the log says
    // "dispose 0" before "build 1". Invalidating then gives "dispose 1" and a second "build 1",
    // although number did not move.
    ref.onDispose([&, n] { events.push_back("dispose " + std::to_string(n)); });
    return n;
  }};
  ProviderContainer container;
  Subscription subscription = container.listen(watcher, [](int) {});
  container.read(number.notifier()).set(1);
  container.invalidate(watcher);
  EXPECT_THAT(events, ElementsAre("build 0", "dispose 0", "build 1", "dispose 1", "build 1"));
}

TEST(ProviderContainer, StopsWatchingWhatARebuildNoLongerWatches) {
  const NotifierProvider<IntState> choice;
  int disposedA = 0;
  const Provider<int> a{autoDispose, [&](Ref& ref) {
                          ref.onDispose([&] { ++disposedA; });
                          return 10;
                        }};
  const Provider<int> b{autoDispose, [](Ref&) { return 20; }};
  // Only the branch taken is watched. With choice 0 that is a; once choice is 1 the rebuild
  // watches b instead, so a has no watcher left and is disposed once.
  const Provider<int> picked{[&](Ref& ref) { return ref.watch(choice) == 0 ? ref.watch(a) : ref.watch(b); }};
  ProviderContainer container;
  Subscription subscription = container.listen(picked, [](int) {});
  EXPECT_EQ(container.read(picked), 10);
  container.read(choice.notifier()).set(1);
  EXPECT_EQ(container.read(picked), 20);
  EXPECT_EQ(disposedA, 1);
}

TEST(ProviderContainer, ARefEndsWithItsBuild) {
  const NotifierProvider<IntState> number;
  std::optional<Ref> kept;
  const Provider<int> watcher{[&](Ref& ref) {
    kept = ref;
    return ref.watch(number);
  }};
  ProviderContainer container;
  container.read(watcher);
  // Copied now because the next build overwrites kept with its own Ref. The watcher has no
  // listener, so set(1) only marks it stale and the read after it does the rebuild that unmounts
  // this copy.
  Ref first = *kept;
  EXPECT_TRUE(first.mounted());
  container.read(number.notifier()).set(1);
  container.read(watcher);
  EXPECT_FALSE(first.mounted());
  EXPECT_THROW(first.read(number), base::StateError);
  EXPECT_TRUE(kept->mounted());
}

TEST(ProviderContainer, RefListenEndsWithTheBuildAndAProviderCanInvalidateItself) {
  const NotifierProvider<IntState> number;
  const NotifierProvider<IntState> generation;
  std::vector<std::string> heard;
  // Reloads itself whenever the number moves, as a list does when the service reports a change.
  const Provider<int> follower{[&](Ref& ref) {
    const int round = ref.watch(generation);
    // The callback holds copies of round and ref, as it outlives the build's stack frame.
    // Invalidating itself ends this listen and makes a new one while number is still notifying;
    // the new one must not hear the same change, or "0:1" would be logged again.
    ref.listen(number, [&heard, round, ref](int n) {
      heard.push_back(std::to_string(round) + ":" + std::to_string(n));
      ref.invalidateSelf();
    });
    return round;
  }};
  ProviderContainer container;
  Subscription listened = container.listen(follower, [](int) {});
  container.read(number.notifier()).set(1);
  container.read(generation.notifier()).set(5);  // the listen of round 0 ended with its build
  container.read(number.notifier()).set(2);
  // The rebuild for generation 5 dropped the listen of round 0, so 2 is heard once, as "5:2"; a
  // leftover listen would have added "0:2".
  EXPECT_THAT(heard, ElementsAre("0:1", "5:2"));
}

TEST(ProviderContainer, BuildFailuresAreKeptAndRethrownToReaders) {
  const NotifierProvider<IntState> number;
  const Provider<int> checked{[&](Ref& ref) {
    // The watch comes before the throw, so a failed build still depends on number. That is how
    // set(5) brings checked back, and plusOne to 6, after -1 made both fail.
    const int n = ref.watch(number);
    if (n < 0) {
      throw base::ArgumentError("n", "must be >= 0");
    }
    return n;
  }};
  const Provider<int> plusOne{[&](Ref& ref) { return ref.watch(checked) + 1; }};
  ProviderContainer container;
  EXPECT_EQ(container.read(plusOne), 1);
  container.read(number.notifier()).set(-1);
  // Nothing listens here, so set(-1) itself does not throw; the failure surfaces in the reads.
  // plusOne fails with the same exception type because watching a failed provider rethrows its
  // error.
  EXPECT_THROW(container.read(checked), base::ArgumentError);
  EXPECT_THROW(container.read(plusOne), base::ArgumentError);
  container.read(number.notifier()).set(5);
  EXPECT_EQ(container.read(plusOne), 6);
}

TEST(ProviderContainer, ReportsCyclesAsStateErrors) {
  // Two providers that name each other cannot both be declared first. The build of first captures
  // this pointer by reference and follows it only when it runs, so it must be set before the first
  // read.
  const Provider<int>* second = nullptr;
  const Provider<int> first{[&](Ref& ref) { return ref.watch(*second); }};
  const Provider<int> secondProvider{[&](Ref& ref) { return ref.watch(first); }};
  second = &secondProvider;
  const Provider<int> self{[&](Ref& ref) -> int { return ref.watch(self); }};
  ProviderContainer container;
  EXPECT_THROW(container.read(first), base::StateError);
  EXPECT_THROW(container.read(self), base::StateError);
}

TEST(ProviderContainer, FailuresInsideNotificationGoToTheSink) {
  const NotifierProvider<IntState> number;
  Failures failures;
  ProviderContainer container({}, failures.sink());
  std::vector<int> seen;
  // Subscribed ahead of the working listener on purpose: its exception must neither escape from
  // set(1) nor keep the next listener from hearing 1.
  Subscription broken = container.listen(number, [](int) { throw std::runtime_error("broken page"); });
  Subscription working = container.listen(number, [&](int v) { seen.push_back(v); });
  container.read(number.notifier()).set(1);
  EXPECT_THAT(seen, ElementsAre(1));
  EXPECT_THAT(failures.messages, ElementsAre("A provider listener failed"));
}

TEST(ProviderContainer, OverridesReplaceValuesBuildsFamiliesAndNotifiers) {
  const Provider<std::string> url{[](Ref&) { return std::string("https://service/"); }};
  const Provider<std::string> api{[&](Ref& ref) { return "client of " + ref.watch(url); }};
  const Family<int, int> square{[](Ref&, const int& n) { return n * n; }};
  const Family<int, int> cube{[](Ref&, const int& n) { return n * n * n; }};
  struct Seven final : IntState {
    Seven() : IntState(7) {}
  };
  const NotifierProvider<IntState> number;
  ProviderContainer container({
      override(url, "http://127.0.0.1:1234/"),
      override(square, [](Ref&, const int& n) { return -n; }),
      override(cube(2), 0),
      override(number, [] { return std::make_shared<Seven>(); }),
  });
  // api has no override of its own; its usual build runs and picks up the replaced url through
  // watch.
  EXPECT_EQ(container.read(api), "client of http://127.0.0.1:1234/");
  EXPECT_EQ(container.read(square(3)), -3);
  // Overriding one member leaves the rest of the family alone: cube(2) is 0 instead of 8, while
  // cube(3) is still 27. The override of square covers all arguments, so 3 gives -3 instead of 9.
  EXPECT_EQ(container.read(cube(2)), 0);
  EXPECT_EQ(container.read(cube(3)), 27);
  EXPECT_EQ(container.read(number), 7);
  // Two overrides of the same provider are refused when the container is constructed, before
  // anything is read.
  EXPECT_THROW(ProviderContainer({override(url, "a"), override(url, "b")}), base::ArgumentError);
}

// A nested container: a test player's app with its own acting-as user.
struct NestedFixture : ::testing::Test {
  const Provider<std::string> actingAs{[](Ref&) { return std::string("gm"); }};
  const NotifierProvider<IntState> volume;
  std::vector<std::string> built;
  const Provider<std::string> apiClient{[this](Ref& ref) {
    built.push_back("api as " + ref.watch(actingAs));
    return "api as " + ref.watch(actingAs);
  }};
  const Family<std::string, std::string> session{
      autoDispose, [this](Ref& ref, const std::string& id) {
        built.push_back("session " + id);
        return id + " via " + ref.read(apiClient);  // read once: still built from the override
      }};
  // Depends on volume alone, which the nested tests never override, so it stands for the values
  // both containers share.
  const Provider<int> theme{[this](Ref& ref) {
    built.push_back("theme");
    return ref.watch(volume) + 100;
  }};
};

TEST_F(NestedFixture, NestedContainerHasItsOwnValuesForOverridesAndWhatIsBuiltFromThem) {
  ProviderContainer app;
  // Declared after app so that it is destroyed first, since a parent must outlive its nested
  // container.
  ProviderContainer player(app, {override(actingAs, "player-1")});
  Subscription gmTable = app.listen(session("c1"), [](const std::string&) {});
  Subscription playerTable = player.listen(session("c1"), [](const std::string&) {});
  EXPECT_EQ(app.read(session("c1")), "c1 via api as gm");
  EXPECT_EQ(player.read(session("c1")), "c1 via api as player-1");

  // What does not depend on an override is shared, whichever container builds it first.
  EXPECT_EQ(player.read(theme), 100);
  EXPECT_EQ(app.read(theme), 100);
  // Counted before volume changes, because the rebuild for 5 would log "theme" a second time. One
  // entry means that the build started by player also served app.
  EXPECT_EQ(std::count(built.begin(), built.end(), "theme"), 1);
  app.read(volume.notifier()).set(5);
  EXPECT_EQ(player.read(theme), 105);
  EXPECT_EQ(&player.read(volume.notifier()), &app.read(volume.notifier()));
}

TEST_F(NestedFixture, NestedContainerReleasesOnlyItsOwnValues) {
  ProviderContainer app;
  int gmSessionsClosed = 0;
  const Provider<int> counter{autoDispose, [&](Ref& ref) {
                                ref.onDispose([&] { ++gmSessionsClosed; });
                                return ref.watch(volume);
                              }};
  Subscription appPage = app.listen(counter, [](int) {});
  {
    ProviderContainer player(app, {override(actingAs, "player-1")});
    Subscription playerPage = player.listen(session("c1"), [](const std::string&) {});
    Subscription sharedPage = player.listen(counter, [](int) {});
    EXPECT_FALSE(app.exists(session("c1")));
  }
  // The nested container and its subscriptions are gone, but appPage still listens to counter in
  // app, so the shared value has not been disposed.
  EXPECT_EQ(gmSessionsClosed, 0);
  EXPECT_TRUE(app.exists(counter));
  // This is the first read of apiClient through app, and it builds with "gm": the client made for
  // "player-1" stayed in the nested container.
  EXPECT_EQ(app.read(apiClient), "api as gm");
}

TEST_F(NestedFixture, InvalidatingInANestedContainerReachesWhatItShares) {
  ProviderContainer app;
  ProviderContainer player(app, {override(actingAs, "player-1")});
  Subscription shared = player.listen(theme, [](int) {});
  Subscription own = player.listen(apiClient, [](const std::string&) {});
  // Drops the entries of the first builds. Both providers have listeners, so the two invalidations
  // below rebuild straight away, and theme is rebuilt although its value lives in app.
  built.clear();
  player.invalidate(theme);
  player.invalidate(apiClient);
  EXPECT_THAT(built, ElementsAre("theme", "api as player-1"));
}

}  // namespace
}  // namespace platform
