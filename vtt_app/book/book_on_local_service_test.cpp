/*
 * Runs the book repository and the book controller against a local service and checks the requests
 * they send, the answers they return and the state a watcher sees. The fixture builds a campaign,
 * a scene and a player's membership through the same repositories, so a test starts with a book
 * that does not exist yet. The first tests call the repository directly; later ones watch the book
 * provider, drive its controller and compare the shown book with a separate read. Replies
 * registered with `on` take the place of the service's own answer for one method and path, which
 * is how refusals, odd shapes and slow loads are staged.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <vector>

#include "base/errors.h"
#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_client.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/scene_repository.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::Reply;
using testing_support::waitUntil;

// "Game Master"'s campaign with the scene "Hall", which the local user "player" joined as a player.
class BookOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // gtest builds a new fixture object for each test, so this setup runs every time. The order is
  // fixed by the data: the scene and the invite need the campaign's id, and the player can join
  // only with the invite's code.
  BookOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    hall = await(gm().read(sceneRepositoryProvider)->create(campaign, QStringLiteral("Hall"))).id();
    const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, 5));
    await(player().read(membershipRepositoryProvider)->accept(invite.code()));
    path = "/api/campaigns/" + campaign + "/book";
  }
  // Called afresh for each access, so the tests count on one name giving one container: watched()
  // listens through one call, while shown() reads the same provider's state through another.
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  platform::ProviderContainer& player() { return signedIn("Pat", QStringLiteral("player")); }
  std::shared_ptr<BookRepository> books(platform::ProviderContainer& user) { return user.read(bookRepositoryProvider); }

  // The body of the last request of that method and path, as JSON text.
  std::string lastBody(const QByteArray& method, const QString& at) {
    // Returning text that is not JSON makes a failed comparison say plainly that nothing was sent,
    // and keeps back() from being called on an empty list. The dump is compared as text, so the
    // order of the keys counts too.
    const auto sent = local.service().requests(method, at);
    if (sent.empty()) return "(none sent)";
    return sent.back().json().dump();
  }
  // Counts the controller's loads together with reads that a test makes itself through
  // books(gm())->get, so take the number just before the step being measured.
  std::size_t bookGets() { return local.service().requests("GET", path).size(); }

  // The GM's book controller, watched as a page watches it, once its first load ended.
  BookController& watched() {
    // Listening comes before the read, because a provider that nobody watches drops its
    // controller, and the returned reference has to stay usable for the rest of the test.
    keepWatching(gm(), bookProvider(campaign));
    // A load that fails has ended as well: the exception is dropped here, and the test still gets
    // the controller and can look at the state through shown().
    try {
      await(gm().read(bookProvider(campaign).future()));
    } catch (...) {
    }
    return gm().read(bookProvider(campaign).notifier());
  }
  platform::AsyncValue<Book> shown() { return gm().read(bookProvider(campaign)); }
  // Needs a book that has loaded, since the value is dereferenced. A test that stops while the
  // book is still loading asks shown() instead.
  const Book& shownBook() { return *gm().read(bookProvider(campaign)).value(); }

  // A chapter with the area section "B3" (pinned on the hall at 10, 20) and the area section "B4" (pinned too).
  struct Areas {
    BookNode b3, b4;
  };
  Areas pinnedAreas() {
    // Works through the repository and not the controller, so a test calls this before watched()
    // and the first load then already holds both pins.
    auto repository = books(gm());
    const BookNode chapter = await(repository->addChapter(campaign, "Keep"));
    Areas areas{await(repository->addSection(campaign, SectionKind::area, chapter.id())),
                await(repository->addSection(campaign, SectionKind::area, chapter.id()))};
    // The answers replace the nodes from addSection, which had no key yet. Tests hand b3 to
    // placePin and expect the key "B3" on the pin that appears before the service answers.
    areas.b3 = await(repository->changeNode(campaign, areas.b3.id(), {.areaKey = QStringLiteral("B3")}));
    areas.b4 = await(repository->changeNode(campaign, areas.b4.id(), {.areaKey = QStringLiteral("B4")}));
    // B3 is pinned before B4, so B3's pin is listed first; the pin tests rely on that order to see
    // a moved pin go to the end.
    await(repository->pin(campaign, areas.b3.id(), hall, 10, 20));
    await(repository->pin(campaign, areas.b4.id(), hall, 50, 60));
    return areas;
  }

  QString campaign, hall, path;
};

TEST_F(BookOnLocalService, TheRepositorySendsEachRequestOfTheBookResource) {
  // The steps below share one book and build on each other, so an added or reordered step can
  // shift the later counts and positions.
  auto repository = books(gm());
  const Book fresh = await(repository->get(campaign));
  EXPECT_FALSE(fresh.exists());
  EXPECT_TRUE(fresh.nodes().empty());
  EXPECT_EQ(fresh.header(), BookHeader());

  const BookNode chapter = await(repository->addChapter(campaign, "The road"));
  EXPECT_EQ(lastBody("POST", path + "/nodes"), R"({"kind":"CHAPTER","chapterKind":"CHAPTER","title":"The road"})");
  EXPECT_TRUE(chapter.isChapter());
  const BookNode section = await(repository->addSection(campaign, SectionKind::general, chapter.id()));
  EXPECT_EQ(lastBody("POST", path + "/nodes"),
            R"({"kind":"SECTION","parentId":")" + chapter.id().toStdString() + R"(","sectionKind":"GENERAL","title":""})");
  EXPECT_EQ(section.parentId(), chapter.id());
  EXPECT_EQ(section.heading(), "Untitled section");

  // The rows run in turn against the same two nodes, so their order decides the state checked
  // afterwards: the level-up is set to 2, then cleared twice, and the chapter ends with no
  // level-up and the kind appendix.
  const struct {
    const char* what;
    bool onChapter;
    BookNodeChange change;
    const char* body;
  } nodeChanges[] = {
      {"a level-up", true, {.levelUp = LevelUp(2)}, R"({"levelUp":{"levels":2,"note":""}})"},
      {"a cleared level-up", true, {.clearLevelUp = true}, R"({"levelUp":null})"},
      {"a cleared level-up wins", true, {.levelUp = LevelUp(1), .clearLevelUp = true}, R"({"levelUp":null})"},
      {"a chapter kind", true, {.chapterKind = ChapterKind::appendix}, R"({"chapterKind":"APPENDIX"})"},
      {"several keys, in their order", false,
       {.title = QStringLiteral("Gate"), .sectionKind = SectionKind::area, .areaKey = QStringLiteral("B3"), .position = 0},
       R"({"title":"Gate","sectionKind":"AREA","areaKey":"B3","position":0})"},
  };
  for (const auto& c : nodeChanges) {
    const BookNode& node = c.onChapter ? chapter : section;
    await(repository->changeNode(campaign, node.id(), c.change));
    EXPECT_EQ(lastBody("PATCH", path + "/nodes/" + node.id()), c.body) << c.what;
  }
  const Book changed = await(repository->get(campaign));
  EXPECT_EQ(changed.node(chapter.id())->levelUp(), std::nullopt);
  EXPECT_EQ(changed.node(chapter.id())->chapterKind(), ChapterKind::appendix);
  // The heading joins the area key and the title set in the last row, "B3" and "Gate". Before that
  // row the section had neither and was headed "Untitled section".
  EXPECT_EQ(changed.node(section.id())->heading(), QString::fromUtf8("B3 · Gate"));

  // No body is passed, so the request carries the default body for the block type, which for a
  // sidebar has the variant TIP.
  const BookBlock sidebar = await(repository->addBlock(campaign, section.id(), BlockType::sidebar));
  const QString blocks = path + "/nodes/" + section.id() + "/blocks";
  EXPECT_EQ(lastBody("POST", blocks), R"({"type":"SIDEBAR","body":{"variant":"TIP","title":"","markdown":""}})");
  EXPECT_EQ(sidebar.variant(), SidebarVariant::tip);
  const BookBlock text = await(repository->addBlock(campaign, section.id(), BlockType::text, base::Json{{"markdown", "Hi"}}, 0));
  EXPECT_EQ(lastBody("POST", blocks), R"({"type":"TEXT","body":{"markdown":"Hi"},"position":0})");
  await(repository->changeBlock(campaign, sidebar.id(), {.body = base::Json{{"variant", "LORE"}}}));
  EXPECT_EQ(lastBody("PATCH", path + "/blocks/" + sidebar.id()), R"({"body":{"variant":"LORE"}})");
  // The text block was inserted at position 0, ahead of the sidebar. Moving the sidebar to 0
  // pushes the text to index 1, which the read below confirms.
  await(repository->changeBlock(campaign, sidebar.id(), {.position = 0}));
  EXPECT_EQ(lastBody("PATCH", path + "/blocks/" + sidebar.id()), R"({"position":0})");
  EXPECT_EQ(await(repository->get(campaign)).blocksOf(section.id())[1].id(), text.id());

  const AreaPin pin = await(repository->pin(campaign, section.id(), hall, 10, 20.5));
  const auto pinned = local.service().requests("PUT", path + "/nodes/" + section.id() + "/pin");
  // Stops the test here if the request was not sent exactly once, because the next check indexes
  // the list.
  ASSERT_EQ(pinned.size(), 1u);
  // World units go as reals, whole ones too.
  EXPECT_EQ(pinned[0].body.toStdString(), R"({"sceneId":")" + hall.toStdString() + R"(","x":10.0,"y":20.5})");
  EXPECT_EQ(pin.areaKey(), "B3");
  EXPECT_EQ(pin.x(), 10.0);

  // Two fields are given, yet the request holds six: the header is sent whole, with players 3 to
  // 5, 4 recommended and MILESTONE coming from the defaults of BookHeader.
  const Book headed = await(repository->setHeader(campaign, BookHeader({.levelMin = 3, .levelMax = 5})));
  EXPECT_EQ(lastBody("PUT", path),
            R"({"levelMin":3,"levelMax":5,"playersMin":3,"playersMax":5,"playersRecommended":4,"advancement":"MILESTONE"})");
  EXPECT_TRUE(headed.exists());
  EXPECT_EQ(headed.header().levelMax(), 5);
  // The answer to a header change is the whole book, so the pin placed earlier has to be in it.
  EXPECT_EQ(headed.pinOf(section.id()), pin);

  const Book sampled = await(repository->writeSample(campaign));
  EXPECT_EQ(lastBody("POST", path + "/sample"), "{}");
  // The sample is added after what the book already holds: "The road" stays at index 0 and the
  // sample's chapter follows at index 1. The three pins are the one placed above plus the sample's
  // two.
  ASSERT_EQ(sampled.chapters().size(), 2u);
  EXPECT_EQ(sampled.chapters()[1].title(), "The Old Mill");
  EXPECT_EQ(sampled.pins().size(), 3u);  // the sample's two areas are pinned on the first scene

  // The pin and the text block go first, while their section still exists; deleting the chapter
  // then takes the section along. Of the two chapters, the sample's remains.
  await(repository->unpin(campaign, section.id()));
  await(repository->deleteBlock(campaign, text.id()));
  await(repository->deleteNode(campaign, chapter.id()));
  const Book after = await(repository->get(campaign));
  EXPECT_EQ(after.node(section.id()), std::nullopt);  // a node goes with what is below it
  EXPECT_TRUE(after.blocksOf(section.id()).empty());
  EXPECT_EQ(after.chapters().size(), 1u);

  // Counts requests of all methods and paths. A bad id has to fail while the path is being built,
  // so the number must not move; the exception surfaces when the task is awaited.
  const std::size_t before = local.service().requests().size();
  EXPECT_THROW(await(repository->deleteNode(campaign, "..")), base::ArgumentError);
  EXPECT_THROW(await(repository->get("")), base::ArgumentError);
  EXPECT_EQ(local.service().requests().size(), before);
}

TEST_F(BookOnLocalService, AnAnswerOfTheWrongShapeFailsTheCall) {
  auto repository = books(gm());
  const struct {
    const char* what;
    Reply reply;
  } cases[] = {
      {"an empty body", Reply::empty(200)},
      {"a list", Reply::json(base::Json::array())},
      {"a book without its blocks", Reply::json({{"exists", true}, {"nodes", base::Json::array()}})},
  };
  for (const auto& c : cases) {
    // Each round sets a new reply for the same path. The list fails because it is not an object;
    // the last case is an object and fails later, when the book looks for its blocks.
    local.service().on("GET", path, c.reply);
    EXPECT_THROW(await(repository->get(campaign)), base::TypeError) << c.what;
  }
  // The reply is fixed, so the node "n1" need not exist. It lacks the scene, the key and the
  // coordinates that a pin needs.
  local.service().on("PUT", path + "/nodes/n1/pin", Reply::json({{"id", "p"}, {"nodeId", "n1"}}));
  EXPECT_THROW(await(repository->pin(campaign, "n1", hall, 1, 2)), base::TypeError);
}

TEST_F(BookOnLocalService, OnlyTheCampaignsGmsReadOrChangeTheBook) {
  // The player belongs to the campaign and is told FORBIDDEN, while Sam never joined and gets
  // NOT_FOUND. The GM's read at the end shows that the refused chapter was not stored.
  EXPECT_EQ(problemCode(books(player())->get(campaign)), "FORBIDDEN");
  EXPECT_EQ(problemCode(books(player())->addChapter(campaign, "Mine")), "FORBIDDEN");
  EXPECT_EQ(problemCode(books(signedIn("Sam"))->get(campaign)), "NOT_FOUND");
  EXPECT_TRUE(await(books(gm())->get(campaign)).nodes().empty());
}

TEST_F(BookOnLocalService, TheOtherUsersTablesHearThatTheBookChanged) {
  // Keeps both subscriptions until the test ends. The sessions are held as plain references below,
  // so something else has to keep their providers in use.
  std::vector<platform::Subscription> holder;
  const auto live = [&](platform::ProviderContainer& user) -> CampaignSession& {
    holder.push_back(user.listen(campaignSessionProvider(campaign), [](const auto&) {}));
    CampaignSession& session = *user.read(campaignSessionProvider(campaign));
    // The edit must wait for both connections to be live; a change announced earlier could go by
    // unheard and leave the wait below to time out.
    EXPECT_TRUE(waitUntil([&] { return session.status()->value() == RealtimeStatus::live; }));
    return session;
  };
  CampaignSession& gmTable = live(gm());
  CampaignSession& playerTable = live(player());
  std::vector<QString> heardByGm, heardByPlayer;
  QObject::connect(&gmTable, &CampaignSession::bookChanges, &gmTable, [&](const QString& id) { heardByGm.push_back(id); });
  QObject::connect(&playerTable, &CampaignSession::bookChanges, &playerTable,
                   [&](const QString& id) { heardByPlayer.push_back(id); });
  await(books(gm())->addChapter(campaign, "Road"));
  ASSERT_TRUE(waitUntil([&] { return !heardByPlayer.empty(); }));
  // The signal carries the id of the user who made the change, here the GM's. The GM's own session
  // is expected to stay silent, which is checked further down.
  EXPECT_EQ(heardByPlayer, std::vector<QString>{"dev-game-master"});
  // A refused change tells nobody.
  EXPECT_EQ(problemCode(books(player())->addChapter(campaign, "Mine")), "FORBIDDEN");
  // This extra round trip gives a message sent by mistake time to arrive before the two counts are
  // checked.
  await(books(gm())->get(campaign));
  EXPECT_TRUE(heardByGm.empty());
  EXPECT_EQ(heardByPlayer.size(), 1u);
}

TEST_F(BookOnLocalService, StructuralEditsWaitForTheServiceThenLoadTheWholeBook) {
  BookController& controller = watched();
  EXPECT_EQ(bookGets(), 1u);
  ASSERT_TRUE(shown().hasValue());
  EXPECT_TRUE(shownBook().nodes().empty());

  const BookNode chapter = await(controller.addChapter("Road"));
  EXPECT_EQ(bookGets(), 2u);
  EXPECT_EQ(shownBook().node(chapter.id()), chapter);
  const BookNode section = await(controller.addSection(chapter.id()));
  EXPECT_EQ(section.sectionKind(), SectionKind::general);
  const BookBlock block = await(controller.addBlock(section.id(), BlockType::readAloud));
  // One load on watching, then one after each of the three additions: 1 + 3 = 4.
  EXPECT_EQ(bookGets(), 4u);

  // The edits run in this order on one book and depend on it: the section becomes an area and gets
  // its key before the pin is placed, and the pin is there before it is removed. placePin takes
  // the section from the shown book, because the local `section` dates from before the key "B3"
  // was set.
  const std::function<void()> edits[] = {
      [&] { await(controller.rename(chapter, "The road")); },
      [&] { await(controller.setChapterKind(chapter, ChapterKind::intro)); },
      [&] { await(controller.setLevelUp(chapter, LevelUp(1, "After the bridge"))); },
      [&] { await(controller.setSectionKind(section, SectionKind::area)); },
      [&] { await(controller.setAreaKey(section, "B3")); },
      [&] { await(controller.placePin(*shownBook().node(section.id()), hall, 5, 5)); },
      [&] { await(controller.removePin(section)); },
      [&] { await(controller.addBlock(section.id(), BlockType::text, base::Json{{"markdown", "x"}}, 0)); },
      [&] { await(controller.moveBlock(block, 0)); },
      [&] { await(controller.addSection(chapter.id(), SectionKind::npc)); },
      [&] { await(controller.moveNode(section, std::nullopt, 1)); },
      [&] { await(controller.deleteBlock(block)); },
  };
  for (const auto& edit : edits) {
    // Read anew in each round, since the comparison at the end of the round is itself a GET of the
    // same path.
    const std::size_t gets = bookGets();
    edit();
    // placePin shows its own answer; every other edit loads the book once more.
    EXPECT_LE(bookGets(), gets + 1);
    EXPECT_EQ(shownBook(), await(books(gm())->get(campaign)));
  }
  const Book loaded = shownBook();
  EXPECT_EQ(loaded.node(chapter.id())->title(), "The road");
  EXPECT_EQ(loaded.node(chapter.id())->levelUp(), LevelUp(1, "After the bridge"));
  EXPECT_EQ(loaded.node(section.id())->heading(), QString::fromUtf8("B3 · Untitled section"));
  // The NPC section was added after this one, giving [section, npc]; the move to position 1 turned
  // that into [npc, section].
  EXPECT_EQ(loaded.childrenOf(chapter.id())[1].id(), section.id());
  EXPECT_EQ(loaded.pinOf(section.id()), std::nullopt);

  // The whole-book answers replace the state without another load.
  const std::size_t gets = bookGets();
  const Book headed = await(controller.setHeader(BookHeader({.playersRecommended = 5})));
  EXPECT_EQ(shownBook(), headed);
  const Book sampled = await(controller.writeSample());
  EXPECT_EQ(shownBook(), sampled);
  EXPECT_EQ(sampled.chapters().back().title(), "The Old Mill");
  EXPECT_EQ(bookGets(), gets);

  await(controller.deleteNode(chapter));
  EXPECT_EQ(shownBook().node(section.id()), std::nullopt);
}

TEST_F(BookOnLocalService, ARejectedEditLeavesTheStateAsItWasAndLoadsNothing) {
  BookController& controller = watched();
  const BookNode chapter = await(controller.addChapter("Road"));
  const Book before = shownBook();
  const std::size_t gets = bookGets();
  // Replaces the answer for this one node's PATCH; adding the chapter above went to the service as
  // usual.
  local.service().on("PATCH", path + "/nodes/" + chapter.id(), Reply::problem(409, "CONFLICT", "Someone else moved it."));
  // Caught by hand and not with EXPECT_THROW, so that the status can be checked; ADD_FAILURE
  // covers the case where nothing is thrown.
  try {
    await(controller.rename(chapter, "Path"));
    ADD_FAILURE() << "the rename went through";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 409);
  }
  EXPECT_EQ(bookGets(), gets);
  EXPECT_EQ(shownBook(), before);

  // An edit that the service took stands when the load after it fails; the caller hears of the failure.
  local.service().on("GET", path, Reply::problem(500, "BROKEN"));
  // The POST succeeds and the GET after it fails. The state therefore keeps the last loaded book,
  // without the new section, and does not turn into an error.
  EXPECT_THROW(await(controller.addSection(chapter.id())), ApiProblem);
  EXPECT_EQ(shownBook(), before);
  EXPECT_FALSE(shown().hasError());
}

TEST_F(BookOnLocalService, PlacingAPinShowsItAtOnceThenTheServicesPin) {
  const Areas areas = pinnedAreas();
  BookController& controller = watched();
  const AreaPin old = *shownBook().pinOf(areas.b3.id());
  ASSERT_EQ(shownBook().pins().front(), old);

  // A QCoro task starts running when it is called, not when it is awaited, so the controller has
  // already changed the state by the time this returns. The task is kept to be awaited after the
  // checks in between.
  QCoro::Task<AreaPin> placing = controller.placePin(areas.b3, hall, 300, 400);
  // Before the service answers: the same pin, moved, and listed last.
  const Book moving = shownBook();
  ASSERT_EQ(moving.pins().size(), 2u);
  // The local pin keeps the id of the pin it replaces, so a move from 10, 20 to 300, 400 does not
  // look like a new pin.
  EXPECT_EQ(moving.pins().back(), AreaPin(old.id(), areas.b3.id(), hall, "B3", 300, 400));
  EXPECT_EQ(moving.pins().front().nodeId(), areas.b4.id());

  const AreaPin placed = await(std::move(placing));
  EXPECT_EQ(placed.id(), old.id());
  EXPECT_EQ(shownBook().pins().back(), placed);
  // Compares the order as well as the pins: the service also lists a moved pin last, so the local
  // version and the service's agree.
  EXPECT_EQ(shownBook().pins(), await(books(gm())->get(campaign)).pins());

  // A section without an area key shows nothing at first, but the request still goes, and the service's pin
  // (with an empty key) then shows.
  const BookNode plain = await(controller.addSection(areas.b3.parentId().value()));
  const Book unkeyed = shownBook();
  QCoro::Task<AreaPin> unkeyedPlacing = controller.placePin(plain, hall, 1, 1);
  EXPECT_EQ(shownBook(), unkeyed);
  const AreaPin unkeyedPin = await(std::move(unkeyedPlacing));
  EXPECT_EQ(unkeyedPin.areaKey(), QString());
  EXPECT_EQ(shownBook().pinOf(plain.id()), unkeyedPin);
  EXPECT_EQ(local.service().requests("PUT", path + "/nodes/" + plain.id() + "/pin").size(), 1u);
}

TEST_F(BookOnLocalService, AFailedPinPlacementLoadsTheBookAgainAndRethrows) {
  const Areas areas = pinnedAreas();
  BookController& controller = watched();
  const Book before = shownBook();
  const QString pinPath = path + "/nodes/" + areas.b3.id() + "/pin";
  local.service().on("PUT", pinPath, Reply::problem(409, "CONFLICT", "The scene is gone."));
  std::size_t gets = bookGets();
  QCoro::Task<AreaPin> placing = controller.placePin(areas.b3, hall, 300, 400);
  // The move shows at once, although the service is going to refuse it.
  EXPECT_EQ(shownBook().pins().back().x(), 300.0);
  try {
    await(std::move(placing));
    ADD_FAILURE() << "the pin was placed";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 409);
  }
  // The single extra GET is the load that takes the local pin away again and brings back the one
  // at 10, 20.
  EXPECT_EQ(bookGets(), gets + 1);
  EXPECT_EQ(shownBook(), before);

  // The request's failure reaches the caller even when the load after it fails too; the local pin stays
  // until a load succeeds.
  local.service().on("GET", path, Reply::problem(500, "BROKEN"));
  gets = bookGets();
  try {
    await(controller.placePin(areas.b3, hall, 700, 800));
    ADD_FAILURE() << "the pin was placed";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 409);
  }
  EXPECT_EQ(bookGets(), gets + 1);
  EXPECT_EQ(shownBook().pinOf(areas.b3.id())->x(), 700.0);
}

TEST_F(BookOnLocalService, APinPlacedWhileTheBookLoadsChangesNoState) {
  const Areas areas = pinnedAreas();
  // Holds the book's first load back for half a second, so that the pin is placed while no book is
  // there to show it in. The pins were set up before this and the PUT is answered by the service
  // itself.
  local.service().on("GET", path,
                     Reply::json({{"exists", false}, {"nodes", base::Json::array()}, {"blocks", base::Json::array()}})
                         .after(std::chrono::milliseconds(500)));
  keepWatching(gm(), bookProvider(campaign));
  // watched() cannot be used here, because it waits for the load to end.
  BookController& controller = gm().read(bookProvider(campaign).notifier());
  ASSERT_TRUE(shown().isLoading());
  // The caller still gets the service's pin, but the state stays as it was: loading, with no
  // value. Building a book around the pin would show a page without its other nodes.
  const AreaPin placed = await(controller.placePin(areas.b3, hall, 3, 4));
  EXPECT_EQ(placed.x(), 3.0);
  EXPECT_TRUE(shown().isLoading());
  EXPECT_FALSE(shown().hasValue());
}

TEST_F(BookOnLocalService, BodiesAreShownWithoutARequest) {
  BookController& controller = watched();
  const BookNode chapter = await(controller.addChapter("Road"));
  const BookBlock first = await(controller.addBlock(chapter.id(), BlockType::text));
  const BookBlock second = await(controller.addBlock(chapter.id(), BlockType::readAloud));
  // Counts requests of every kind, so that a draft sent in any way would be noticed.
  const std::size_t sent = local.service().requests().size();
  // Replaces the body in the shown book alone: the block's place and the other block stay as they
  // were, and an id that matches no block changes nothing.
  controller.putBody(first.id(), {{"markdown", "Draft"}});
  EXPECT_EQ(shownBook().blocksOf(chapter.id())[0].markdown(), "Draft");
  EXPECT_EQ(shownBook().blocksOf(chapter.id())[0].sortOrder(), first.sortOrder());
  EXPECT_EQ(shownBook().blocksOf(chapter.id())[1], second);
  const Book drafted = shownBook();
  controller.putBody("no-such-block", {{"markdown", "Lost"}});
  EXPECT_EQ(shownBook(), drafted);
  EXPECT_EQ(local.service().requests().size(), sent);
  // The next load shows the service's body again.
  await(controller.reload());
  EXPECT_EQ(shownBook().blocksOf(chapter.id())[0].markdown(), "");
}

TEST_F(BookOnLocalService, AnEditThatEndsAfterTheLastPageLeftChangesNothing) {
  // The subscription is held here so that it can be dropped in the middle of the test, as when a
  // page closes.
  auto subscription = std::make_unique<platform::Subscription>(gm().listen(bookProvider(campaign), [](const auto&) {}));
  await(gm().read(bookProvider(campaign).future()));
  BookController& controller = gm().read(bookProvider(campaign).notifier());
  QCoro::Task<BookNode> adding = controller.addChapter("Road");
  // The edit is under way but not awaited. Dropping the last subscription now leaves its
  // controller without a watcher before the answer is handled.
  subscription.reset();
  const std::size_t gets = bookGets();
  // The caller still receives the chapter, because the service did take the edit. The load that
  // normally follows is left out, so the count stays the same.
  const BookNode chapter = await(std::move(adding));
  EXPECT_EQ(chapter.title(), "Road");
  EXPECT_EQ(bookGets(), gets);
  // A new watcher gets a new controller, which loads the book with the chapter.
  EXPECT_EQ(watched().campaignId(), campaign);
  EXPECT_TRUE(shownBook().node(chapter.id()).has_value());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Two edits in a row whose reloads overlap: the first one's reload answers last, with the book from before
// the second edit, and must not put it back.
TEST_F(BookOnLocalService, AnOlderReloadAnsweringLateNeverHidesANewerEdit) {
  BookController& controller = watched();
  const std::size_t before = bookGets();
  // Holds one book read, the next to arrive. The test has to make sure that this is the reload of
  // the first edit.
  local.delayNextBookRead(std::chrono::milliseconds(400));
  bool firstDone = false;
  // Detached so that the test can go on while the first edit waits. The coroutine gets its
  // pointers as parameters, which are copied into its frame; captures would live in the lambda
  // object, which is gone at the end of this statement.
  platform::detach(
      [](BookController* books, bool* done) -> QCoro::Task<> {
        co_await books->addChapter(QStringLiteral("First"));
        *done = true;
      }(&controller, &firstDone),
      "first edit", {});
  ASSERT_TRUE(waitUntil([&] { return bookGets() == before + 1; }));  // the first reload is asked, and held
  // This edit's own reload is not held, so it answers first and shows both chapters.
  await(controller.addChapter(QStringLiteral("Second")));
  EXPECT_EQ(shownBook().chapters().size(), 2u);
  ASSERT_TRUE(waitUntil([&] { return firstDone; }));
  // Checked again once the first edit has ended: its held answer knows one chapter, and showing it
  // would turn 2 back into 1.
  EXPECT_EQ(shownBook().chapters().size(), 2u) << "the late answer of the first reload is not shown";
}

}  // namespace
}  // namespace app
