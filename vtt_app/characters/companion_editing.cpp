/*
 * Makes sure a companion's monster belongs to the character's owner before the monster editor
 * opens on it. A monster owned by someone else, or by nobody, is first copied into the homebrew;
 * then the companion is pointed at the copy, and the copy is what gets edited. The steps run
 * strictly in that order, and an exception from one of them ends the rest and becomes a toast.
 */
#include "vtt_app/characters/companion_editing.h"

#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/entry_editor/sheet_row_removal.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app::characters {

namespace {

// A character outside a campaign has the homebrew as its scope, so ownCopy() then copies within
// the homebrew.
ContentScope scopeOf(const CharacterHome& home) {
  if (const std::optional<Campaign>& campaign = home.campaign()) return ContentScope::ofCampaign(*campaign);
  return ContentScope::homebrew();
}

// The entry made the owner's own: copied within the homebrew or from the campaign into it.
QCoro::Task<rules::ContentEntry> ownCopy(platform::ProviderContainer& container, const ContentScope& scope,
                                         rules::ContentSummary entry) {
  // The scope's list stays alive while the copy runs, so the controller can patch it.
  platform::Subscription holding = container.listen(contentProvider(scope), [](const auto&) {});
  ContentController& content = container.read(contentProvider(scope).notifier());
  QCoro::Task<rules::ContentEntry> copying = scope.isHomebrew() ? content.copy(std::move(entry))
                                                                 : content.copyToHomebrew(std::move(entry));
  rules::ContentEntry copy = co_await std::move(copying);
  co_return copy;
}

}  // namespace

QCoro::Task<> editCompanion(QPointer<QWidget> context, platform::ProviderContainer& container, Character character,
                            rules::Companion companion, rules::ContentSummary entry, CharacterHome home,
                            SheetErrorWording describeError) {
  try {
    const std::string owner = character.ownerId().toStdString();
    if (!entry.ownerId() || *entry.ownerId() != owner) {
      const ContentScope scope = scopeOf(home);
      QCoro::Task<rules::ContentEntry> copying = ownCopy(container, scope, entry);
      rules::ContentEntry copy = co_await std::move(copying);
      // Reached only after the copy succeeded, so the companion is not pointed at an entry that
      // does not exist.
      CharactersController& list = container.read(charactersProvider(home.campaignId()).notifier());
      QCoro::Task<Character> repointing =
          list.repointCompanion(character.id(), QString::fromStdString(companion.id()), QString::fromStdString(copy.id()));
      co_await std::move(repointing);
      entry = copy;
    }
    // The widget may have gone while the copy was made. The copy and the new reference stay; only
    // the editor is skipped.
    if (!rowContextShown(context)) co_return;
    if (const MonsterEditorOpen open = container.read(monsterEditorProvider)) {
      QCoro::Task<> editing = open(context, container, ContentScope::homebrew(), entry);
      co_await std::move(editing);
    }
  } catch (...) {
    // With the widget gone there is nowhere to show a toast, so the failure ends silently.
    if (rowContextShown(context)) {
      BrindleToast::show(context, describeError ? describeError(std::current_exception())
                                                : QStringLiteral("Something went wrong. Try again."));
    }
  }
}

}  // namespace app::characters
