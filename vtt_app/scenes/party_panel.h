#pragma once
// The "Party" tab: the campaign's characters the user may put on the table, each followed by its
// companions, and for a player the monster tokens the GM gave them. A row is placed by dragging it onto the
// table or by its button (the middle of the view, or the first spawn area); a given creature can be found
// on the map or its stat block docked.
//
//   auto* party = new PartyPanel({.game = game, .link = link, .placement = [&]() -> TokenPlacement& { ... },
//                                 .campaignId = id, .userId = me, .container = &container});
//
// The scene store changes with every token move: the panel works out what its rows show (who is on the
// table, the given tokens) and builds its rows again only when that changed. Where a player may place is
// the table's (`TokenPlacement`), and the service refuses anything else.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"

namespace app {

class CampaignTokenLink;
class TabletopGame;
class TokenPlacement;

struct PartyPanelHost {
  TabletopGame& game;
  CampaignTokenLink& link;
  // The table's placement, made on first use.
  std::function<TokenPlacement&()> placement;
  QString campaignId;
  // The signed-in user; none while unknown (a player then lists nothing).
  std::optional<std::string> userId = std::nullopt;
  bool gm = false;
  // Where the portraits read their pictures; none: no pictures.
  platform::ProviderContainer* container = nullptr;
  // Selects the token alone and brings it into view.
  std::function<void(const tabletop::TokenModel&)> showToken = {};
  // Opens or closes the given creature's docked stat block.
  std::function<void(const tabletop::TokenModel&)> toggleGiven = {};
};

// What the rows show; the panel builds them again only when it changes.
struct PartyFacts {
  struct Companion {
    std::string id;
    std::string monsterId;
    // None: the creature left the campaign's content.
    std::optional<std::string> name;
    std::optional<std::string> image;
    bool onTable = false;
    friend bool operator==(const Companion&, const Companion&) = default;
  };
  struct Member {
    std::string id;
    std::string name;
    bool onTable = false;
    std::vector<Companion> companions;
    friend bool operator==(const Member&, const Member&) = default;
  };
  struct Given {
    // The token is looked up again when pressed: its moves change nothing the row shows.
    std::string tokenId;
    std::string name;
    std::optional<std::string> image;
    friend bool operator==(const Given&, const Given&) = default;
  };
  bool scene = false;
  bool spawnAreas = false;
  std::vector<Member> characters;
  std::vector<Given> given;
  friend bool operator==(const PartyFacts&, const PartyFacts&) = default;
};

class PartyPanel final : public QWidget {
 public:
  explicit PartyPanel(PartyPanelHost host, QWidget* parent = nullptr);

  static PartyFacts factsOf(const PartyPanelHost& host);
  // The hint under the heading.
  static QString hintOf(const PartyFacts& facts, bool gm);
  // How often the rows were built, for the tests and benchmarks that check they are not built per move.
  int builds() const { return _builds; }

 private:
  void refresh();
  void build();
  QWidget* characterRow(const PartyFacts::Member& member, QWidget* parent);
  QWidget* companionRow(const PartyFacts::Member& member, const PartyFacts::Companion& companion, QWidget* parent);
  QWidget* givenRow(const PartyFacts::Given& given, QWidget* parent);
  // A creature's 20 px portrait: its picture, else the creature glyph.
  QWidget* creaturePortrait(const std::optional<std::string>& image, QWidget* row) const;

  PartyPanelHost _host;
  std::optional<PartyFacts> _facts;
  QWidget* _content = nullptr;
  int _builds = 0;
  std::vector<platform::Subscription> _following;
};

}  // namespace app
