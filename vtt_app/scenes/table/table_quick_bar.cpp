#include "vtt_app/scenes/table/table_quick_bar.h"

#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/quick_bar.h"
#include "vtt_rules/sheet/quick_actions.h"

namespace app {

namespace {

QString quickActionName(const rules::QuickAction& action) {
  return QString::fromStdString(std::visit(
      [](const auto& kind) -> std::string {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, rules::QuickAttack>) return kind.attack.name;
        if constexpr (std::is_same_v<Kind, rules::QuickCantrip> || std::is_same_v<Kind, rules::QuickSpell>)
          return kind.spell.name;
        if constexpr (std::is_same_v<Kind, rules::QuickResource>) return kind.resource.name;
        if constexpr (std::is_same_v<Kind, rules::QuickMonsterAction>) return kind.entry.name();
      },
      action.variant()));
}

std::vector<QuickItemGroup> quickItemGroups(const rules::QuickActions& actions) {
  std::vector<QuickItemGroup> groups;
  for (const rules::QuickGroup& group : actions.groups) {
    std::vector<QuickItemSection> sections;
    for (const rules::QuickSection& section : group.sections) {
      QuickItemSection shown;
      if (section.title) shown.title = QString::fromStdString(*section.title);
      for (const rules::QuickAction& action : section.actions) {
        shown.items.push_back(
            {.id = QString::fromStdString(action.id()), .label = quickActionName(action), .usable = action.usable()});
      }
      sections.push_back(std::move(shown));
    }
    groups.emplace_back(QString::fromStdString(group.title), std::move(sections));
  }
  return groups;
}

QWidget* quickBarOf(std::vector<QuickItemGroup> groups, bool standalone, const std::string& creatureId) {
  auto* bar = new QuickBar(std::move(groups), {}, standalone, nullptr);
  if (bar->isEmpty()) {
    delete bar;
    return nullptr;
  }
  bar->setObjectName(QStringLiteral("quick-bar-") + QString::fromStdString(creatureId));
  return bar;
}

QWidget* characterQuickBar(CampaignTokenLink& link, const std::string& id, bool standalone) {
  const Character* character = link.character(id);
  const std::optional<rules::CharacterSheet> sheet = link.sheetOf(id);
  if (character == nullptr || !sheet) return nullptr;
  return quickBarOf(quickItemGroups(rules::QuickActions::of(*sheet, *character->uses)), standalone, id);
}

}  // namespace

TokenHudQuickBar tableQuickBars(CampaignTokenLink& link, TabletopGame& game) {
  return [&link, &game](QWidget*, const std::optional<tabletop::TokenModel>& token, bool standalone) -> QWidget* {
    if (token) {
      if (token->characterId() && link.plays(*token->characterId()))
        return characterQuickBar(link, *token->characterId(), standalone);
      if (!link.runsStatBlock(*token)) return nullptr;
      const rules::MonsterData* monster = link.monster(*token->monsterId());
      if (monster == nullptr) return nullptr;
      return quickBarOf(quickItemGroups(rules::QuickActions::ofStatBlock(*monster)), standalone, token->id());
    }
    const auto& scene = game.scene().value();
    if (link.isGm() || !scene) return nullptr;
    std::optional<std::string> only;
    for (const tabletop::TokenModel& each : scene->tokens()) {
      const std::optional<std::string>& id = each.characterId();
      if (!id || !link.owns(*id) || id == only) continue;
      if (only) return nullptr;  // several: the player picks a token
      only = id;
    }
    return only ? characterQuickBar(link, *only, standalone) : nullptr;
  };
}

}  // namespace app
