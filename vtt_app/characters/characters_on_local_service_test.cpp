/*
 * Runs the character repository, the shared list and the providers around them against a local
 * service, with Gail and Pat signed in as separate users. Tests act through one user's container,
 * then compare what that container shows with the requests the service recorded. Scripted replies
 * stand in for refusals, dropped connections and slow answers. Several tests start a task without
 * awaiting it, look at the list, and await the task afterwards; they rely on QCoro running a task
 * at once up to its first suspension. The order of those steps is therefore part of what is
 * tested.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "testing/sample_characters.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app::characters {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::Reply;
using testing_support::waitUntil;

std::vector<QString> namesOf(const std::vector<Character>& characters) {
  std::vector<QString> names;
  for (const Character& character : characters) names.push_back(character.name());
  return names;
}

// Adds list helpers to the signed-in users of the base class. Request counts run from the start of
// a test, so later expectations include the earlier calls.
class CharactersOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  std::shared_ptr<CharacterRepository> charactersOf(platform::ProviderContainer& user) {
    return user.read(characterRepositoryProvider);
  }
  // The list of that home, watched for the rest of the test and loaded.
  CharactersController& watchedList(platform::ProviderContainer& user, CampaignKey home) {
    // The list is released when nothing watches it, and edits on a released list change nothing,
    // so the watch has to outlast the load.
    keepWatching(user, charactersProvider(home));
    try {
      // A load that fails does not end the test here; the controller is returned either way.
      await(user.read(charactersProvider(home).future()));
    } catch (...) {
    }
    return user.read(charactersProvider(home).notifier());
  }
  const std::vector<Character>& shown(platform::ProviderContainer& user, CampaignKey home) {
    return user.read(charactersProvider(home)).requireValue();
  }
  // A campaign of Gail's that Pat plays in.
  QString sharedCampaign() {
    // Gail creates the campaign and so is its GM; Pat becomes a player by accepting the invite's
    // code.
    const Campaign ash = await(signedIn("Gail").read(campaignRepositoryProvider)->create("Ash"));
    const CampaignInvite invite = await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
    await(signedIn("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
    return ash.id();
  }
  std::size_t requestCount(const QByteArray& method, const QString& path) {
    return local.service().requests(method, path).size();
  }
};

TEST_F(CharactersOnLocalService, ARosterCharacterIsListedFromTheRosterAndChangedUnderCharacters) {
  auto characters = charactersOf(signedIn("Gail"));
  const std::vector<Character> roster = await(characters->list(std::nullopt));
  EXPECT_EQ(requestCount("GET", "/api/me/roster/characters"), 1u);
  ASSERT_EQ(roster.size(), testing_support::sampleCharacters().size());
  EXPECT_THAT(namesOf(roster), testing::ElementsAre("Brannoc Vell", "Isolde Marrow"));
  const Character first = roster.front();
  // The list is read below the user's roster, but a single character has the same path wherever it
  // lives.
  const QString path = "/api/characters/" + first.id();

  EXPECT_EQ(await(characters->get(first.id())), first);
  const Character renamed = await(characters->update(first.copyWith({.name = QString("Bran")})));
  EXPECT_EQ(renamed.name(), "Bran");
  EXPECT_GT(renamed.updatedAt(), first.updatedAt());
  ASSERT_EQ(requestCount("PUT", path), 1u);
  // The recorded body must equal the one built from the same edit without companions, so nothing
  // is added or lost on the way out.
  EXPECT_EQ(local.service().requests("PUT", path).back().json(),
            CharacterRepository::updateBody(first.copyWith({.name = QString("Bran")}), false));

  // Each write starts from the previous answer, whose `updatedAt` is newer than that of the
  // character first listed.
  const Character hurt = await(characters->saveState(renamed.copyWith({.currentHp = [] { return std::optional(3); }})));
  EXPECT_EQ(hurt.currentHp(), 3);
  EXPECT_EQ(requestCount("PUT", path + "/state"), 1u);

  await(characters->remove(hurt));
  EXPECT_EQ(requestCount("DELETE", path), 1u);
  EXPECT_EQ(await(characters->list(std::nullopt)).size(), 1u);
  EXPECT_EQ(problemCode(characters->get(first.id())), "NOT_FOUND");

  const std::vector<MyCharacter> rows = await(characters->roster());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].level, 20);
  EXPECT_TRUE(rows[0].updatedAt);
  // `mine()` has no row for the remaining roster character, which `roster()` does return.
  EXPECT_TRUE(await(characters->mine()).empty());
}

TEST_F(CharactersOnLocalService, OnlyTheOwnerOrAGmChangesACharacter) {
  const QString ash = sharedCampaign();
  auto gail = charactersOf(signedIn("Gail"));
  auto pat = charactersOf(signedIn("Pat"));
  const Character patsOwn = await(pat->create(ash, "Pip", rules::CharacterBuild()));
  EXPECT_EQ(patsOwn.campaignId(), ash);
  // With no owner given, the new character belongs to whoever made the call.
  EXPECT_EQ(patsOwn.ownerId(), "dev-pat");
  const Character gailsNpc = await(gail->create(ash, "Gorm", rules::CharacterBuild(), true));
  EXPECT_TRUE(gailsNpc.draft());

  // The GM may change a player's character; the player may not change the GM's.
  EXPECT_EQ(await(gail->saveState(patsOwn.copyWith({.tempHp = 2}))).tempHp(), 2);
  EXPECT_EQ(problemCode(pat->update(gailsNpc.copyWith({.name = QString("Mine")}))), "FORBIDDEN");
  EXPECT_EQ(problemCode(pat->remove(gailsNpc)), "FORBIDDEN");
  // The last argument names an owner, and a player may not create a character in someone else's
  // name.
  EXPECT_EQ(problemCode(pat->create(ash, "Forged", rules::CharacterBuild(), false, QString("dev-gail"))), "FORBIDDEN");
  // Another user's roster is not there for them at all.
  const Character gailsRoster = await(gail->list(std::nullopt)).front();
  // The answer is NOT_FOUND and not FORBIDDEN, so it does not tell Pat that the id exists.
  EXPECT_EQ(problemCode(pat->get(gailsRoster.id())), "NOT_FOUND");
  EXPECT_EQ(problemCode(pat->saveState(gailsRoster)), "NOT_FOUND");

  // The repository does not sort by name: "Gorm" would come first if it did. Sorting is left to
  // the controller.
  EXPECT_THAT(namesOf(await(pat->list(ash))), testing::ElementsAre("Pip", "Gorm"));
  const std::vector<MyCharacter> patsRows = await(pat->mine());
  ASSERT_EQ(patsRows.size(), 1u);
  EXPECT_EQ(patsRows[0].campaignName, "Ash");
  // The refused "Forged" left nothing behind: six is Pip and Gorm plus four others.
  EXPECT_EQ(local.characterCount(), 6u);
}

TEST_F(CharactersOnLocalService, IdsCannotAimACallAtAnotherResource) {
  auto characters = charactersOf(signedIn("Gail"));
  const Character hero = await(characters->list(std::nullopt)).front();
  // Both calls with ".." must throw before anything is sent, so the total number of requests may
  // not move.
  const std::size_t before = local.service().requests().size();
  EXPECT_THROW(await(characters->get("..")), base::ArgumentError);
  EXPECT_THROW(await(characters->deleteAdjustment(std::nullopt, hero.id(), "..")), base::ArgumentError);
  EXPECT_EQ(local.service().requests().size(), before);
  // Sent with bare slashes, this id would resolve to /api/me/roster. Escaped, it is one segment
  // that names no character.
  EXPECT_EQ(problemCode(characters->get("../me/roster")), "NOT_FOUND");
  EXPECT_EQ(requestCount("GET", "/api/characters/..%2Fme%2Froster"), 1u);
  // The key reaches the service whole, as one segment.
  EXPECT_NE(await(characters->putAdjustment(std::nullopt, hero.id(), "a/b c", rules::Adjustment()))
                .build().adjustments().find("a/b c"),
            nullptr);
  // The slash and the space are escaped in the path only; the adjustment is stored under the key
  // as it was given.
  EXPECT_EQ(requestCount("PUT", "/api/characters/" + hero.id() + "/adjustments/a%2Fb%20c"), 1u);
  // A roster character cannot move to the roster.
  EXPECT_EQ(problemCode(characters->movePreview(hero.id(), std::nullopt)), "CONFLICT");
  EXPECT_EQ(local.service().requests().back().path, "/api/characters/" + hero.id() + "/move");
  // The preview names its target in the query, as "roster", while the move itself sends a null in
  // the body.
  EXPECT_EQ(local.service().requests().back().query, "to=roster");
  EXPECT_EQ(problemCode(characters->move(hero.id(), std::nullopt)), "CONFLICT");
  EXPECT_EQ(local.service().requests().back().json(), (base::Json{{"to", nullptr}}));
}

TEST_F(CharactersOnLocalService, TheListSortsOnPutAndCreateAndChangesOnlyOnSuccess) {
  platform::ProviderContainer& gail = signedIn("Gail");
  CharactersController& list = watchedList(gail, std::nullopt);
  const Character isolde = shown(gail, std::nullopt)[1];
  // `put` changes only what is shown and sends nothing. "Aster" now sorts ahead of "Brannoc Vell",
  // so the two entries trade places.
  list.put(isolde.copyWith({.name = QString("Aster")}));
  EXPECT_THAT(namesOf(shown(gail, std::nullopt)), testing::ElementsAre("Aster", "Brannoc Vell"));
  // An answer for an unlisted character adds nothing.
  Character::Fields elsewhere = isolde.fields();
  elsewhere.id = "elsewhere";
  list.put(Character(elsewhere));
  EXPECT_EQ(shown(gail, std::nullopt).size(), 2u);

  await(list.create("Cass", rules::CharacterBuild()));
  EXPECT_THAT(namesOf(shown(gail, std::nullopt)), testing::ElementsAre("Aster", "Brannoc Vell", "Cass"));

  const Character brannoc = shown(gail, std::nullopt)[1];
  // Two kinds of failure: a refusal the service answers with, and a connection that ends without
  // any answer.
  local.service().on("PUT", "/api/characters/" + brannoc.id(), Reply::problem(409, "CONFLICT"));
  local.service().on("DELETE", "/api/characters/" + brannoc.id(), Reply::drop());
  EXPECT_EQ(problemCode(list.save(brannoc.copyWith({.name = QString("Zzz")}))), "CONFLICT");
  EXPECT_THROW(await(list.remove(brannoc)), ApiUnreachable);
  // `save` and `remove` touch the list only after success, so there is nothing to restore here.
  EXPECT_EQ(shown(gail, std::nullopt)[1], brannoc);

  const Character cass = shown(gail, std::nullopt)[2];
  await(list.remove(cass));
  EXPECT_EQ(shown(gail, std::nullopt).size(), 2u);
  await(list.refresh());
  // The reload shows what the service holds, so the name "Aster", which was never sent, is gone
  // again.
  EXPECT_THAT(namesOf(shown(gail, std::nullopt)), testing::ElementsAre("Brannoc Vell", "Isolde Marrow"));

  // A failing reload, or one with a bad element, keeps what is shown and shows no error.
  for (Reply broken : {Reply::problem(500, "BROKEN"), Reply::json({{{"id", "x"}}})}) {
    local.service().on("GET", "/api/me/roster/characters", broken);
    await(list.refresh());
    EXPECT_FALSE(gail.read(charactersProvider(std::nullopt)).hasError());
    EXPECT_EQ(shown(gail, std::nullopt).size(), 2u);
  }
}

// The service lists the characters before it makes the new one, but the list's answer comes last: the
// list loads again, so the controller's own new character is not lost from it.
TEST_F(CharactersOnLocalService, ACharacterMadeWhileTheListLoadsIsInTheListThatLoads) {
  // A shared campaign starts with no characters, so the names expected below are exactly those the
  // test creates.
  const QString campaignId = sharedCampaign();
  platform::ProviderContainer& gail = signedIn("Gail");
  const QString path = "/api/campaigns/" + campaignId + "/characters";
  // Held far longer than a loaded machine takes to make the character.
  local.delayNextCharacterList(3s);
  keepWatching(gail, charactersProvider(campaignId));
  // Waits until the request has reached the service, so that the create falls between the listing
  // and its delayed answer.
  ASSERT_TRUE(waitUntil([&] { return requestCount("GET", path) == 1; }));
  CharactersController& list = gail.read(charactersProvider(campaignId).notifier());
  // No list is held yet, so there is nothing to add "Ada" to. The create still counts as a change,
  // and that makes the load ask again.
  await(list.create("Ada", rules::CharacterBuild()));
  EXPECT_TRUE(gail.read(charactersProvider(campaignId)).isLoading());  // the first list is still held
  ASSERT_TRUE(waitUntil([&] { return !gail.read(charactersProvider(campaignId)).isLoading(); }, 20s));
  EXPECT_THAT(namesOf(shown(gail, campaignId)), testing::ElementsAre("Ada"));
  // One request for the overtaken load and one for its repeat.
  EXPECT_EQ(requestCount("GET", path), 2u);

  // The same while a reload is under way: the new character shows at once and stays.
  local.delayNextCharacterList(3s);
  bool reloaded = false;
  // The captures of a coroutine lambda live in the lambda object, not in the coroutine. It is
  // therefore a named variable that outlasts the wait below; a temporary would be gone when the
  // task resumes.
  auto reload = [&]() -> QCoro::Task<> {
    co_await list.refresh();
    reloaded = true;
  };
  platform::detach(reload(), "reloading", [](std::string_view, std::exception_ptr) {});
  // The third request overall is the reload's first, now held by the service.
  ASSERT_TRUE(waitUntil([&] { return requestCount("GET", path) == 3; }));
  await(list.create("Bo", rules::CharacterBuild()));
  // Checked while the old listing is still held, so "Bo" can only come from the create itself.
  EXPECT_THAT(namesOf(shown(gail, campaignId)), testing::ElementsAre("Ada", "Bo"));
  ASSERT_TRUE(waitUntil([&] { return reloaded; }, 20s));
  EXPECT_THAT(namesOf(shown(gail, campaignId)), testing::ElementsAre("Ada", "Bo"));
  // The overtaken reload asked twice as well. Had it kept its first answer, "Bo" would have
  // vanished from the list.
  EXPECT_EQ(requestCount("GET", path), 4u);
}

TEST_F(CharactersOnLocalService, AStateSaveShowsAtOnceAndAFailureRestoresOnlyItsOwnChange) {
  platform::ProviderContainer& gail = signedIn("Gail");
  CharactersController& list = watchedList(gail, std::nullopt);
  const Character hero = shown(gail, std::nullopt)[0];
  const QString statePath = "/api/characters/" + hero.id() + "/state";

  // The form on screen stays when the save does not end it, even if the given character has none.
  const Character wolf = hero.copyWith({.uses = hero.uses().copyWith({.form = [] { return std::optional<std::string>("wolf"); }})});
  // Only the list knows of the form, since nothing has been sent. The state saves below then find
  // it as the entry on screen.
  list.put(wolf);
  // Not awaited yet: the task has already shown its edit and is waiting for the answer, so the
  // next two checks see the list before the service has replied.
  auto kept = list.saveState(hero.copyWith({.tempHp = 3}));
  EXPECT_EQ(list.listed(hero.id())->uses().form(), "wolf");
  EXPECT_EQ(list.listed(hero.id())->tempHp(), 3);
  await(std::move(kept));
  auto ended = list.saveState(hero.copyWith({.tempHp = 4}), true);
  // With `endForm` the given character is shown as it is, and it has no form.
  EXPECT_FALSE(list.listed(hero.id())->uses().form());
  await(std::move(ended));
  // Keeps the object the last successful save put in the list; the next failure has to bring back
  // this very object.
  const Character saved = *list.listed(hero.id());
  EXPECT_EQ(saved.tempHp(), 4);

  // Refused: the list goes back to what the service holds.
  local.service().on("PUT", statePath, Reply::problem(403, "FORBIDDEN"));
  EXPECT_EQ(problemCode(list.saveState(saved.copyWith({.tempHp = 9}))), "FORBIDDEN");
  // Identity is the stronger check: it tells a restored entry from an equal one fetched by a
  // reload.
  EXPECT_TRUE(list.listed(hero.id())->isSameAs(saved));

  // A slow earlier save failing must not wipe a later one already shown.
  int calls = 0;
  // The handler tells the saves apart by counting calls, so the order in which the two are started
  // below matters.
  local.service().on("PUT", statePath, [&](const testing_support::RecordedRequest&) {
    // The later save is never answered: only the earlier one's failure matters here.
    return ++calls == 1 ? Reply::problem(503, "UNAVAILABLE").after(100ms) : Reply::silent();
  });
  auto first = list.saveState(saved.copyWith({.tempHp = 7}));
  // Started while the first is still waiting, so its "before" is the unconfirmed 7, and the entry
  // now shown is the object with 8.
  auto second = list.saveState(saved.copyWith({.tempHp = 8}));
  EXPECT_EQ(list.listed(hero.id())->tempHp(), 8);
  EXPECT_EQ(problemCode(std::move(first)), "UNAVAILABLE");
  // Still 8 right after the failure, because the reload is detached and has yet to answer. It then
  // brings back 4, the last value the service accepted.
  EXPECT_EQ(list.listed(hero.id())->tempHp(), 8);
  // The reload in its place brings back what the service holds.
  ASSERT_TRUE(waitUntil([&] { return list.listed(hero.id())->tempHp() == 4; }));
}

TEST_F(CharactersOnLocalService, AnOptimisticEditRestoresOrReloadsOnFailure) {
  platform::ProviderContainer& gail = signedIn("Gail");
  CharactersController& list = watchedList(gail, std::nullopt);
  const Character hero = shown(gail, std::nullopt)[0];
  auto repository = gail.read(characterRepositoryProvider);
  // The returned request holds copies of the repository, the character and the name, so it does
  // not depend on when it is called.
  const auto renameTo = [&](QString name) {
    return [repository, hero, name]() { return repository->update(hero.copyWith({.name = name})); };
  };
  // The patch changes the notes while the request changes the name, so the notes on screen can
  // only come from the patch.
  const auto noteBuild = [](const rules::CharacterBuild& build) {
    return std::optional(build.copyWith({.notes = std::string("shown at once")}));
  };
  const auto asShown = [](const Character& answer) { return answer; };
  // The delay leaves time to look at the shown edit before the refusal. The reply applies to all
  // three edits below.
  local.service().on("PUT", "/api/characters/" + hero.id(), Reply::problem(409, "CONFLICT").after(50ms));

  auto edit = list.optimistic<Character>(hero.id(), noteBuild, renameTo("A"), asShown);
  EXPECT_EQ(list.listed(hero.id())->build().notes(), "shown at once");
  EXPECT_EQ(problemCode(std::move(edit)), "CONFLICT");
  // Nothing else changed the entry, so the failed edit puts back the object it started from
  // without asking the service.
  EXPECT_TRUE(list.listed(hero.id())->isSameAs(hero));

  // Another change shown meanwhile: the list reloads instead of going back.
  auto overtaken = list.optimistic<Character>(hero.id(), noteBuild, renameTo("B"), asShown);
  const Character other = hero.copyWith({.tempHp = 6});
  // This replaces the object the pending edit has shown, so that edit no longer finds its own
  // entry when it fails.
  list.put(other);
  EXPECT_EQ(problemCode(std::move(overtaken)), "CONFLICT");
  EXPECT_TRUE(list.listed(hero.id())->isSameAs(other));
  // The service never received the 6, so the reload brings back the original temporary hit points.
  ASSERT_TRUE(waitUntil([&] { return list.listed(hero.id())->tempHp() == hero.tempHp(); }));

  // No patch: nothing shows until the answer, which is refused.
  const Character reloaded = *list.listed(hero.id());
  // An empty function as the patch means that no edit is shown. The listed entry is then still the
  // one the call began with, and the failure leaves its value as it was.
  EXPECT_EQ(problemCode(list.optimistic<Character>(hero.id(), {}, renameTo("C"), asShown)), "CONFLICT");
  EXPECT_EQ(*list.listed(hero.id()), reloaded);
}

TEST_F(CharactersOnLocalService, YourCharactersAreNewestFirstAndFailWhole) {
  platform::ProviderContainer& gail = signedIn("Gail");
  const base::Timestamp now = base::Timestamp::now();
  const base::Timestamp yesterday = now.plusMicros(-24LL * 3600 * 1000 * 1000);
  // The rows come from two requests, campaigns and roster, and are merged by date: today's roster
  // row first, then yesterday's, and the one without a date last.
  local.service().on("GET", "/api/me/characters",
                     Reply::json({{{"id", "c1"}, {"name", "In Ash"}, {"updatedAt", yesterday.toIso8601()}},
                                  {{"id", "c2"}, {"name", "Undated"}}}));
  local.service().on("GET", "/api/me/roster",
                     Reply::json({{{"id", "r1"}, {"name", "Rostered"}, {"updatedAt", now.toIso8601()}}}));
  const std::vector<MyCharacter> rows = await(gail.read(yourCharactersProvider.future()));
  std::vector<QString> names;
  for (const MyCharacter& row : rows) names.push_back(row.name);
  EXPECT_THAT(names, testing::ElementsAre("Rostered", "In Ash", "Undated"));

  platform::ProviderContainer& pat = signedIn("Pat");
  // One failing half fails the whole answer instead of showing a partial list. Pat's container has
  // not loaded the rows before, so it has to ask.
  local.service().on("GET", "/api/me/roster", Reply::problem(500, "BROKEN"));
  EXPECT_THROW(await(pat.read(yourCharactersProvider.future())), ApiProblem);
  local.service().on("GET", "/api/me/roster", Reply::json({{{"id", "r1"}}}));
  // Gail's container holds the rows from before, so they are dropped to make it ask again. The new
  // roster row has no name, which is a type error.
  gail.invalidate(yourCharactersProvider);
  EXPECT_THROW(await(gail.read(yourCharactersProvider.future())), base::TypeError);
}

TEST_F(CharactersOnLocalService, TheSyncReloadsACampaignListOnItsNotices) {
  const QString ash = sharedCampaign();
  platform::ProviderContainer& gail = signedIn("Gail");
  CharactersController& list = watchedList(gail, ash);
  // Without this watch nothing would turn the session's notices into reloads.
  keepWatching(gail, characterSyncProvider(ash));
  EXPECT_TRUE(shown(gail, ash).empty());
  // Pat writes through another container, so Gail's list hears nothing of it until a notice
  // arrives.
  await(charactersOf(signedIn("Pat"))->create(ash, "Pip", rules::CharacterBuild()));
  auto session = gail.read(campaignSessionProvider(ash));
  // The test emits the session's signals itself, which makes the moment of each notice certain.
  emit session->changes(CampaignChange::scenes);
  emit session->changes(CampaignChange::characters);
  ASSERT_TRUE(waitUntil([&] { return list.held() && list.held()->size() == 1; }));
  await(charactersOf(signedIn("Pat"))->create(ash, "Quill", rules::CharacterBuild()));
  // No character notice comes with "Quill", so going live has to reload the list by itself.
  emit session->wentLive();
  ASSERT_TRUE(waitUntil([&] { return list.held()->size() == 2; }));
}

}  // namespace
}  // namespace app::characters
