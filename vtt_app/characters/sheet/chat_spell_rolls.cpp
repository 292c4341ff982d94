/*
 * Supplies the chat log with a way to turn a shared spell into a roll by one of the signed-in
 * user's own characters. One callback watches the campaign's character list, so the caller knows
 * when to ask again. The other reads that list once, derives the sheets and returns a roller,
 * which maps a spell entry to an action or to an empty function. The action opens the spell's roll
 * card for the character that was found.
 */
#include "vtt_app/characters/sheet/chat_spell_rolls.h"

#include <memory>
#include <vector>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/sheet_derivation.h"
#include "vtt_app/characters/sheet/spell_roll_card.h"
#include "vtt_app/diagnostics/app_log.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/spell_data.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

struct OwnSheet {
  Character character;
  rules::CharacterSheet sheet;
};

// The user's own characters of the list with their sheets, against each owner's view of the library; a
// build that cannot be derived is left out.
std::vector<OwnSheet> ownSheets(const std::vector<Character>& listed, const QString& me, const rules::ContentLibrary& library) {
  std::vector<OwnSheet> sheets;
  for (const Character& character : listed) {
    if (character.ownerId() != me) continue;
    try {
      sheets.push_back(
          {character, deriveCharacterSheet(character.build(), character.uses(), library.forOwner(character.ownerId().toStdString()))});
    } catch (const std::exception&) {
    }
  }
  return sheets;
}

}  // namespace

// The two callbacks belong together: a roller works on the characters as they were when it was
// made, so after `changed` a new one has to be requested.
ChatSpellRolls chatSpellRolls() {
  ChatSpellRolls rolls;
  rolls.watch = [](platform::ProviderContainer& ref, const QString& campaignId, std::function<void()> changed) {
    return ref.listen(charactersProvider(CampaignKey(campaignId)),
                      [changed = std::move(changed)](const platform::AsyncValue<std::vector<Character>>&) { changed(); },
                      platform::ListenOptions{.fireImmediately = false});
  };
  rolls.rollers = [](platform::ProviderContainer& ref, const QString& campaignId, const rules::ContentLibrary& library,
                     QPointer<QWidget> context) -> ChatSpellRolls::Roller {
    const auto& listed = ref.read(charactersProvider(CampaignKey(campaignId)));
    const std::optional<QString> me = signedInUserId(ref);
    // An empty roller means that the list has no value yet or nobody is signed in.
    if (!listed.value() || !me) return {};
    // Deriving sheets happens once here; copies of the roller share the result instead of
    // repeating it for each spell.
    auto sheets = std::make_shared<const std::vector<OwnSheet>>(ownSheets(*listed.value(), *me, library));
    platform::ProviderContainer* container = &ref;
    return [sheets, container, campaignId, context](const rules::ContentEntry& entry) -> std::function<void()> {
      const rules::SpellData* data = entry.parsedAs<rules::SpellData>();
      const int spellLevel = data ? data->level() : 0;
      for (const OwnSheet& own : *sheets) {
        for (const rules::SheetSpell& spell : own.sheet.fields().spells) {
          if (!spell.entry || spell.entry->id() != entry.id() || !spell.prepared) continue;
          std::optional<rules::SheetSpellRoll> roll = spell.roll(own.sheet.fields().level, spellLevel);
          // The break leaves only the inner loop, so the next character is still tried.
          if (!roll) break;  // only the character's first such spell counts
          // The character, sheet and spell are copied into the action, which may be kept longer
          // than the roller. The container is held as a bare pointer and must outlive both.
          return [context, container, campaignId, own, spell, roll = *roll] {
            if (!context) return;
            platform::detach(showSpellRoll(context, *container, campaignId, own.character, roll, own.sheet, spell),
                             "Rolling a shared spell", AppLog::shared().failureSink("chat"));
          };
        }
      }
      return {};
    };
  };
  return rolls;
}

}  // namespace app::characters
