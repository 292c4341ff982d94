/*
 * Connects providers that features read to the screens, editors and dialogs that do the work, so a
 * feature can open a page through its provider alone. Each function builds one override for the
 * provider container; the lambdas inside run later, when a feature calls what it read. Where the
 * caller may wait, the lambda returns a task; where it may not, the task is detached with a label
 * for its failures. No lambda here captures anything: the widget and the container come in with
 * the call.
 */
#include "vtt_app/root/app_overrides.h"

#include "platform/state/detached_task.h"
#include "vtt_app/assets/portrait_pictures.h"
#include "vtt_app/characters/companion_editing.h"
#include "vtt_app/characters/sheet/chat_spell_rolls.h"
#include "vtt_app/characters/sheet/companion_actions.h"
#include "vtt_app/characters/sheet/sheet_seams.h"
#include "vtt_app/characters/wizard/campaign_settings_hook.h"
#include "vtt_app/chat/chat_log_view.h"
#include "vtt_app/characters/wizard/content_editor_hooks.h"
#include "vtt_app/combat/stat_block.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/entry_editor/entry_editor.h"
#include "vtt_app/content_editors/feature_editor/feature_editor.h"
#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"
#include "vtt_app/hall/campaign_screen.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/hall/early_access_dialog.h"
#include "vtt_app/hall/hall_page_hooks.h"
#include "vtt_app/packs/pack_hooks.h"
#include "vtt_app/scenes/recent_entries.h"
#include "vtt_app/settings_page/profile_screen.h"
#include "vtt_app/settings_page/settings_screen.h"
#include "vtt_rules/feat_edit.h"
#include "vtt_rules/item_draft.h"

namespace app {

// `chatSpellRolls` is called as the override is made, so the provider gets its finished result and
// not a function to call later.
platform::Override chatSpellRollsOverride() { return platform::override(chatSpellRollsProvider, characters::chatSpellRolls()); }

platform::Override companionStatBlockOverride() {
  // The declared return type makes the stat block a plain `QWidget*`, which is all the companion
  // code gets to see.
  return platform::override(characters::companionStatBlockProvider,
                            characters::CompanionStatBlockView([](const rules::ContentEntry& monster) -> QWidget* {
                              return StatBlockView::readOnly(monster);
                            }));
}

platform::Override campaignSettingsPageOverride() {
  return platform::override(characters::campaignSettingsPageProvider,
                            characters::OpenCampaignSettings([](QWidget* context, platform::ProviderContainer& container,
                                                                const QString& campaignId, const QString& back) {
                              // `back` is handed on untouched along with the campaign id.
                              CampaignSettingsScreen::open(context, container, campaignId, back);
                            }));
}

platform::Override contentEditorHooksOverride() {
  return platform::override(
      characters::contentEditorHooksProvider,
      characters::ContentEditorHooks{
          .openEditor = [](QWidget* context, platform::ProviderContainer& container, ContentScope scope,
                           rules::ContentKind kind, std::optional<std::string> parentId,
                           std::optional<base::Json> newData) -> QCoro::Task<std::optional<rules::ContentEntry>> {
            // The hook speaks std::string and the screen QString. A missing parent stays missing
            // and does not become an empty id.
            std::optional<QString> parent;
            if (parentId) parent = QString::fromStdString(*parentId);
            // `scope`, `newData` and `parent` are moved, as this coroutine owns them. `context`
            // and `container` are only borrowed, so the caller must keep them alive while the task
            // runs.
            co_return co_await ContentEditorScreen::open(context, container, std::move(scope), kind, std::nullopt,
                                                         std::move(newData), std::move(parent));
          },
          .createCustomSpell = createCustomSpell,
          .newFeatFor = rules::newFeatFor,
          .newItemData = rules::newItemData,
          .hasEditor = [](platform::ProviderContainer& container, rules::ContentKind kind) {
            // Takes the container as well as the kind, so the answer may depend on the container's
            // state.
            return ContentEditorScreen::hasEditor(container, kind);
          }});
}

platform::Override sheetFeatureEditorOverride() {
  return platform::override(characters::sheetFeatureEditorProvider,
                            characters::SheetFeatureEditorOpener([](QWidget* context, platform::ProviderContainer& container,
                                                                    const characters::CharacterHome& home,
                                                                    characters::SheetFeatureEdit edit) {
                              // The opener returns nothing, so its caller cannot await the editor
                              // or catch its failure. The detached task carries on alone, and a
                              // failure goes to the shared log's sink for "characters".
                              platform::detach(content_editors::FeatureEditor::open(context, container, home, std::move(edit)),
                                               "Editing a feature", AppLog::shared().failureSink("characters"));
                            }));
}

platform::Override sheetEntryEditorOverride() {
  return platform::override(
      characters::sheetEntryEditorProvider,
      characters::SheetEntryEditorOpener([](QWidget* context, platform::ProviderContainer& container,
                                            const QString& characterId, const QString& rowId,
                                            const characters::CharacterHome& home, characters::SheetRowKind kind) {
        // Detached like the feature editor, with its own label, so the two can be told apart when
        // one fails.
        platform::detach(content_editors::EntryEditor::open(context, container, characterId, rowId, home, kind),
                         "Editing a row", AppLog::shared().failureSink("characters"));
      }));
}

// As with the spell rolls, the value is made here once and not on every read.
platform::Override portraitBytesOverride() { return platform::override(portraitBytesProvider, portraitBytesFromAssets()); }

platform::Override sheetRecentEntriesOverride() {
  return platform::override(characters::sheetRecentEntriesProvider,
                            characters::SheetRecentEntries([](platform::ProviderContainer& container, const QString& campaignId,
                                                              const QString& entryId) {
                              // The provider is keyed by campaign, so an entry used in one
                              // campaign is noted under that campaign's id only.
                              RecentEntries& recent = container.read(recentEntriesProvider(campaignId).notifier());
                              // Given `{}` where the editors above give the log's sink: the caller
                              // names no place for a failure to go, and using the entry does not
                              // wait for this.
                              platform::detach(recent.use(entryId.toStdString()), "Remembering a library entry", {});
                            }));
}

platform::Override monsterEditorOverride() {
  return platform::override(
      characters::monsterEditorProvider,
      characters::MonsterEditorOpen([](QWidget* context, platform::ProviderContainer& container, ContentScope scope,
                                       rules::ContentSummary entry) -> QCoro::Task<> {
        // Held in a local of the coroutine frame until the wait is over. The hook's own type is
        // `Task<>`, so anything the editor yields is dropped and the caller learns only that the
        // editing ended or failed.
        auto editing = content_editors::MonsterEditorScreen::edit(context, container, std::move(scope), std::move(entry));
        co_await std::move(editing);
      }));
}

platform::Override hallSettingsPageOverride() {
  return platform::override(hallSettingsPageProvider, OpenSettingsPage([](QWidget* context, platform::ProviderContainer& container) {
                              // No section is passed, so where the settings open is left to
                              // `SettingsScreen::open`. Its result goes straight back to the
                              // caller.
                              return SettingsScreen::open(context, container);
                            }));
}

platform::Override hallProfilePageOverride() {
  return platform::override(hallProfilePageProvider, OpenProfilePage([](QWidget* context, platform::ProviderContainer& container) {
                              // Has the same shape as the settings hook: the result of `open` is
                              // returned as it is.
                              return ProfileScreen::open(context, container);
                            }));
}

platform::Override packHooksOverride() {
  return platform::override(
      packHooksProvider,
      PackHooks{.openCampaign = [](QWidget* context, platform::ProviderContainer& container, const QString& campaignId,
                                   std::optional<QString> arrival) {
                  // A plain call, not a task, so the hook hands nothing back to wait for.
                  // `arrival` may be empty and is passed on in that state.
                  CampaignScreen::open(context, container, campaignId, std::move(arrival));
                },
                .requestEarlyAccess = [](QWidget* context, platform::ProviderContainer& container,
                                         EarlyAccess access) -> QCoro::Task<> {
                  // Awaited, unlike `openCampaign`, so the caller's task completes only after the
                  // dialog's does, and an exception from the dialog reaches the caller.
                  co_await showEarlyAccessDialog(context, container, std::move(access));
                }});
}

}  // namespace app
