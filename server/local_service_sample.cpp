// The sample campaign of `brindle_server --sample`: two developer users at one table, ready to play.
#include <QUuid>

#include "server/local_service.h"
#include "server/sample_content.h"

namespace server {

namespace {

base::Json sampleToken(const char* name, double x, double y, std::int64_t z, const std::vector<std::string>& owners,
                       const char* visibility = "VISIBLE") {
  return {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
          {"name", name},
          {"x", x},
          {"y", y},
          {"width", 1.0},
          {"height", 1.0},
          {"rotation", 0.0},
          {"layer", "TOKEN"},
          {"z", z},
          {"imageAssetId", nullptr},
          {"characterId", nullptr},
          {"currentHp", nullptr},
          {"maxHp", nullptr},
          {"ac", nullptr},
          {"visibility", visibility},
          {"ownerIds", owners},
          {"conditions", base::Json::array()},
          {"hpVisibility", "DESCRIPTIVE"}};
}

}  // namespace

QString LocalService::addSample() {
  // The ids the developer sign-in gives "Game Master" and the local user key "player".
  const User gm{QStringLiteral("dev-game-master"), QStringLiteral("Game Master")};
  const User player{QStringLiteral("dev-player"), QStringLiteral("Player")};
  const base::Timestamp now = base::Timestamp::now();
  const QString campaignId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const std::string sceneId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();

  _scenes[campaignId].push_back({{"id", sceneId},
                                 {"campaignId", campaignId.toStdString()},
                                 {"name", "Village green"},
                                 {"mapAssetId", nullptr},
                                 {"width", 2800.0},
                                 {"height", 2100.0},
                                 {"grid",
                                  {{"type", "SQUARE"},
                                   {"cellSize", 70.0},
                                   {"originX", 0.0},
                                   {"originY", 0.0},
                                   {"diagonalRule", "EQUAL"},
                                   {"distancePerCell", 5.0},
                                   {"unit", "ft"},
                                   {"visible", true},
                                   {"snap", true}}},
                                 {"sortOrder", 0}});
  const std::string playerId = player.id.toStdString();
  tableOf(campaignId).scenes[sceneId].tokens = {
      sampleToken("Wren", 1365, 1015, 0, {playerId}), sampleToken("Goblin", 1785, 875, 1, {}),
      sampleToken("Goblin", 1855, 1155, 2, {}), sampleToken("Ambusher", 2275, 595, 3, {}, "GM_ONLY"),
      sampleToken("Fallen goblin", 1645, 1295, 4, {})};
  tableOf(campaignId).scenes[sceneId].tokens.front()["vision"] = localEyeVision();
  // The fallen goblin is marked dead: no candidate for the initiative order.
  tableOf(campaignId).scenes[sceneId].tokens.back()["dead"] = true;
  // The goblins and the ambusher stand for library monsters, so the GM's stat block dock shows them; the
  // first goblin is poisoned.
  std::vector<base::Json>& placed = tableOf(campaignId).scenes[sceneId].tokens;
  for (std::size_t index : {1U, 2U, 4U}) placed[index]["monsterId"] = "goblin";
  placed[1]["conditions"] = base::Json::array({{{"key", "poisoned"}}});
  placed[3]["monsterId"] = "ogre";

  Campaign campaign{campaignId, QStringLiteral("Sample campaign"), gm.id, sceneId, now, now, nullptr, nullptr, nullptr,
                    {Member{gm, QStringLiteral("GM"), now, false}, Member{player, QStringLiteral("PLAYER"), now, false}},
                    {}};
  const QString code = freshInviteCode();
  campaign.invites.push_back(Invite{QUuid::createUuid().toString(QUuid::WithoutBraces), code, now, std::nullopt,
                                    std::nullopt, 0});
  _campaigns.push_back(std::move(campaign));
  // The player's homebrew is used here (only a GM links from the app, and only their own), and the GM keeps
  // a monster of the campaign's own with notes for the GM's eyes.
  _homebrewLinks[campaignId].push_back(HomebrewLinkRecord{player, now});
  base::Json captain = sampleContentEntry("MONSTER", "bandit-captain", "Bandit Captain",
                                          {{"type", "Humanoid"}, {"sizes", {"MEDIUM"}}, {"challengeRating", "2"},
                                           {"hitPoints", 65}, {"armorClass", 15}, {"speeds", {{"WALK", 30}}},
                                           {"notes", "Knows where the goblins hide the mill's key."}});
  captain["id"] = "bandit-captain-" + campaignId.toStdString();
  captain["source"] = "CUSTOM";
  captain["campaignId"] = campaignId.toStdString();
  captain["authorId"] = gm.id.toStdString();
  addCampaignEntry(campaignId, std::move(captain));
  addSampleMap(campaignId, sceneId);
  writeSampleBook(campaignId);
  addSampleShows(campaignId);
  addSamplePacks(gm.id);
  addSamplePackImport(campaignId, gm.id);
  // Two reports for the administrators' inbox (sign in with the local user key "admin").
  addFeedback(QStringLiteral("IDEA"), QStringLiteral("A way to pin a handout to the table for everyone."),
              player.displayName);
  addFeedback(QStringLiteral("BUG"), QStringLiteral("The fog stayed up after I revealed the whole room."),
              gm.displayName, QStringLiteral("App\nBrindlemoor 0.18.0 (protocol 9)\nWindows 10.0.22631"));
  return code.left(4) + QLatin1Char('-') + code.mid(4);
}

}  // namespace server
