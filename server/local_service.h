#pragma once
// The answers the app's screens need so far, held in memory over the loopback test service: developer
// sign-in, token renewal and sign-out; the scene resource of any campaign for a signed-in caller (list,
// create, update, delete, reorder under "api/campaigns/{campaign}/scenes"), answering scene records as the
// service writes them: its own ids and sort order, names trimmed, the players moved to the first scene left
// when theirs is deleted; and the user's campaigns (list with summaries, create, rename and active scene,
// delete, cover, next session, table rules and their preview; deleting an asset only answers, none being
// stored), their members (role changes, removal, the owner kept a GM), invitations (8-character codes,
// expiry and use counting, preview and accept) and test players; the account record "api/me" and the
// early-access request (required only after `setEarlyAccessRequired`). Every call answers as the user its bearer
// token was issued to: "FORBIDDEN" for a player's GM-only request, "NOT_FOUND" for unknown ids and codes.
// Characters live in memory per owner and per campaign (the four lists, get, create, full and state PUT,
// delete, the move preview and the move), "updatedAt" stamped on every write; only the owner or a GM of
// the campaign may change one ("FORBIDDEN"), and each developer user finds the two sample characters in
// their roster and a monster of their own ("Moss Sprite") in their homebrew. The content of the user's
// homebrew and of every campaign the user is in (local_service_content.cpp) is the reference content of
// server/sample_content.h and what was written there, a campaign's also every homebrew linked into it;
// entries are read, written, copied and moved, and homebrew linked, with owner checks and a
// "CONTENT_CHANGED" notice to each campaign a change reaches.
// The realtime side (local_service_realtime.cpp) keeps each campaign's table in memory: tickets for members
// (one use, remembering the user and the campaign; "as" only for a test player whose GM asks), on connect
// a snapshot, "synced" and the "SESSION" direct, presence to the others, a heartbeat to every open seat
// every 15 s, an ack and its event for every table command, transients relayed with the sender stamped,
// and notices after the REST changes
// ("ACTIVE_SCENE_CHANGED", "SCENES_CHANGED", "MEMBERS_CHANGED", and "BOOK_CHANGED" to the other users after
// a change of the adventure book, local_service_book.cpp, which only the campaign's GMs read). Every frame
// to a connection passes that member's filter, so players never receive the GM's hidden tokens and drawings.
// Chat and rolls (local_service_chat.cpp): "CHAT_SEND" and "DICE_ROLL" stored, acked with the record and
// pushed as "CHAT_MESSAGE" and "DICE_ROLLED" to whoever may see them, the dice rolled here; the chat pages
// and the roll history over REST, filtered per reader the same way; and a join notice on a member's first
// connection.
// `brindle_server` runs it as a program for `scripts/run`; tests use it in-process, through
// testing/local_service.h.
//
//   server::LocalService local;
//   ASSERT_TRUE(local.start());
//   container({platform::override(app::serverUrlProvider, local.url())});
//   local.setSceneFault(LocalService::Fault::refused);   // every scene call refused until set back to none
//   local.setCampaignListFault(LocalService::Fault::slow);  // the campaign list answered late
//   QString code = local.addSample();                     // the sample campaign; its open invite's code
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/seeded_random.h"
#include "base/timestamp.h"

#include "server/realtime_service.h"
#include "server/http_service.h"

class QTimer;

namespace server {
class Store;
}  // namespace server

namespace rules {
class TableRules;
}  // namespace rules

namespace server {

struct LocalPackContents;
struct LocalPackProblem;

// One scene's live table as the local service keeps it: wire records, in the order they came.
struct LocalTableScene {
  std::vector<base::Json> tokens, walls, lights, drawings, spawnAreas, fogRegions;
  bool fogEnabled = false;
  base::Json vision;  // a scene vision record, or null
  base::Json encounter;  // the scene's encounter record, or null
  bool encounterReordered = false;  // the GM set the order by hand: it is no longer kept by initiative
  base::Json mapView;  // what the players have seen of the map ({"assetId", "all", "rev", "tiles"}), or null
  int seenPreparing = 0;  // seen-map requests still answered "map.preparing"
};

// What an encounter command did to a scene: the event it folds into, or a refusal (code, detail).
struct LocalEncounterOutcome {
  std::string type;
  base::Json payload = base::Json::object();
  std::optional<std::pair<std::string, std::string>> refused = std::nullopt;
};

// The encounter commands ("ENCOUNTER_START", "ENCOUNTER_ADD", "ENCOUNTER_REMOVE", "ENCOUNTER_REORDER",
// "ENCOUNTER_ENTRY_UPDATE", "INITIATIVE_ROLL", "INITIATIVE_SET", "TURN_NEXT", "TURN_PREVIOUS",
// "ENCOUNTER_END"); none for any other type. A player may only join one token `mayMove` allows, set the
// initiative of such tokens and end the turn of one. The entries are kept by initiative, highest first,
// unrolled ones last, until the GM reorders them.
std::optional<LocalEncounterOutcome> localEncounterCommand(LocalTableScene& scene, const std::string& sceneId,
                                                           const std::string& type, const base::Json& payload, bool gm,
                                                           const std::function<bool(const base::Json&)>& mayMove);
// A player's copy of an encounter record: hidden entries left out.
base::Json localEncounterForPlayers(const base::Json& encounter);

// The local pack format's document and pictures; none with `problem` saying why when it can't be read.
std::optional<LocalPackContents> localPackContents(const QByteArray& file, LocalPackProblem& problem);
// Its document alone; null when it can't be read.
base::Json localPackDocument(const QByteArray& file);
// The size, grid and map (through `picture`, the campaign's copy of a Pack's picture) of a Pack's scene data
// put into a scene record; the record stays as it is without them.
void localPackSceneSettings(base::Json& record, const base::Json& sceneData,
                            const std::function<base::Json(const base::Json&)>& picture);
// A scene record as the local service stores it, with the default grid and no map.
base::Json localPackScene(const std::string& id, const QString& campaignId, const base::Json& name, std::int64_t sortOrder);
// The stat block of a monster that a Pack names without one.
base::Json localPackMonsterData();

// The vision of a token its player sees through: on, unlimited, no special senses.
inline base::Json localEyeVision() {
  return {{"enabled", true},    {"range", nullptr},     {"darkvision", 0.0}, {"blindsight", 0.0},
          {"truesight", 0.0},   {"tremorsense", 0.0},   {"devilsSight", 0.0}};
}
// The steps an export or an import job goes through.
inline constexpr std::int64_t localPackWorkSteps = 4;

// The service's version stamp of a character write: strictly later than every one before it.
base::Timestamp localCharacterStamp();

class LocalService {
 public:
  LocalService();
  ~LocalService();

  // How scene calls go wrong, for tests: refused with a problem (403 "FORBIDDEN", nothing changed),
  // slow (done at once, answered after `slowAnswer`), or unreachable (the connection dropped, nothing
  // changed).
  enum class Fault { none, refused, slow, unreachable };
  static constexpr std::chrono::milliseconds slowAnswer{300};

  // Keeps every record in the data folder from now on (local_service_storage.cpp): "brindle.db" and the
  // files of pictures, maps, photos and packs beside it, read back first. Each request that may change
  // something and each command is one transaction, on disk before its answer or ack and the events it
  // causes are sent; when a write fails the change is refused (503 "UNAVAILABLE", or a reject of that code)
  // and what is held is read back from the file. False, with the reason naming the file, when the folder's
  // file is not a database, is damaged, may not be written or is from a newer version; it is left as it was.
  // Without a data folder everything stays in memory, as tests want it.
  bool openStore(const QString& folder, QString* error);
  // No campaign, character or sign-in is held: `--sample` seeds only such a store.
  bool storeIsEmpty() const;
  // Writes what changed since the last write, for changes made other than by a request (`addSample`, tests);
  // false when the write failed and the records were read back.
  bool saveNow() {
    commitCommands();
    return commitChanges(nullptr);
  }
  // The rows the store holds for the records now, by key ("kind/id"), as the next write would leave them.
  std::map<std::string, std::string> storedRows();
  // The store's file may grow no further than this many pages, as a full disk stops it (tests), and its
  // size in pages now.
  void limitStorePages(std::int64_t pages);
  std::int64_t storePageCount() const;

  // On `port`, or a free port when it is 0.
  bool start(quint16 port = 0) { return _service.start(port); }
  QUrl url() const { return _service.url(); }
  HttpService& service() { return _service; }

  // Every open seat gets a heartbeat frame this often, as from the service, so that an idle client's
  // watchdog never closes its connection. Tests shorten it, or turn it off with none.
  static constexpr std::chrono::milliseconds heartbeatEvery{15'000};
  void setHeartbeatInterval(std::optional<std::chrono::milliseconds> interval);

  void setSceneFault(Fault fault) { _sceneFault = fault; }
  // The next list of a campaign's scenes is answered after `pause`, holding the list as it was when asked.
  void delayNextSceneList(std::chrono::milliseconds pause) { _sceneListDelay = pause; }
  // The next list of a campaign's characters is answered after `pause`, holding the list as it was when asked.
  void delayNextCharacterList(std::chrono::milliseconds pause) { _characterListDelay = pause; }
  // The next list of the user's campaigns is answered after `pause`, holding the list as it was when asked.
  void delayNextCampaignList(std::chrono::milliseconds pause) { _campaignListDelay = pause; }
  // How an edit of a block's body goes wrong (PATCH ".../book/blocks/{block}" carrying "body"): slow (stored
  // at once, answered after `slowAnswer`), refused with 422 "INVALID" and `bookBodyRefusal` as its detail,
  // unavailable (503), or unreachable (the connection dropped); nothing is stored but when slow.
  enum class BodyFault { none, slow, refused, unavailable, unreachable };
  static constexpr const char* bookBodyRefusal = "The text is longer than a block may hold.";
  void setBookBodyFault(BodyFault fault) { _bookBodyFault = fault; }
  // The next read of a campaign's book is answered after `pause`, holding the book as it was when asked.
  void delayNextBookRead(std::chrono::milliseconds pause) { _bookReadDelay = pause; }
  // How every content call goes wrong (entries, copies, moves and homebrew links), the same ways.
  void setContentFault(Fault fault) { _contentFault = fault; }
  // Every change under a campaign other than its scenes refused with 403 "FORBIDDEN" while set.
  void setCampaignWritesRefused(bool refused) { _campaignWritesRefused = refused; }
  // How the list of the caller's campaigns goes wrong (GET "api/campaigns"), the same ways.
  void setCampaignListFault(Fault fault) { _campaignListFault = fault; }
  // A move that brings homebrew into a campaign refused with 403 "FORBIDDEN" while set, as when copying it
  // there fails: nothing is copied and the character stays where it was.
  void setMoveCopiesRefused(bool refused) { _moveCopiesRefused = refused; }
  // How many characters are stored, in every home.
  std::size_t characterCount() const { return _characters.size(); }
  // The scene records of a campaign as stored, in order.
  const std::vector<base::Json>& scenes(const QString& campaignId) { return _scenes[campaignId]; }
  // How many campaigns are stored.
  std::size_t campaignCount() const { return _campaigns.size(); }
  // How many realtime connections are open, in every campaign.
  std::size_t openTableConnections() const;
  // How many of them are the user's in the campaign.
  std::size_t openTableConnectionsOf(const QString& campaignId, const QString& userId) const;

  // A campaign whose GM is the developer "Game Master", with the player "dev-player" (local user key
  // "player"), one scene with a few tokens as the players' scene and an open invitation; gives its code as
  // shown ("ABCD-EFGH").
  QString addSample();
  // A campaign of this id whose GM is the developer user of that name, as if they had made it (tests that
  // name their campaigns).
  void addCampaignOf(const QString& campaignId, const QString& gmName);
  // Puts the sample chapter into the campaign's book: two areas pinned on its first scene (hidden from the
  // players), a read-aloud and a monster. The read-aloud is revealed by the campaign's GM, with its chat card.
  void writeSampleBook(const QString& campaignId);

  // With early access required (`--early-access`), "api/me" carries each user's standing and creating a
  // campaign is refused with "EARLY_ACCESS" until it is granted.
  void setEarlyAccessRequired(bool required) { _earlyAccessRequired = required; }
  // Grants or denies the user's pending request.
  void decideAccessRequest(const QString& userId, bool granted);

  // The dice of every roll from now on come from this seed (tests); from a random one otherwise.
  void seedDice(std::uint64_t seed);
  // `count` chat messages and rolls stored as said by the campaign's members in turn, as a long-running
  // campaign's history is (every third a public roll, every seventh message whispered to its author alone);
  // none are pushed.
  void addTalkHistory(const QString& campaignId, std::size_t count);
  // The next chat message or roll is stored and pushed to the others, but its author's connection is closed
  // in place of the ack, as when the ack is lost to a dropped connection.
  void loseNextTalkAck() { _loseTalkAck = true; }
  // Aborts every open realtime connection of the user, in every campaign; their clients reconnect.
  void dropTablesOf(const QString& userId);

  // Faults for a long run of a live table (local_service_faults.cpp). The user's next table command is
  // applied and its event sent to the others, but the user's connection is closed in place of the ack.
  void loseNextTableAckOf(const QString& userId) { _loseTableAckOf = userId; }
  // What is sent to the user's open connections waits for `pause`, then goes at once: a reader that stopped
  // reading for a while.
  void stallReadingOf(const QString& userId, std::chrono::milliseconds pause);
  // The user's copy of the next event that carries a list has every list of its payload spoiled (a number
  // in its place), as a frame damaged on its way.
  void spoilNextEventOf(const QString& userId) { _spoilEventOf = userId; }
  // From now on how often each command (table, chat and rolls) is applied, by id and by user.
  void countAppliedCommands() { _countingApplied = true; }
  // The commands applied more than once, and how many of one user's were applied, since counting began.
  std::size_t commandsAppliedTwice() const;
  std::size_t commandsAppliedOf(const QString& userId) const;
  // The campaign's table as the user's next snapshot would hold it, and its sequence number.
  base::Json tableSnapshotOf(const QString& campaignId, const QString& userId);
  std::int64_t tableSeqOf(const QString& campaignId) { return tableOf(campaignId).seq; }

  // The profile (local_service_account.cpp): "api/me" with "avatarUrl", "providerName", "nameCustom",
  // "avatarCustom" and "tableColor"; PATCH "api/me" with {"displayName"} (a name of the user's own, 1 to 32
  // characters once trimmed), {"useProviderName": true} (the sign-in name back) or {"tableColor"} (one of
  // the eight names, or null); the photo's three steps (POST "api/me/avatar" {"contentType": "image/png",
  // "bytes"}, a signed PUT on this service with exactly {"Content-Type": "image/png"} and no Authorization,
  // POST "api/me/avatar/complete" {"key"}), after which the photo is served from an address of its own
  // without sign-in; DELETE "api/me/avatar" (developer users have no provider photo, so the answer names
  // none). A change reaches the members' records and, as "MEMBER_PROFILE_CHANGED", the user's campaigns.
  // "api/me/storage" (uploads by campaign, 1 GiB each, and the homebrew's), "api/me/deletion" (what an
  // account's deletion would do) and DELETE "api/me" {"confirmName"}: refused with 400 "VALIDATION_FAILED"
  // unless the name, trimmed and in any letter case, is the display name.
  static constexpr std::int64_t campaignUploadLimit = 1024LL * 1024 * 1024;
  // The signed photo PUT answered with this status while set (for one below 300 the photo is kept too).
  void setPhotoTransferStatus(std::optional<int> status) { _photoTransferStatus = status; }
  // The user's uploaded photo as stored; empty without one.
  QByteArray photoOf(const QString& userId) const;

  // Assistant grants (local_service_grants.cpp): GET "api/mcp/grants" ({"grants", "campaigns"}: the
  // caller's grants and campaigns), PUT ".../<id>/scopes" {"scopes"} and ".../<id>/campaigns"
  // {"campaignIds"} with the whole set, DELETE ".../<id>". `--sample` gives "Game Master" a grant of "Claude
  // Code".
  // A grant of the user's as if an assistant had signed in for it; its id.
  QString addGrant(const QString& userId, const QString& clientName, std::optional<QString> clientHost = std::nullopt,
                   std::vector<QString> scopes = {QStringLiteral("scenes")}, std::vector<QString> campaignIds = {});
  // Without assistant connections (`--no-mcp`) every "api/mcp/..." path answers 404.
  void setMcpOffered(bool offered) { _mcpOffered = offered; }
  // The next grant writes (PUT or DELETE) each take the next of these faults: refused with 503
  // "UNAVAILABLE" (nothing changed), slow, unreachable or none; none once they are used up.
  void scriptGrantWrites(std::deque<Fault> faults) { _grantWriteFaults = std::move(faults); }
  // The user's grants as stored, in order.
  std::vector<base::Json> grantsOf(const QString& userId) const;

  // Feedback (local_service_feedback.cpp): reports sent to "api/feedback" and the administrators' inbox
  // under "api/admin/feedback". The developer user of the local user key "admin" is an administrator.
  void setAdministrator(const QString& userId, bool admin);
  // Every report refused with this status (429, 404, ...) while set; none: taken.
  void setFeedbackRefusal(std::optional<int> status) { _feedbackRefusal = status; }
  // Every inbox call (list, get, status change, summary) answered with this status while set.
  void setInboxRefusal(std::optional<int> status) { _inboxRefusal = status; }
  // A report as if sent by `reporter` (a display name; none: from an account that is gone); its id.
  QString addFeedback(const QString& kind, const QString& message, std::optional<QString> reporter = QString("Pat"),
                      std::optional<QString> details = std::nullopt, const QString& status = QString("NEW"));
  // The stored reports, oldest first, as the inbox reads them.
  const std::vector<base::Json>& feedbackReports() const { return _feedback; }
  static constexpr int feedbackPageSize = 50;

  // Pictures (local_service_assets.cpp): how long the addresses that "/files" and the declarations hand out
  // stay good, 900 s unless set (a signed transfer past it is refused with 403); and the bytes of the
  // completed uploads of a user, by campaign id ("" for the user's homebrew).
  void setAssetAddressSeconds(std::int64_t seconds) { _assetAddressSeconds = seconds; }
  // Adventure Packs (local_service_packs.cpp): how long a check job runs, 3 s unless set (0: done at the
  // first look); the packs stored for a user, and whether a pack file's bytes are held.
  void setPackCheckTime(std::chrono::milliseconds time) { _packCheckTime = time; }
  std::size_t packCountOf(const QString& userId) const;
  // A pack file of the local format: a zip signature, then a JSON document {"formatVersion", "scenes"}.
  static QByteArray samplePackFile(int formatVersion = 1, const QStringList& scenes = {QStringLiteral("Gate")});
  static constexpr std::int64_t packLimit = 512LL * 1024 * 1024;
  // The sample Adventure Pack's file: a verified pack with scenes, monsters, handouts, tables, a book of
  // chapters and sections, nine entries not from the SRD and two changed SRD entries.
  static QByteArray sampleAdventurePackFile();
  // Puts the sample Pack (ready, checked) and a failed upload ("PACK_FORMAT") into the user's library.
  void addSamplePacks(const QString& userId);
  // A ready pack of the user from a pack file, as if uploaded and checked, marked share-blocked when asked;
  // its id.
  QString addReadyPack(const QString& userId, const QString& name, const QByteArray& file, bool shareBlocked = false);
  // Creating a campaign from a Pack ("api/packs/<id>/campaigns") is a job that runs this long, 3 s unless set,
  // and makes the campaign (its scenes, monsters, handouts, tables, book and map, all hidden from players).
  void setPackCreateTime(std::chrono::milliseconds time) { _packCreateTime = time; }
  // Exporting a campaign's scenes as a Pack ("api/campaigns/<id>/pack-export") and importing a Pack into a
  // campaign ("api/campaigns/<id>/pack-imports", local_service_pack_imports.cpp) are jobs that run this
  // long, 3 s unless set. A Pack read with "?campaign=<id>" says how it lands there: its scenes and extras,
  // the clashes with the campaign's entries, the user's homebrew and the SRD, the pictures already there
  // and one edition per earlier import. An import brings in new copies of the chosen parts, or updates an
  // earlier import (taking the Pack's copy of what the GM changed only when asked), and records an edition.
  void setPackWorkTime(std::chrono::milliseconds time) { _packWorkTime = time; }
  // The earlier imports of Packs into a campaign, oldest first.
  std::size_t packImportCountOf(const QString& campaignId) const;
  std::map<QString, std::int64_t> uploadedBytesOf(const QString& userId) const;

  // An entry of a user's homebrew, or of a campaign's own content, as if written there (tests).
  void addHomebrewEntry(const QString& userId, base::Json entry);
  void addCampaignEntry(const QString& campaignId, base::Json entry);

  // What the GM shows the players (local_service_handouts.cpp, local_service_book_reveals.cpp): a campaign's
  // handouts, roll tables (with ".../tables/{id}/roll") and uploaded table pictures over REST
  // ("api/campaigns/{campaign}/handouts", ".../tables" and ".../table/images", GMs only; a change of a handout
  // or table tells the other users "BOOK_CHANGED", one of a picture the GMs "TABLE_IMAGES_CHANGED"), and the GM-only
  // commands "HANDOUT_SHOW", "HANDOUT_HIDE", "TABLE_SHOW", "TABLE_TAKE_DOWN", "BOOK_REVEAL" and "BOOK_HIDE", each acked
  // with its event ("HANDOUT_SHOWN", ...) and kept for the snapshot's "handouts", "table" and "book". Showing
  // a handout, or putting its picture on the table, and revealing a block post their chat cards, which the
  // ack carries as "message".
  // A cover picture of the campaign as if its GM had uploaded and chosen it; the asset's id. The campaign's
  // "api/campaigns/<id>/cover" then answers {"assetId", "url"} with the picture's own signed address, and {}
  // without a cover.
  QString setCampaignCover(const QString& campaignId, const QByteArray& picture);
  // A handout as if the GM had written it; its id.
  QString addHandout(const QString& campaignId, const QString& title, const QString& body = {},
                     std::optional<QString> imageAssetId = std::nullopt);
  // A roll table of the campaign with these rows (weight and text), as a GM would have made it; its id.
  QString addRollTable(const QString& campaignId, const QString& name,
                       const std::vector<std::pair<int, QString>>& rows = {});
  // An uploaded table picture of the campaign, as if the GM had added it; its id.
  QString addTableImage(const QString& campaignId, const QString& name, const QString& assetId,
                        std::optional<base::Timestamp> lastShownAt = std::nullopt);
  // The next of those commands is not taken: its connection is closed in its place, as when the connection
  // drops before the service reads it.
  void loseNextShowCommand() { _loseShowCommand = true; }
  // The next table picture to be added is refused (503), as when the service fails after the upload.
  void refuseNextTableImage() { _refuseTableImage = true; }
  // Stores the campaign's book as the service keeps it ({"exists", "nodes", "blocks", "pins"}; a missing key
  // keeps a new book's value), as if the GM had written it; reveals take their copies from it.
  void setBook(const QString& campaignId, const base::Json& book);

 private:
  struct User {
    QString id;
    QString displayName;
  };
  struct Member {
    User user;
    QString role;  // "GM" or "PLAYER"
    base::Timestamp joinedAt;
    bool test = false;
  };
  struct Invite {
    QString id;
    QString code;
    base::Timestamp createdAt;
    std::optional<base::Timestamp> expiresAt;
    std::optional<std::int64_t> maxUses;
    std::int64_t uses = 0;
  };
  struct Campaign {
    QString id;
    QString name;
    QString ownerId;
    base::Json activeSceneId;  // a text or null
    base::Timestamp createdAt;
    base::Timestamp updatedAt;
    base::Json nextSessionAt;  // a text or null
    base::Json coverAssetId;   // a text or null
    base::Json tableRules;     // an object or null
    std::vector<Member> members;
    std::vector<Invite> invites;
  };

  // One member's open realtime connection.
  struct Seat {
    QString campaignId;
    User user;
    const RealtimeConnection* connection;
  };
  struct Ticket {
    User user;
    QString campaignId;
    base::Timestamp expires;
  };
  // What a command's event was, for the "committed" list of a later connection.
  struct Applied {
    std::int64_t seq;
    std::string cmdId;
    QString userId;
  };
  struct Table {
    std::int64_t seq = 0;
    QString epoch;
    std::map<std::string, LocalTableScene> scenes;
    std::deque<Applied> applied;  // the newest few thousand
  };
  // A campaign's chat messages and rolls as stored, oldest first, and who has joined its table.
  struct Talk {
    // Where a record stands in the feed's order (earlier first, then the smaller id): a page is read from
    // its cursor back through these, so it costs the same however long the history is.
    struct Place {
      std::int64_t micros;
      std::string id;
      std::size_t index;  // in `messages` or `rolls`
    };
    std::vector<base::Json> messages;
    std::vector<base::Json> rolls;
    std::vector<Place> messageOrder, rollOrder;
    std::set<QString> joined;
    // Stored and placed in its order (almost always last, as talk times only rise).
    void addMessage(base::Json record);
    void addRoll(base::Json record);
    // The feed's order, older first: earlier, then the smaller id.
    static bool earlier(const Place& a, const Place& b);

   private:
    static void place(std::vector<Place>& order, const base::Json& record, std::size_t index);
  };
  // What one seat receives of an envelope for its campaign (`gm`: the seat's user is a GM), or none.
  using SeatFilter = std::function<std::optional<base::Json>(const Seat&, bool gm, const base::Json& envelope)>;

  std::optional<User> caller(const RecordedRequest& request) const;
  Reply answerTicket(const RecordedRequest& request);
  void seatOpened(const RealtimeConnection& connection);
  void seatClosed(const RealtimeConnection& connection);
  void sendHeartbeats();
  void answerCommand(const RealtimeConnection& connection, const base::Json& frame);
  void relayTransient(const RealtimeConnection& connection, base::Json frame);
  // "CHAT_SEND" and "DICE_ROLL", answered; false for any other command.
  bool answerTalk(const RealtimeConnection& connection, const Seat& seat, const std::string& cmdId,
                  const std::string& type, const base::Json& payload);
  // The join notice of a member's first connection to the campaign's table.
  void talkJoined(const Seat& seat);
  // The show commands above, answered; false for any other command.
  bool answerShows(const RealtimeConnection& connection, const Seat& seat, const std::string& cmdId,
                   const std::string& type, const base::Json& payload);
  // "BOOK_REVEAL" and "BOOK_HIDE" for a GM; the refusal's code and detail otherwise.
  struct ShowOutcome {
    std::vector<std::pair<std::string, base::Json>> events;  // type and payload; the last is the command's
    base::Json reply = base::Json::object();                 // the ack's, when not empty ("message": a card posted)
    std::optional<std::pair<std::string, std::string>> refused = std::nullopt;
  };
  ShowOutcome bookRevealCommand(const Seat& seat, const std::string& type, const base::Json& payload);
  // The players' copy of a block of the campaign's book ({"id", "type", "body", "chapterTitle",
  // "sectionTitle", "areaKey", "path"}) or of a pin ({"id", "sceneId", "x", "y", "areaKey", "title"}); none
  // when the book has no such block or pin.
  std::optional<base::Json> revealedBlockCopy(const QString& campaignId, const std::string& blockId);
  std::optional<base::Json> revealedPinCopy(const QString& campaignId, const std::string& pinId);
  // The snapshot's "handouts", "table" and "book" of the campaign, put into `snapshot`.
  void addShowsTo(const QString& campaignId, base::Json& snapshot);
  Reply answerHandouts(const RecordedRequest& request, const User& user, const QString& campaignId,
                       const QStringList& rest);
  Reply answerRollTables(const RecordedRequest& request, const User& user, const QString& campaignId,
                         const QStringList& rest);
  Reply answerTableImages(const RecordedRequest& request, const User& user, const QString& campaignId,
                          const QStringList& rest);
  // "BOOK_CHANGED" to the campaign's other users' tables after `user` changed the book, a handout or a table.
  void bookChangedBy(const QString& campaignId, const User& user);
  // "TABLE_IMAGES_CHANGED" to the campaign's GMs.
  void tableImagesChanged(const QString& campaignId);
  // What the campaign's table shows comes down, "TABLE_TAKEN_DOWN" to every table, when it is that record's
  // picture (a deleted handout's or table picture's).
  void takeDownIfShown(const QString& campaignId, const base::Json& source);
  // The sample's picture of the village (a handout asset), its handouts (one with that picture, one shown),
  // roll table, two table pictures (one shown yesterday) and the picture on the table.
  void addSampleShows(const QString& campaignId);
  // A chat message with a card, stored and pushed as "CHAT_MESSAGE" to every member; the record.
  base::Json postCard(const Seat& seat, base::Json card);

  // POST "api/rolls" {"expression"}: rolled here for the caller alone, answered {"terms", "total"}.
  Reply answerPrivateRoll(const RecordedRequest& request);
  // GET "api/campaigns/{campaign}/chat" and ".../rolls", newest first, as `user` may see them.
  Reply answerTalkHistory(const RecordedRequest& request, const User& user, const QString& campaignId,
                          const QString& resource);
  base::Timestamp talkTime();
  // A chat or roll record's {"id", "campaignId", "authorId", "authorName"}.
  base::Json talkRecord(const QString& campaignId, const User& author) const;
  // A canonical expression rolled here: {"terms", "total"}.
  base::Json rollDice(const std::string& canonical);
  // A finished roll stored and pushed as "DICE_ROLLED" to whoever may see it.
  void pushRoll(const QString& campaignId, const base::Json& record);
  // Every open seat of the campaign gets `envelope` through `filter` (none: as it stands); how many did.
  std::size_t broadcast(const QString& campaignId, const base::Json& envelope, const SeatFilter& filter = {});
  void notice(const QString& campaignId, const char* type, base::Json payload = base::Json::object());
  // After a change of the campaign's members: the notice, a new "SESSION" for each seat, and the seats of
  // users who are no longer members closed.
  void membersChanged(const QString& campaignId);
  // Every seat of the campaign closed (the campaign is gone).
  void closeSeats(const QString& campaignId);
  Table& tableOf(const QString& campaignId);
  base::Json sessionFor(const Campaign& campaign, const Seat& seat) const;
  std::vector<std::string> onlineIn(const QString& campaignId) const;
  bool playersOnline(const Campaign& campaign) const;
  const Member* memberOf(const QString& campaignId, const QString& userId);

  Reply signIn(const User& user);
  Reply answerOther(const RecordedRequest& request);
  Reply answerScenes(const RecordedRequest& request, const QString& campaignId, const QStringList& rest);
  // The campaign's adventure book under "api/campaigns/{campaign}/book" (local_service_book.cpp), for its GMs.
  Reply answerBook(const RecordedRequest& request, const User& user, const QString& campaignId, const QStringList& rest);
  // The campaign's stored book, a new empty one when it has none yet.
  base::Json& storedBook(const QString& campaignId);
  Reply answerCampaigns(const RecordedRequest& request, const User& user, const QStringList& rest);
  Reply answerMembership(const RecordedRequest& request, const User& user, Campaign& campaign,
                         const QStringList& rest);
  // Characters under "api/characters", "api/campaigns/{campaign}/characters" and "api/me/...".
  Reply answerCharacters(const RecordedRequest& request, const User& user, const QString* campaignId,
                         const QStringList& rest);
  Reply answerMyCharacters(const User& user, bool roster, bool records);
  // The entries of "api/homebrew/content" and "api/campaigns/{campaign}/content" (local_service_content.cpp):
  // the reference content and what was written there, a campaign's with every linked homebrew's ("ownerId",
  // "ownerName"); get, create, update, delete, copy and move, each change a "CONTENT_CHANGED" to the
  // campaigns it reaches. A homebrew entry is changed only by its owner, a campaign's own by a GM or its
  // author ("FORBIDDEN").
  Reply answerContent(const RecordedRequest& request, const User& user, const QString* campaignId,
                      const QStringList& rest);
  Reply answerContentNow(const RecordedRequest& request, const User& user, const QString* campaignId,
                         const QStringList& rest);
  // "api/campaigns/{campaign}/homebrew[/{owner}]": the links (GET), a GM's own homebrew linked (PUT),
  // unlinked by a GM or by its owner (DELETE).
  Reply answerHomebrewLinks(const RecordedRequest& request, const User& user, const QString& campaignId,
                            const QStringList& rest);
  // Where an entry that may be written lives: a user's homebrew or a campaign's own entries.
  struct StoredContent {
    std::vector<base::Json>* home;
    std::size_t index;
    QString ownerId;  // the homebrew's owner; empty for a campaign's own entry
    base::Json& entry() const { return (*home)[index]; }
  };
  std::optional<StoredContent> storedContent(const QString* campaignId, const User& user, const std::string& id);
  bool mayChangeContent(const QString* campaignId, const User& user, const StoredContent& at);
  // "CONTENT_CHANGED" to the campaign, or for a change of the owner's homebrew (no campaign) to every
  // campaign that links it.
  void contentChanged(const QString* campaignId, const QString& ownerId);
  // The homebrew of each owner linked into a campaign, with when and by whom.
  struct HomebrewLinkRecord {
    User owner;
    base::Timestamp linkedAt;
  };
  // What moving a character to `to` (none: the roster) does (local_service_move.cpp): the campaign it
  // leaves (empty from the roster), its tokens there, the homebrew entries it brings and the campaign
  // entries copied into its owner's homebrew, and how it does not fit the target's table rules.
  struct MovePlan {
    QString from;
    int tokens = 0;
    std::vector<base::Json> brings, copies;
    std::vector<std::string> ruleProblems;
  };
  MovePlan planMove(const base::Json& character, const QString* to);
  // ".../move" below one character, previewed or done; none for any other path.
  std::optional<Reply> answerCharacterMove(const RecordedRequest& request, const User& user, base::Json& character,
                                           bool owner, const QStringList& rest, const base::Json& body);
  // The resources below one character (local_service_character_rows.cpp); none for any other path.
  std::optional<Reply> answerCharacterRows(const RecordedRequest& request, const User& user, base::Json& character,
                                           bool mayChange, const QStringList& rest, const base::Json& body);
  // A scope's summary list and the copy of one of its entries; none for any other path.
  std::optional<Reply> answerContentCopies(const RecordedRequest& request, const User& user, const QString* campaignId,
                                           const QStringList& rest);
  // The entries written into a user's homebrew or a campaign; every entry the library of either answers.
  std::vector<base::Json>& ownContent(const QString* campaignId, const QString& userId);
  std::vector<base::Json> contentOf(const QString* campaignId, const QString& userId);
  void addSampleCharacters(const User& user);
  base::Json myCharacterJson(const base::Json& character);
  // The name of the character's class of that id in its home's content; null when the entry is gone.
  base::Json classNameOf(const base::Json& character, const base::Json& classId);
  Reply answerInvites(const RecordedRequest& request, const User& user, const QStringList& rest);
  base::Json affectedCharacters(const Campaign& campaign, const rules::TableRules& next) const;
  // "api/feedback" and "api/admin/feedback/..."; none for any other path.
  std::optional<Reply> answerFeedback(const RecordedRequest& request, const User& user, const QStringList& segments);
  // "api/homebrew/assets..." and "api/campaigns/<id>/assets..."; none for any other path.
  std::optional<Reply> answerAssets(const RecordedRequest& request, const User& user, const QStringList& segments);
  // The signed file transfers "api/asset-files/<id>/<path>", which carry no sign-in; none for any other path.
  std::optional<Reply> answerAssetFile(const RecordedRequest& request, const QStringList& segments);
  // A signed address of one file of a stored asset for one method, good for `_assetAddressSeconds`.
  std::string signedAssetAddress(const QString& assetId, const QString& path, const QByteArray& method);
  // The players' seen copies "api/campaigns/<id>/scenes/<id>/map/..."; none for any other path.
  std::optional<Reply> answerSeenMap(const RecordedRequest& request, const User& user, const QStringList& segments);
  // Makes the scene's seen state for its map, or grows it with what the players see of it now, and tells the
  // table "MAP_VIEW_GREW" when it changed; a scene without a map has none.
  void seeSceneMap(const QString& campaignId, const std::string& sceneId);
  // The same for every scene that shows the asset, once its upload is complete.
  void seeMapsOf(const QString& assetId);
  // The sample scene's map: the village picture as a MAP asset of the campaign, with a seen part; its id.
  QString addSampleMap(const QString& campaignId, const std::string& sceneId);
  // The village map's files: "manifest.json" and its PNG tiles.
  static std::map<QString, QByteArray> villageMapFiles();
  // "api/me", its photo and "api/me/access-request"; none for any other path.
  std::optional<Reply> answerAccount(const RecordedRequest& request, const User& user, const QStringList& rest);
  // "api/me/storage": the user's completed uploads by campaign (each campaign of theirs, with its limit),
  // their homebrew uploads and the total.
  base::Json storageJson(const User& user) const;
  // "api/me/deletion": what deleting the account would do, from what is stored now.
  base::Json deletionPreviewJson(const User& user);
  // DELETE "api/me": the campaigns the user runs, their memberships, characters (those in campaigns they
  // play in pass to the campaign's owner), homebrew, uploads, profile and refresh tokens go.
  void deleteAccount(const User& user);
  // What each user made of their profile; a user without one shows their sign-in name and no colour.
  struct Profile {
    QString providerName;  // the name the last sign-in gave
    QString displayName;
    bool nameCustom = false;
    QString photoId;  // the uploaded photo's, empty without one
    base::Json tableColor;  // a text or null
  };
  Profile& profileOf(const User& user);
  base::Json profileJson(const User& user);
  // The photo's address, or null.
  base::Json photoAddress(const QString& userId) const;
  // The user as signed in with the provider's name `user.displayName`: their own name when they chose one.
  User signedInAs(const User& user);
  // After a change of the profile: every stored copy of the user renamed, and the notice to their campaigns.
  void profileChanged(const QString& userId);
  // The signed photo PUT "api/photo-uploads/<token>" and the photos "api/photos/<id>.png", which carry no
  // sign-in; none for any other path.
  std::optional<Reply> answerPhotoFile(const RecordedRequest& request, const QStringList& segments);
  struct PendingPhoto {
    QString userId;
    std::string key;
    qint64 bytes = 0;
    QByteArray png;  // empty until the signed PUT delivered it
  };
  std::map<QString, Profile> _profiles;          // user id → profile
  std::map<QString, PendingPhoto> _pendingPhotos;  // upload token → the declared photo
  std::map<QString, QByteArray> _photos;         // photo id → its PNG
  std::optional<int> _photoTransferStatus;
  // "api/mcp/grants..."; the caller signed in.
  Reply answerGrants(const RecordedRequest& request, const User& user, const QStringList& rest);
  std::map<QString, std::vector<base::Json>> _grants;  // user id → grants as answered, in order
  bool _mcpOffered = true;
  std::deque<Fault> _grantWriteFaults;
  base::Json earlyAccessJson(const QString& userId) const;
  bool mayCreateCampaigns(const QString& userId) const;
  base::Json campaignJson(const Campaign& campaign, const QString& userId);
  base::Json memberJson(const Campaign& campaign, const Member& member) const;
  static base::Json inviteJson(const Invite& invite);
  Campaign* findCampaign(const QString& id);
  Invite* findOpenInvite(const QString& code, Campaign** campaign);
  QString freshInviteCode();

  HttpService _service;
  std::map<QString, User> _refreshTokens;  // refresh token → its user
  std::map<QString, User> _accessTokens;   // access token → the user it was issued to
  std::vector<Campaign> _campaigns;
  bool _campaignWritesRefused = false;
  bool _moveCopiesRefused = false;
  int _testPlayers = 0;
  // Character records as the service writes them, in creation order.
  std::vector<base::Json> _characters;
  std::set<QString> _seeded;  // users who got the sample characters and homebrew monster
  std::map<QString, std::vector<base::Json>> _sampleCopies;  // owner id → the sample characters' class copies
  std::map<QString, std::vector<base::Json>> _ownContent;  // "user:<id>" or "campaign:<id>" → entries written there
  std::map<QString, std::vector<base::Json>> _scenes;  // campaign id → its scene records in order
  std::map<QString, base::Json> _books;  // campaign id → its adventure book as stored
  Fault _sceneFault = Fault::none;
  BodyFault _bookBodyFault = BodyFault::none;
  std::optional<std::chrono::milliseconds> _bookReadDelay;
  std::optional<std::chrono::milliseconds> _sceneListDelay;
  std::optional<std::chrono::milliseconds> _characterListDelay;
  std::optional<std::chrono::milliseconds> _campaignListDelay;
  Fault _contentFault = Fault::none;
  std::map<QString, std::vector<HomebrewLinkRecord>> _homebrewLinks;  // campaign id → its links in order
  Fault _campaignListFault = Fault::none;
  bool _earlyAccessRequired = false;
  std::map<QString, base::Json> _accessRequests;  // user id → the request object as answered
  int _issued = 0;
  std::map<QString, Ticket> _tickets;
  std::map<QString, Table> _tables;  // campaign id → its live table
  std::map<const RealtimeConnection*, Seat> _seats;
  std::map<QString, Talk> _talk;  // campaign id → its chat and rolls
  std::unique_ptr<base::SeededRandom> _dice;
  bool _loseTalkAck = false;
  std::int64_t _lastTalkMicros = 0;
  std::vector<base::Json> _feedback;  // oldest first
  struct StoredAsset {
    QString scope{};  // "user:<id>" or "campaign:<id>"
    std::string kind{};
    base::Json name{}, width{}, height{};
    std::map<QString, std::pair<std::string, qint64>> declared{};  // file path → content type and length
    std::map<QString, QByteArray> files{};
    QString signature{};  // the secret the asset's addresses are signed with
    bool complete = false;
    QString uploader{};  // the user who declared it
  };
  // What a campaign's players are shown: the GM's handouts (records as answered, "shown" left out), the
  // ids of those shown in the order shown, what is on the table (an object or null) and the revealed book.
  struct Shows {
    std::vector<base::Json> handouts;
    std::vector<base::Json> tables;
    std::vector<base::Json> images;  // the uploaded table pictures, as answered
    std::vector<std::string> shown;
    base::Json onTable;
    std::vector<std::string> revealed;
    std::map<std::string, base::Json> blocks, pins;  // the players' copies by id
  };
  std::map<QString, Shows> _shows;  // campaign id → what its players are shown
  bool _loseShowCommand = false;
  std::vector<std::pair<QString, StoredAsset>> _assets;  // by asset id, in creation order
  std::int64_t _assetAddressSeconds = 900;
  struct StoredPack {
    QString owner;
    base::Json record;  // as answered: "id", "name", "bytes", "state", "createdAt", then "error" or "preview"
    std::string sha256;
    QByteArray file;
    std::string signature;
  };
  std::vector<std::pair<QString, StoredPack>> _packs;  // by pack id, in creation order
  enum class PackJobKind { check, create, exportPack, importPack };
  struct StoredPackJob {
    QString owner;
    QString packId = {};
    QString ownerName = {};                    // for the campaign a creation makes
    std::optional<QString> campaignName = {};  // set for a creation job
    base::Timestamp started;
    bool ended = false;
    base::Json record;
    PackJobKind kind = PackJobKind::check;
    QString campaignId = {};  // exported from or imported into
    base::Json body = {};     // the export's or import's request
  };
  std::map<QString, StoredPackJob> _packJobs;
  std::chrono::milliseconds _packCheckTime{3000};
  std::chrono::milliseconds _packCreateTime{3000};
  std::chrono::milliseconds _packWorkTime{3000};
  // One part an import brought into a campaign, and what it looked like then.
  struct PackImportedPart {
    std::string partId;  // the Pack's id of it ("scene-1", "entry-2")
    std::string type;    // "scene", "handout", "table" or the content kind
    std::string name;
    std::string recordId;  // the campaign's record
    std::string print;     // the record as imported, to tell an edit since
  };
  struct PackImportRecord {
    std::string importId;
    QString packId;
    std::int64_t version = 1;
    base::Timestamp importedAt = {};
    std::vector<PackImportedPart> parts = {};
    std::set<std::string> assets = {};
  };
  std::map<QString, std::vector<PackImportRecord>> _packImports;  // campaign id → its earlier imports
  // The running step of a job through `steps` over `time`, or none once the time has run (the job has then
  // ended); a job whose Pack went is ended as failed with "NOT_FOUND" and answered.
  std::optional<base::Json> packJobRunning(StoredPackJob& job, const char* const* steps, std::int64_t count,
                                           std::chrono::milliseconds time, bool packGone, bool queuedFirst);
  // Whether another job of the user still runs.
  bool packJobRunningFor(const QString& userId);
  // "api/campaigns/<id>/pack-export" and ".../pack-imports".
  Reply answerPackCampaignJob(const RecordedRequest& request, const User& user, const QString& campaignId,
                              const QString& what);
  // The "into" view of a stored pack for a campaign.
  base::Json packIntoView(const QString& packId, const base::Json& record, const QByteArray& file,
                          const QString& campaignId, const QString& userId);
  base::Json finishPackExport(StoredPackJob& job);
  // The records and files of the completed assets of these ids, for a Pack (local_service_pack_pictures.cpp).
  void packPictures(const std::vector<std::string>& assetIds, base::Json& records, std::map<QString, QByteArray>& files) const;
  // A copy in the campaign of the Pack's picture of that id, made once per import (`copied`: the Pack's id →
  // the campaign's); its id, or null when the Pack does not carry it whole.
  base::Json copyPackPicture(const QString& campaignId, const base::Json& packAssetId, const LocalPackContents& contents,
                             std::map<std::string, std::string>& copied, const QString& uploader);
  base::Json finishPackImport(StoredPackJob& job);
  // The campaign's record of a part, as text that changes when the GM edits it; empty when it is gone.
  std::string packPartPrint(const QString& campaignId, const std::string& type, const std::string& recordId);
  // The sample campaign's clashes with the sample Pack and its one earlier import of it.
  void addSamplePackImport(const QString& campaignId, const QString& userId);
  // The Pack document's book ("bookData", without pins) as the campaign's, its pictures through `picture`;
  // false when the Pack carries none.
  bool bookFromPack(const QString& campaignId, const base::Json& document,
                    const std::function<base::Json(const base::Json&)>& picture);
  // Makes the campaign of a finished creation job from the pack's file; its id.
  QString campaignFromPack(const StoredPackJob& job, const QByteArray& file);
  // The sample book (chapters and sections, hidden from players) in a campaign made from a Pack.
  void writePackBook(const QString& campaignId);
  // "api/packs..." and "api/pack-jobs/<id>"; none for any other path.
  std::optional<Reply> answerPacks(const RecordedRequest& request, const User& user, const QStringList& segments);
  // The signed pack transfers "api/pack-files/<id>", which carry no sign-in; none for any other path.
  std::optional<Reply> answerPackFile(const RecordedRequest& request, const QStringList& segments);
  // The job's record now, ending it (and its pack) once its time has run.
  base::Json packJobNow(StoredPackJob& job);
  std::set<QString> _administrators{QStringLiteral("dev-admin")};
  std::map<QString, std::vector<base::Timestamp>> _feedbackSent;  // user id → when they sent reports
  std::optional<int> _feedbackRefusal;
  std::optional<int> _inboxRefusal;
  int _feedbackIssued = 0;
  // The faults above and the counts they are checked with.
  std::optional<QString> _loseTableAckOf;
  bool _refuseTableImage = false;
  std::optional<QString> _spoilEventOf;
  bool _countingApplied = false;
  std::map<std::string, int> _appliedTimes;     // command id → how often applied
  std::map<QString, std::size_t> _appliedOfUser;  // user id → commands applied
  // The ack lost in its place (the connection closed): true when the fault was set for this user.
  bool tableAckLost(const RealtimeConnection& connection, const Seat& seat);
  // The copy of an event one seat receives, spoiled when the fault is set for its user.
  std::optional<base::Json> eventCopyFor(const Seat& seat, std::optional<base::Json> copy);
  void countApplied(const std::string& cmdId, const QString& userId);
  // Storage (local_service_storage.cpp). The rows of the records, collected for a write.
  struct StoreRows;
  // A stored file's bytes as last written and its name under the data folder ("assets/<id>/<sha256>").
  struct StoredFileName {
    QByteArray bytes;
    QString name;
    bool onDisk = false;
  };
  // The name of one file of a record (group "assets", "packs" or "photos"), put on disk before the write.
  QString storedFile(StoreRows& rows, const QString& group, const QString& id, const QString& part, const QByteArray& bytes);
  QByteArray readStoredFile(const QString& group, const QString& id, const QString& part, const QString& name);
  // Every record's rows, or only those of one campaign's table, chat and shows (what commands change).
  void collectRows(StoreRows& rows, const QString* campaignId);
  void clearRecords();
  void loadRows(const std::map<std::string, std::string>& rows);
  // Writes the rows that changed (of those campaigns, or all) in one transaction; false when it failed, the
  // records then read back from the store.
  bool commitChanges(const std::set<QString>* campaigns);
  // The commands handled since the last write, stored together in one transaction once the events waiting
  // have been handled (`commitCommands`), before any of their acks and events leave.
  struct CommandBatch {
    std::set<QString> campaigns;
    std::vector<std::pair<const RealtimeConnection*, std::string>> commands;  // connection and cmdId
  };
  std::optional<CommandBatch> _batch;
  void commitCommands();
  // A request's handler whose changes are stored before it answers.
  Handler durably(Handler handler);
  void durableCommand(const RealtimeConnection& connection, const base::Json& frame);
  void durableConnect(const RealtimeConnection& connection);
  std::unique_ptr<server::Store> _store;
  QString _dataFolder;
  std::map<std::string, std::size_t> _written;  // key → hash of the body last written
  std::map<std::string, StoredFileName> _storedFiles;  // "<group>/<id>/<part>" → its file
  QStringList _storeProblems;  // what a read of the store could not take
  QString _lastStoreError;
  // After `_service`, whose WebSockets it takes.
  std::unique_ptr<RealtimeService> _realtime;
  // Last, so it stops before the seats it writes to go.
  std::unique_ptr<QTimer> _heartbeat;
};

}  // namespace server
