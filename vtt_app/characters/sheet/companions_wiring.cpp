/*
 * Gathers what the Companions tab shows from the sheet's current state and hands it to the page as
 * inputs with callbacks. An update looks up companions and known forms in the library, decides
 * from edit rights, ownership and role which callbacks to set, and ends with one setInputs. The
 * editing callbacks hold the sheet through a QPointer and fetch the character again when they run.
 * For a campaign character, a watch on the homebrew library runs the same update again.
 */
#include "vtt_app/characters/sheet/companions_wiring.h"

#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/characters/companion_editing.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/companion_actions.h"
#include "vtt_app/characters/sheet/sheet_play.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/portrait.h"

namespace app::characters {

namespace {

// Starts one action of the tab on the character shown at the time.
template <class Start>
void companionsPlay(const QPointer<CharacterSheetSpread>& sheet, Start start, const char* what) {
  // The sheet may have gone or moved on since the control was drawn, so this check must come
  // before the character is dereferenced.
  if (!SheetPlay::stillShown(sheet)) return;
  platform::detach(start(*sheet->character()), what, AppLog::shared().failureSink("characters"));
}

// A monster's picture through the campaign's assets, or the homebrew's for a user's own monster.
CompanionPortraitPicture companionPicture(const QPointer<CharacterSheetSpread>& sheet) {
  // Captured as a plain pointer, so the container must outlive the callback that the page keeps.
  platform::ProviderContainer* container = &sheet->container();
  const std::optional<QString> campaignId = sheet->home().campaignId();
  return [container, campaignId](Portrait& portrait, const rules::ContentEntry& monster) {
    const auto* data = monster.parsedAs<rules::MonsterData>();
    // A monster without parsed data or an image id leaves the portrait as it is.
    if (!data || !data->imageId()) return;
    PortraitSpec spec = portrait.spec();
    // An entry with an owner belongs to a user rather than the campaign, so its picture is looked
    // up without a campaign id.
    spec.campaignId = monster.ownerId() ? std::nullopt : campaignId;
    spec.imageAssetId = QString::fromStdString(*data->imageId());
    portrait.setSpec(std::move(spec));
    portrait.setSource(container);
  };
}

}  // namespace

void updateSheetCompanions(SheetCompanionsPage& page, const QPointer<CharacterSheetSpread>& sheet) {
  // The sheet, its character, library and computed sheet must all be present on entry. These
  // references serve this call only; the callbacks below capture the sheet pointer and copies
  // instead.
  const Character& character = *sheet->character();
  const rules::ContentLibrary& library = *sheet->library();
  const CharacterSheetConfig& config = sheet->configuration();
  const bool canEdit = sheet->canEdit();
  const std::optional<QString> userId = signedInUserId(sheet->container());
  // A viewer who is not signed in has no user id and so owns nothing.
  const bool owns = userId && *userId == character.ownerId();
  const std::optional<Campaign>& campaign = config.home.campaign();
  const bool gm = campaign && campaign->role() == CampaignRole::gm;
  const std::optional<rules::FormRules>& rules = sheet->sheet()->fields().formRules;
  // A campaign character's monsters may be its owner's own homebrew, which the campaign's library lacks.
  if (config.home.campaignId() && !page.keepsWatch()) {
    // The watch is set up once per page: this function runs on every rebuild, and keepsWatch stops
    // a second listener from being added.
    const QPointer<SheetCompanionsPage> shown = &page;
    page.keepWatch(sheet->container().listen(scopeLibraryProvider(ContentScope::homebrew()), [shown, sheet](const auto&) {
      // The callback re-enters this function, so it first confirms that the page exists, the sheet
      // is still shown and this tab is the one in view.
      if (shown && SheetPlay::stillShown(sheet) && sheet->shownTab() == SheetTab::companions) updateSheetCompanions(*shown, sheet);
    }));
  }
  // Null unless the viewer owns the character and it belongs to a campaign; the lookups then use
  // the sheet's library alone.
  const rules::ContentLibrary* ownHomebrew =
      owns && config.home.campaignId() ? viewerHomebrewLibrary(sheet->container()) : nullptr;

  SheetCompanions companions{
      .characterName = character.name(),
      .rows = companionRows(character, library, config.placedCompanions, character.hpWithheld().has_value(), ownHomebrew),
      .campaignId = config.home.campaignId(),
      .picture = companionPicture(sheet),
      .onOpen = [sheet](const CompanionRow& row) { SheetCompanionActions::open(sheet, row); },
      // Editing a monster needs the monster editor; without it nothing is offered.
      .viewerOwns = owns && bool(sheet->container().read(monsterEditorProvider)),
      .addRefusal = companionAddRefusal(character.name(), character.build().companions().size())};
  // For a viewer who cannot edit these stay unset, and a missing callback is what tells the page
  // to be read-only.
  if (canEdit) {
    companions.onAdd = [sheet] {
      companionsPlay(sheet, [sheet](const Character& now) { return SheetCompanionActions::add(sheet, now); }, "Adding a companion");
    };
    companions.onAction = [sheet](const CompanionRow& row, CompanionAction action) {
      companionsPlay(sheet, [sheet, row, action](const Character& now) { return SheetCompanionActions::act(sheet, now, row, action); },
                     "Acting on a companion");
    };
    if (config.home.campaignId()) companions.onHitPoints = [sheet](const CompanionRow& row, HpChange change, int amount) {
      companionsPlay(sheet,
                     [sheet, row, change, amount](const Character& now) {
                       return SheetCompanionActions::changeHitPoints(sheet, now, row, change, amount);
                     },
                     "Changing a companion's hit points");
    };
  }
  std::optional<SheetKnownForms> forms;
  // Forms stay none when there is nothing to show, and the page then has no Known forms section.
  if (showsKnownForms(rules, character.build().knownForms().size())) {
    forms = SheetKnownForms{
        .characterName = character.name(),
        .rows = knownFormRows(character, library, ownHomebrew),
        .viewerIsGm = gm,
        .rules = rules,
        .picture = companionPicture(sheet),
        .onOpen =
            [sheet](const KnownFormRow& row) {
              // data() is also null when there is no entry, so this check covers the dereference
              // of row.monster below.
              if (!sheet || !row.data()) return;
              platform::detach(SheetCompanionActions::showStatBlock(sheet.data(), sheet->container(), *row.monster,
                                                                    QStringLiteral("known-form-stat-block-") +
                                                                        QString::fromStdString(row.monsterId)),
                               "Showing a stat block", AppLog::shared().failureSink("characters"));
            }};
    if (canEdit) {
      // rules and gm are copied as they stand at this build, while the character is fetched at the
      // press.
      forms->onAdd = [sheet, rules, gm] {
        companionsPlay(sheet, [sheet, rules, gm](const Character& now) { return SheetCompanionActions::learnForm(sheet, now, rules, gm); },
                       "Learning a form");
      };
      forms->onRemove = [sheet](const KnownFormRow& row) {
        companionsPlay(sheet, [sheet, row](const Character& now) { return SheetCompanionActions::forgetForm(sheet, now, row); },
                       "Forgetting a form");
      };
    }
  }
  page.setInputs(std::move(companions), std::move(forms));
}

}  // namespace app::characters
