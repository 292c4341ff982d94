// The handout and table showers against the local service over loopback: the GM shows and hides a handout
// and puts pictures on the table and takes them down, with the toasts, the chat cards handed on and the
// handout list's shown flag; refusals, a lost command and an asking view that has gone.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <vector>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/handouts/handout_shower.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_protocol/handout_messages.h"

namespace app {
namespace {

using protocol::TableSourceDto;
using protocol::TableSourceKind;
using testing_support::await;
using testing_support::waitUntil;

// Gail's campaign "Ash" with Pat as a player, both tables live; Gail's handout list loaded; a page to
// toast over.
class ShowersOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  ShowersOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite =
        await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, std::nullopt));
    await(player().read(membershipRepositoryProvider)->accept(invite.code()));
    letter = local.addHandout(campaign, "Letter", "Dear friend", QStringLiteral("asset-letter"));
    plain = local.addHandout(campaign, "", "No picture");
    keepWatching(gm(), handoutsProvider(campaign));
    keepWatching(gm(), campaignSessionProvider(campaign));
    keepWatching(player(), campaignSessionProvider(campaign));
    EXPECT_TRUE(waitUntil([&] {
      return live(gm()) && live(player()) && gm().read(handoutsProvider(campaign)).value().has_value();
    }));
    page = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }

  platform::ProviderContainer& gm() { return signedIn("Gail"); }
  platform::ProviderContainer& player() { return signedIn("Pat"); }
  bool live(platform::ProviderContainer& user) {
    return user.read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live;
  }
  std::shared_ptr<CampaignSession> session(platform::ProviderContainer& user) {
    return user.read(campaignSessionProvider(campaign));
  }
  const table_state::CampaignState& state(platform::ProviderContainer& user) { return session(user)->state().value(); }

  Handout handout(const QString& id) {
    for (const Handout& each : *gm().read(handoutsProvider(campaign)).value()) {
      if (each.id() == id) return each;
    }
    ADD_FAILURE() << "no handout " << id.toStdString();
    return Handout({});
  }
  HandoutShower handoutShower(platform::ProviderContainer& user) {
    return HandoutShower(
        session(user), [this](const protocol::ChatMessage& message) { messages.push_back(message); },
        [this](const QString& id, bool shown) {
          flags.emplace_back(id, shown);
          gm().read(handoutsProvider(campaign).notifier()).markShown(id, shown);
        });
  }
  TableShower tableShower(platform::ProviderContainer& user) {
    return TableShower(
        session(user), [this](const protocol::ChatMessage& message) { messages.push_back(message); },
        [this](const QString& id) { markedShown.push_back(id); });
  }

  QString toast() const {
    const BrindleToast* shown = BrindleToast::current(page);
    return shown ? shown->message() : QString();
  }
  QString toastKey() const {
    const BrindleToast* shown = BrindleToast::current(page);
    return shown ? shown->objectName() : QString();
  }
  void pressToastAction() {
    BrindleToast* shown = BrindleToast::current(page);
    ASSERT_TRUE(shown && shown->actionButton());
    QTest::mouseClick(shown->actionButton(), Qt::LeftButton);
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
  QString campaign, letter, plain;
  std::vector<protocol::ChatMessage> messages;
  std::vector<std::pair<QString, bool>> flags;
  std::vector<QString> markedShown;
};

TEST_F(ShowersOnLocalService, AHandoutShownAndHiddenAgainFromItsToast) {
  const HandoutShower shower = handoutShower(gm());
  await(shower.set(page, handout(letter), true));
  EXPECT_EQ(toast(), QStringLiteral("Shown to players: Letter"));
  EXPECT_EQ(toastKey(), QStringLiteral("handout-shown-toast"));
  EXPECT_TRUE(handout(letter).shown());
  EXPECT_TRUE(state(gm()).handouts().find(letter.toStdString()));
  EXPECT_TRUE(waitUntil([&] { return state(player()).handouts().find(letter.toStdString()) != nullptr; }));
  ASSERT_EQ(messages.size(), 1u);
  const std::optional<protocol::HandoutCard> card = protocol::HandoutCard::fromJson(*messages[0].card());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title(), "Letter");

  pressToastAction();
  EXPECT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Hidden from players. The card already in chat stays."); }));
  EXPECT_EQ(toastKey(), QStringLiteral("handout-hidden-toast"));
  EXPECT_FALSE(handout(letter).shown());
  EXPECT_FALSE(state(gm()).handouts().find(letter.toStdString()));
  EXPECT_EQ(messages.size(), 1u);  // hiding posts nothing
  EXPECT_EQ(flags, (std::vector<std::pair<QString, bool>>{{letter, true}, {letter, false}}));

  await(shower.set(page, handout(plain), true));
  EXPECT_EQ(toast(), QStringLiteral("Shown to players: Untitled handout"));
}

// The list shows the flag at once; a refusal or a lost command turns it back and says why.
TEST_F(ShowersOnLocalService, AFailedShowTurnsTheFlagBackAndSaysWhy) {
  const HandoutShower shower = handoutShower(gm());
  Handout ghost({.id = QStringLiteral("ghost"), .title = QStringLiteral("Gone")});
  await(shower.set(page, ghost, true));
  EXPECT_EQ(toast(), QStringLiteral("Couldn't show that: no such handout."));
  EXPECT_EQ(toastKey(), QStringLiteral("handout-failed"));
  EXPECT_EQ(flags, (std::vector<std::pair<QString, bool>>{{"ghost", true}, {"ghost", false}}));

  flags.clear();
  local.loseNextShowCommand();
  QCoro::Task<> showing = shower.set(page, handout(letter), true);
  EXPECT_TRUE(handout(letter).shown());  // before any answer
  EXPECT_TRUE(state(gm()).handouts().find(letter.toStdString()));
  await(std::move(showing));
  EXPECT_EQ(toast(), QStringLiteral("Couldn't show that: you're offline."));
  EXPECT_FALSE(handout(letter).shown());
  EXPECT_FALSE(state(gm()).handouts().find(letter.toStdString()));
  EXPECT_EQ(flags, (std::vector<std::pair<QString, bool>>{{letter, true}, {letter, false}}));
  EXPECT_TRUE(messages.empty());

  // A player is refused by the service in its own words.
  await(handoutShower(player()).set(page, handout(letter), true));
  EXPECT_EQ(toast(), QStringLiteral("Couldn't show that: only a GM of the campaign may do that."));
}

// Nothing is told once the asking view has gone, but a failure still turns the list's flag back: the lists
// never claim the players have a handout they never got.
TEST_F(ShowersOnLocalService, AnOutcomeAfterTheViewHasGoneIsNotToldButAFailureTurnsTheFlagBack) {
  const HandoutShower shower = handoutShower(gm());
  auto* gone = new QWidget(page);
  QCoro::Task<> showing = shower.set(gone, Handout({.id = QStringLiteral("ghost")}), true);
  delete gone;
  await(std::move(showing));
  EXPECT_EQ(toast(), QString());
  EXPECT_EQ(flags, (std::vector<std::pair<QString, bool>>{{"ghost", true}, {"ghost", false}}));

  flags.clear();
  gone = new QWidget(page);
  showing = shower.set(gone, handout(letter), true);
  delete gone;
  await(std::move(showing));
  EXPECT_EQ(flags, (std::vector<std::pair<QString, bool>>{{letter, true}}));  // acknowledged: it stays
  EXPECT_TRUE(handout(letter).shown());
  EXPECT_TRUE(messages.empty()) << "the chat card is not handed on";
  EXPECT_EQ(toast(), QString());
  await(shower.set(page, handout(letter), false));
  BrindleToast::current(page)->dismiss();

  const TableShower table = tableShower(gm());
  gone = new QWidget(page);
  QCoro::Task<std::optional<QString>> putting = table.show(gone, TableSourceDto(TableSourceKind::handout, letter.toStdString()), "Letter");
  delete gone;
  EXPECT_EQ(await(std::move(putting)), std::nullopt);
  EXPECT_TRUE(state(gm()).onTable().has_value());  // the service took it
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(markedShown.empty());
  EXPECT_EQ(toast(), QString());
}

TEST_F(ShowersOnLocalService, PicturesGoOnTheTableAndComeDown) {
  const TableShower shower = tableShower(gm());
  EXPECT_EQ(await(shower.show(page, TableSourceDto(TableSourceKind::handout, letter.toStdString()), "Letter")),
            std::nullopt);
  EXPECT_EQ(toast(), QStringLiteral("On the table: Letter"));
  EXPECT_EQ(toastKey(), QStringLiteral("table-shown-toast"));
  ASSERT_TRUE(shower.onTable());
  EXPECT_EQ(shower.onTable()->assetId(), "asset-letter");
  EXPECT_TRUE(waitUntil([&] { return state(player()).onTable().has_value(); }));
  // The handout's picture on the table shows the handout too: its card, and the list marks it.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(markedShown, std::vector<QString>{letter});

  // Shown again: the handout is already shown, so no card and no mark; what it replaced is named.
  const QString sign = local.addHandout(campaign, "Tavern sign", "", QStringLiteral("asset-sign"));
  await(shower.show(page, TableSourceDto(TableSourceKind::handout, sign.toStdString()), "Tavern sign"));
  await(shower.show(page, TableSourceDto(TableSourceKind::handout, letter.toStdString()), "Old map"));
  EXPECT_EQ(toast(), QStringLiteral("On the table: Old map (replaced Tavern sign)"));
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(markedShown, (std::vector<QString>{letter, sign}));

  // Taking it down clears every view of this client at once.
  pressToastAction();
  EXPECT_FALSE(shower.onTable());
  EXPECT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Taken down from the table"); }));
  EXPECT_EQ(toastKey(), QStringLiteral("table-taken-down-toast"));
  EXPECT_TRUE(waitUntil([&] { return !state(player()).onTable().has_value(); }));
}

TEST_F(ShowersOnLocalService, TableFailuresAreToldAndATakeDownThatFailsPutsThePictureBack) {
  const TableShower shower = tableShower(gm());
  const TableSourceDto noPicture(TableSourceKind::handout, plain.toStdString());
  EXPECT_EQ(await(shower.show(page, noPicture, "Untitled handout")), QStringLiteral("That handout has no picture."));
  EXPECT_EQ(toast(), QStringLiteral("That handout has no picture."));
  EXPECT_EQ(toastKey(), QStringLiteral("table-failed"));
  BrindleToast::current(page)->dismiss();
  EXPECT_EQ(await(shower.show(page, noPicture, "Untitled handout", false)), QStringLiteral("That handout has no picture."));
  EXPECT_EQ(toast(), QString());

  const TableSourceDto picture(TableSourceKind::handout, letter.toStdString());
  local.loseNextShowCommand();
  EXPECT_EQ(await(shower.show(page, picture, "Letter")), QStringLiteral("You're offline. It'll work once you're back."));
  EXPECT_FALSE(shower.onTable());

  ASSERT_EQ(await(shower.show(page, picture, "Letter")), std::nullopt);
  local.loseNextShowCommand();
  QCoro::Task<> down = shower.takeDown(page);
  EXPECT_FALSE(shower.onTable());
  await(std::move(down));
  EXPECT_EQ(toast(), QStringLiteral("You're offline. It'll work once you're back."));
  EXPECT_TRUE(shower.onTable());  // back once the lost command's change is dropped

  // A player may not take it down: the service's words, and the picture stays.
  ASSERT_TRUE(waitUntil([&] { return state(player()).onTable().has_value(); }));
  const TableShower players = tableShower(player());
  await(players.takeDown(page));
  EXPECT_EQ(toast(), QStringLiteral("Only a GM of the campaign may do that."));
  EXPECT_TRUE(players.onTable());
}

}  // namespace
}  // namespace app
