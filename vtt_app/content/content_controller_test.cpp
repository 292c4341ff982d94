// The content controllers' writes against the local service: each patches its own list and makes exactly
// the caches it reaches fetch again, counted by the service's requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "base/errors.h"
#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"

namespace app {
namespace {

using testing_support::await;

// Runs a nested event loop until the timer quits it, so requests and disposals still pending get
// their turn. A check that nothing was fetched needs this, or a late request would come after the
// check.
void turnEventLoop(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

// Keeps the list's order and its repeats, because the sort test compares positions and the copy
// test counts one name twice.
std::vector<std::string> namesOf(const ContentController::List& list) {
  std::vector<std::string> names;
  for (const rules::ContentSummary& summary : list) names.push_back(summary.name());
  return names;
}

// How often each cache was fetched: the homebrew list and entries, one entry, and two campaigns' lists
// and entries.
struct Fetches {
  // This order is also the order of the numbers in fetches() and in each braced expectation, so a
  // moved field must move there too: {0, 0, 0, 0, 1, 0, 0} means one more fetch of Ash's entries.
  std::size_t homebrewList, homebrewEntries, entry, ashList, ashEntries, birchList, birchEntries;
  // Compares every field, so an expectation also fails on a fetch in a cache that should have
  // stayed quiet.
  friend bool operator==(const Fetches&, const Fetches&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Fetches& f) {
    return out << "homebrew list " << f.homebrewList << ", homebrew entries " << f.homebrewEntries << ", entry "
               << f.entry << ", Ash list " << f.ashList << ", Ash entries " << f.ashEntries << ", Birch list "
               << f.birchList << ", Birch entries " << f.birchEntries;
  }
};

// Gives Gail two campaigns, so a write that concerns Ash can be told from one that spreads to
// Birch. A test watches the caches it cares about, takes a baseline with fetches(), writes, and
// compares the new counts with plus().
class ContentWrites : public testing_support::LocalServiceUsers {
 protected:
  void SetUp() override {
    platform::ProviderContainer& gail = signedIn("Gail");
    gailId = (*gail.read(authProvider).value())->user().id();
    // The sprite's id ends in its owner's id, so it can be built only after the sign-in.
    spriteId = QStringLiteral("moss-sprite-") + gailId;
    keepWatching(gail, campaignsProvider);
    ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
    birch = await(gail.read(campaignsProvider.notifier()).create("Birch"));
  }

  // Asks for the user again on each call. The tests count on the same container coming back for
  // the same name, since the watches and caches live in it.
  platform::ProviderContainer& gail() { return signedIn("Gail"); }
  ContentScope ashScope() const { return ContentScope::ofCampaign(ash); }
  ContentScope birchScope() const { return ContentScope::ofCampaign(birch); }
  // The provider disposes itself once unwatched, so a test that keeps the reference or reads its
  // patched list watches the scope first.
  ContentController& controller(const ContentScope& scope) { return gail().read(contentProvider(scope).notifier()); }
  // Reading the future loads a list that is not there yet, which itself counts as a fetch. Take a
  // baseline after the first call, not before it.
  ContentController::List listOf(const ContentScope& scope) { return await(gail().read(contentProvider(scope).future())); }

  // The homebrew list's path is also the beginning of the entries' and the sprite's paths, so the
  // separate counts depend on matching the whole path.
  std::size_t gets(const QString& path) { return local.service().requests("GET", "/" + path).size(); }
  Fetches fetches() {
    const QString homebrew = QStringLiteral("api/homebrew/content");
    const QString ashBase = QStringLiteral("api/campaigns/") + ash.id() + QStringLiteral("/content");
    const QString birchBase = QStringLiteral("api/campaigns/") + birch.id() + QStringLiteral("/content");
    return {gets(homebrew),         gets(homebrew + "/entries"), gets(homebrew + "/" + spriteId),
            gets(ashBase),          gets(ashBase + "/entries"),  gets(birchBase),
            gets(birchBase + "/entries")};
  }

  // Every cache of the table watched and loaded.
  void watchEverything() {
    // A stale cache fetches again by itself only while something watches it, so each one must be
    // watched for the counts to show the full reach of a write.
    platform::ProviderContainer& user = gail();
    for (const ContentScope& scope : {ContentScope::homebrew(), ashScope(), birchScope()}) {
      keepWatching(user, contentProvider(scope));
      keepWatching(user, scopeLibraryProvider(scope));
    }
    keepWatching(user, contentEntryProvider(spriteEntry()));
    settle();
  }

  // Every watched cache loaded again, and time for any late fetch to show.
  void settle() {
    platform::ProviderContainer& user = gail();
    for (const ContentScope& scope : {ContentScope::homebrew(), ashScope(), birchScope()}) {
      await(user.read(contentProvider(scope).future()));
      await(user.read(scopeLibraryProvider(scope).future()));
    }
    await(user.read(contentEntryProvider(spriteEntry()).future()));
    // The awaits above cover reloads already under way. This turn lets one that starts later send
    // its request before anyone counts.
    turnEventLoop(std::chrono::milliseconds(100));
    // A library may have begun another reload during the turn, so the libraries are awaited once
    // more to finish it.
    for (const ContentScope& scope : {ContentScope::homebrew(), ashScope(), birchScope()}) {
      await(user.read(scopeLibraryProvider(scope).future()));
    }
  }

  ContentEntryId spriteEntry() const { return {ContentScope::homebrew(), spriteId}; }
  // Goes to the service on each call, by the same path as the sprite's entry cache, so it raises
  // the entry count by one. Call it before taking a baseline.
  rules::ContentEntry sprite() { return await(gail().read(contentRepositoryProvider)->get(ContentScope::homebrew(), spriteId)); }

  static Fetches plus(Fetches base, const Fetches& more) {
    base.homebrewList += more.homebrewList;
    base.homebrewEntries += more.homebrewEntries;
    base.entry += more.entry;
    base.ashList += more.ashList;
    base.ashEntries += more.ashEntries;
    base.birchList += more.birchList;
    base.birchEntries += more.birchEntries;
    return base;
  }

  QString gailId;
  QString spriteId;
  // Empty until SetUp stores the created campaign. The scopes and fetches() take their ids from
  // it, so they mean nothing earlier.
  Campaign ash{CampaignFields{}};
  Campaign birch{CampaignFields{}};
};

// The steps build on each other: the rope made in one is deleted in a later one, and the sprite
// renamed first gets its old name back through Ash. Each step settles and takes its own baseline,
// so the counts do not add up across steps.
TEST_F(ContentWrites, EachChangeFetchesAgainExactlyWhatItReaches) {
  // Gail's homebrew is used in Ash, not in Birch.
  await(gail().read(contentRepositoryProvider)->link(ash.id(), gailId));
  watchEverything();
  const base::Json item = {{"category", "GEAR"}};

  // Fetched once, ahead of the first baseline, since this get would otherwise show up as a reload
  // of the entry cache.
  const rules::ContentEntry held = sprite();

  // A homebrew change: the homebrew list keeps its patch, everything holding homebrew fetches again.
  Fetches before = fetches();
  await(controller(ContentScope::homebrew()).save(held, held.data(), "Moss Sprite Elder", std::nullopt));
  settle();
  // The first 0 is the controller's own list, patched instead of fetched. Birch reloads although
  // it does not use Gail's homebrew, because its caches follow the one homebrew revision and not
  // the links.
  EXPECT_EQ(fetches(), plus(before, {0, 1, 1, 1, 1, 1, 1})) << "a homebrew save";
  EXPECT_THAT(namesOf(listOf(ContentScope::homebrew())), testing::Contains("Moss Sprite Elder"));
  EXPECT_EQ(await(gail().read(contentEntryProvider(spriteEntry()).future())).name(), "Moss Sprite Elder");

  // A campaign's own entry: that campaign's entries alone.
  before = fetches();
  const rules::ContentEntry rope = await(controller(ashScope()).create(item, rules::ContentKind::item, "Rope", std::nullopt));
  settle();
  // The new entry belongs to the campaign and has no owner, so the revision stays and only the 1
  // for Ash's entries appears.
  EXPECT_EQ(fetches(), plus(before, {0, 0, 0, 0, 1, 0, 0})) << "an entry made in Ash";
  EXPECT_THAT(namesOf(listOf(ashScope())), testing::Contains("Rope"));
  EXPECT_EQ(await(gail().read(scopeLibraryProvider(ashScope()).future())).ofKindById(rules::ContentKind::item, rope.id())->name(),
            "Rope");

  // A linked homebrew entry changed through the campaign: the campaign, the homebrew and the revision.
  before = fetches();
  await(controller(ashScope()).save(held, held.data(), "Moss Sprite", std::nullopt));
  settle();
  // The saved entry has an owner, so the change counts as homebrew although Ash's controller made
  // it. The homebrew list goes from 0 to 1 here because a different controller did the patching.
  EXPECT_EQ(fetches(), plus(before, {1, 1, 1, 1, 1, 1, 1})) << "a linked homebrew entry saved in Ash";
  EXPECT_THAT(namesOf(listOf(ContentScope::homebrew())), testing::Contains("Moss Sprite"));

  // Deleting: every summary of the id leaves the list, with the same reach.
  before = fetches();
  await(controller(ashScope()).remove(rope));
  settle();
  EXPECT_EQ(fetches(), plus(before, {0, 0, 0, 0, 1, 0, 0})) << "an entry deleted in Ash";
  EXPECT_THAT(namesOf(listOf(ashScope())), testing::Not(testing::Contains("Rope")));

  // Moving a campaign's entry into the homebrew, which Ash then uses.
  const rules::ContentEntry lantern = await(controller(ashScope()).create(item, rules::ContentKind::item, "Lantern", std::nullopt));
  // Lets the reload caused by making the lantern finish, so that it falls before the next baseline
  // and not into the move's counts.
  settle();
  before = fetches();
  const rules::ContentEntry moved = await(controller(ashScope()).moveToHomebrew(lantern));
  settle();
  // The owner on the answer is what turns this into a homebrew change, and so what makes every
  // count below rise by 1.
  EXPECT_EQ(moved.ownerId(), gailId.toStdString());
  EXPECT_EQ(fetches(), plus(before, {1, 1, 1, 1, 1, 1, 1})) << "an entry moved to the homebrew";
  EXPECT_THAT(namesOf(listOf(ContentScope::homebrew())), testing::Contains("Lantern"));
}

TEST_F(ContentWrites, CopiesReachTheirTargetAndAMoveNeedsACampaign) {
  keepWatching(gail(), contentProvider(ContentScope::homebrew()));
  // Loads the list now, so its first fetch is already part of the baseline.
  listOf(ContentScope::homebrew());
  const rules::ContentEntry held = sprite();
  const Fetches before = fetches();

  // Into Ash while nothing shows Ash: nothing of Ash is fetched, the homebrew list stays.
  await(controller(ContentScope::homebrew()).copyTo(held, ash));
  turnEventLoop(std::chrono::milliseconds(100));
  // Ash's caches went stale, but with no watcher they do not fetch. The copy's own request does
  // not show, as only GETs are counted.
  EXPECT_EQ(fetches(), before);
  EXPECT_THAT(namesOf(listOf(ContentScope::homebrew())), testing::Not(testing::Contains("Moss Sprite (copy)")));

  // The list's first load comes after the copy was made, so the copy found below came from the
  // service and not from a patch.
  keepWatching(gail(), contentProvider(ashScope()));
  EXPECT_THAT(namesOf(listOf(ashScope())), testing::Contains("Moss Sprite (copy)"));
  const Fetches shown = fetches();
  await(controller(ContentScope::homebrew()).copyTo(held, ash));
  // Both copies carry the same name, and both must be listed. Waiting for the list also finishes
  // its reload, so the count below needs no settle().
  EXPECT_THAT(namesOf(listOf(ashScope())), testing::Contains("Moss Sprite (copy)").Times(2));
  // Ash's entries stay at 0 only because nothing watches them in this test.
  EXPECT_EQ(fetches(), plus(shown, {0, 0, 0, 1, 0, 0, 0})) << "the shown Ash list alone";

  EXPECT_THROW(await(controller(ContentScope::homebrew()).moveToHomebrew(held)), base::TypeError);
  // Looks through every request of the test, which shows that the move failed before anything was
  // sent.
  for (const auto& request : local.service().requests()) EXPECT_FALSE(request.path.endsWith("/move-to-homebrew"));
}

TEST_F(ContentWrites, ASaveOfAnEntryTheListMissedJoinsItOnce) {
  keepWatching(gail(), contentProvider(ContentScope::homebrew()));
  listOf(ContentScope::homebrew());
  // Written after the list was loaded, so the list does not hold it.
  local.addHomebrewEntry(gailId, {{"id", "late-rope"}, {"ownerId", gailId.toStdString()}, {"source", "CUSTOM"},
                                  {"kind", "ITEM"}, {"key", "rope"}, {"name", "Rope"}, {"data", {{"category", "GEAR"}}}});
  // The entry went straight into the service and no controller heard of it, so the loaded list
  // still lacks it.
  const rules::ContentEntry late = await(gail().read(contentRepositoryProvider)->get(ContentScope::homebrew(), "late-rope"));
  ContentController& mine = controller(ContentScope::homebrew());
  await(mine.save(late, late.data(), "Rope", std::nullopt));
  // A homebrew save does not fetch its own list again, so the name can only have come from the
  // patch.
  EXPECT_THAT(namesOf(listOf(ContentScope::homebrew())), testing::Contains("Rope").Times(1));
  // The same id is now listed, so this save must replace it. Adding it again would make the name
  // appear twice.
  await(mine.save(late, late.data(), "Rope", std::nullopt));
  EXPECT_THAT(namesOf(listOf(ContentScope::homebrew())), testing::Contains("Rope").Times(1));
}

TEST_F(ContentWrites, AControllerDisposedMidCallStillAnswersAndReloadsWhatItReaches) {
  // Watches the library but not the list: the list's controller may then go away while the library
  // is still there to reload.
  keepWatching(gail(), scopeLibraryProvider(ContentScope::homebrew()));
  await(gail().read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  const rules::ContentEntry summary = sprite();
  const std::size_t loaded = fetches().homebrewEntries;

  // Nothing watches the list, so the container disposes it while the copy is in flight.
  QCoro::Task<rules::ContentEntry> copying = controller(ContentScope::homebrew()).copy(summary);
  // Waiting turns the event loop, which is when the unwatched controller is disposed and the
  // service's answer arrives.
  const rules::ContentEntry copy = await(std::move(copying));
  EXPECT_EQ(copy.name(), "Moss Sprite (copy)");
  // Asks without creating anything. Reading the provider here would build a new controller and
  // hide the disposal.
  EXPECT_FALSE(gail().exists(contentProvider(ContentScope::homebrew())));
  const rules::ContentLibrary library = await(gail().read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  // The one extra fetch was set off after the controller was gone, through the container's caches.
  EXPECT_EQ(fetches().homebrewEntries, loaded + 1);
  EXPECT_NE(library.ofKindById(rules::ContentKind::monster, copy.id()), nullptr);
}

TEST(ContentSort, GoesByLowerCasedNameThenReferenceFirst) {
  const auto summary = [](const char* name, rules::ContentSource source) {
    rules::ContentSummary::Fields fields;
    fields.id = name;
    fields.name = name;
    fields.source = source;
    return rules::ContentSummary(std::move(fields));
  };
  // The input sets a trap for each rule. Compared by raw code units, Z (90) would come before b
  // (98) and put Zephyr ahead of bless. The custom bless stands before the reference Bless, so
  // keeping the input's order on a tie would fail.
  ContentController::List list{summary("Zephyr", rules::ContentSource::srd), summary("bless", rules::ContentSource::custom),
                               summary("Bless", rules::ContentSource::srd), summary("Aid", rules::ContentSource::custom)};
  ContentController::sortSummaries(list);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Aid", "Bless", "bless", "Zephyr"}));
}

}  // namespace
}  // namespace app
