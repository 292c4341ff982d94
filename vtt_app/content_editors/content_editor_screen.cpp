/*
 * Maps content kinds to the screens that edit them and chooses the data a screen starts from.
 * ContentEditorScreen::open() looks the kind up in the table held by contentEditorsProvider, packs
 * scope, entry and data into a request and waits for the opener's result. Blank data can come from
 * two places: startingData() supplies it for some kinds, and for others it passes nothing on and
 * the opener applies its own default. createCustomSpell() takes the same path for a spell and then
 * reloads the library to return the entry from there.
 */
#include "vtt_app/content_editors/content_editor_screen.h"

#include <QPointer>
#include <exception>
#include <functional>
#include <utility>

#include "base/errors.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/background_wizard/background_json.h"
#include "vtt_app/content_editors/background_wizard/background_wizard_screen.h"
#include "vtt_app/content_editors/class_wizard/class_wizard_screen.h"
#include "vtt_app/content_editors/condition_wizard/condition_json.h"
#include "vtt_app/content_editors/condition_wizard/condition_wizard_screen.h"
#include "vtt_app/content_editors/feat_wizard_screen.h"
#include "vtt_app/content_editors/item_wizard_screen.h"
#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"
#include "vtt_app/content_editors/monster_editor/start_from_dialog.h"
#include "vtt_app/content_editors/species_wizard/species_wizard_screen.h"
#include "vtt_app/content_editors/spell_wizard_screen.h"
#include "vtt_app/content_editors/subclass_wizard/subclass_wizard_screen.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_rules/feat_edit.h"
#include "vtt_rules/item_draft.h"
#include "vtt_rules/sheet/content_library.h"

namespace app {

// Gives the blank data of a new entry, with every key of its shape present and the lists empty, so
// a screen has something to show for each field. Subclass, class, species and spell are spelled
// out here; item and monster come from their own helpers.
base::Json newContentData(rules::ContentKind kind) {
  using rules::ContentKind;
  base::Json data = base::Json::object();
  switch (kind) {
    case ContentKind::characterClass:
      data["description"] = "";
      data["hitDie"] = 8;
      data["primaryAbility"] = base::Json::object();
      data["primaryAbility"]["abilities"] = base::Json::array();
      data["primaryAbility"]["all"] = false;
      data["savingThrows"] = base::Json::array();
      data["skills"] = base::Json::object();
      data["skills"]["choose"] = 2;
      data["skills"]["from"] = base::Json::array();
      data["weapons"] = base::Json::array();
      data["armor"] = base::Json::array();
      data["tools"] = base::Json::array();
      data["startingEquipment"] = "";
      data["subclassLevel"] = 3;
      data["multiclassProficiencies"] = base::Json::array();
      data["table"] = base::Json::array();
      data["features"] = base::Json::array();
      return data;
    case ContentKind::subclass:
      data["description"] = "";
      data["features"] = base::Json::array();
      return data;
    case ContentKind::species:
      data["description"] = "";
      data["creatureType"] = "Humanoid";
      // A list even though it holds a single size, as the key can name several.
      data["sizes"] = base::Json::array({"MEDIUM"});
      data["sizeDescription"] = "";
      data["speed"] = 30;
      data["traits"] = base::Json::array();
      return data;
    case ContentKind::spell:
      data["level"] = 1;
      data["school"] = "EVOCATION";
      data["castingTime"] = "Action";
      data["range"] = "60 feet";
      data["verbal"] = true;
      data["somatic"] = true;
      data["duration"] = "Instantaneous";
      data["concentration"] = false;
      data["ritual"] = false;
      // Empty for an ordinary new spell; createCustomSpell() puts a class key in here.
      data["classes"] = base::Json::array();
      data["description"] = "";
      data["higherLevels"] = "";
      return data;
    case ContentKind::item:
      return rules::newItemData(rules::ItemCategory::weapon);
    case ContentKind::monster:
      return content_editors::newMonsterData();
    default:
      // Feat, background and condition are among the kinds that end up here: their blank data
      // comes from other functions, which standardContentEditors() names directly. Passing such a
      // kind to freshOf() would therefore throw when the editor is opened, not when the table is
      // built.
      throw base::ArgumentError("kind", std::string(rules::label(kind)) + " entries start from their own editor");
  }
}

// An existing entry always wins: its own data is edited and newData is ignored. For a new
// subclass, species, spell or condition, newData comes before the blank data. An empty result is
// not an error; it leaves the default to the opener.
std::optional<base::Json> ContentEditorScreen::startingData(rules::ContentKind kind,
                                                            const std::optional<rules::ContentEntry>& entry,
                                                            const std::optional<base::Json>& newData) {
  using rules::ContentKind;
  if (entry) return entry->data();
  switch (kind) {
    case ContentKind::characterClass:
      return newContentData(kind);
    case ContentKind::subclass:
    case ContentKind::species:
    case ContentKind::spell:
      return newData ? *newData : newContentData(kind);
    case ContentKind::condition:
      return newData ? *newData : content_editors::newConditionData();
    default:
      // The editor's own default (a weapon, a general feat, ...) when none is given.
      return newData;
  }
}

namespace {

// The editor of a wizard kind: its screen on the request's data, or on `fresh` for a new entry.
template <class Screen>
ContentEditorOpener wizardEditor(std::function<base::Json()> fresh) {
  // fresh is kept in the opener and called only when a request has no data, so each new entry gets
  // its own blank copy. Screen must offer a static open() taking context, container, scope, entry
  // and data in that order.
  return [fresh = std::move(fresh)](QWidget* context, platform::ProviderContainer& container,
                                    ContentEditorRequest request) {
    const base::Json data = request.data ? std::move(*request.data) : fresh();
    return Screen::open(context, container, std::move(request.scope), std::move(request.entry), data);
  };
}

// Puts off the call until an editor opens, so filling the table creates no data.
std::function<base::Json()> freshOf(rules::ContentKind kind) {
  return [kind] { return newContentData(kind); };
}

}  // namespace

// Builds the table of openers. Most kinds fit wizardEditor(); subclass and monster have their own
// lambdas because their screens take different arguments. A kind with no row here has no editor,
// and the detail page then hides its Edit button.
ContentEditors standardContentEditors() {
  using namespace content_editors;
  ContentEditors editors;
  editors.byKind[rules::ContentKind::spell] = wizardEditor<SpellWizardScreen>(freshOf(rules::ContentKind::spell));
  editors.byKind[rules::ContentKind::characterClass] =
      wizardEditor<ClassWizardScreen>(freshOf(rules::ContentKind::characterClass));
  editors.byKind[rules::ContentKind::subclass] = [](QWidget* context, platform::ProviderContainer& container,
                                                    ContentEditorRequest request) {
    const base::Json data = request.data ? std::move(*request.data) : newContentData(rules::ContentKind::subclass);
    // The parent's ID is the extra argument that keeps subclasses out of wizardEditor(). It is
    // converted from QString to std::string, and stays empty when the request names no parent.
    std::optional<std::string> parentId;
    if (request.parentId) parentId = request.parentId->toStdString();
    return SubclassWizardScreen::open(context, container, std::move(request.scope), std::move(request.entry), data,
                                      std::move(parentId));
  };
  editors.byKind[rules::ContentKind::item] =
      wizardEditor<ItemWizardScreen>(freshOf(rules::ContentKind::item));
  // Names the feat's own default, since newContentData() throws for this kind. Background and
  // condition below do the same.
  editors.byKind[rules::ContentKind::feat] =
      wizardEditor<FeatWizardScreen>([] { return rules::newFeatData(rules::FeatCategory::general); });
  editors.byKind[rules::ContentKind::species] = wizardEditor<SpeciesWizardScreen>(freshOf(rules::ContentKind::species));
  editors.byKind[rules::ContentKind::background] = wizardEditor<BackgroundWizardScreen>(newBackgroundData);
  editors.byKind[rules::ContentKind::condition] = wizardEditor<ConditionWizardScreen>(newConditionData);
  editors.byKind[rules::ContentKind::monster] =
      [](QWidget* context, platform::ProviderContainer& container,
         ContentEditorRequest request) -> QCoro::Task<std::optional<rules::ContentEntry>> {
    // Without data a new monster asks where to start.
    co_return co_await content_editors::MonsterEditorScreen::open(context, container, std::move(request.scope),
                                                                  std::move(request.entry), std::move(request.data));
  };
  return editors;
}

bool ContentEditorScreen::hasEditor(platform::ProviderContainer& container, rules::ContentKind kind) {
  const auto& editors = container.read(contentEditorsProvider).byKind;
  const auto found = editors.find(kind);
  // A row whose opener is empty counts as no editor, the same test that open() makes.
  return found != editors.end() && found->second;
}

QCoro::Task<std::optional<rules::ContentEntry>> ContentEditorScreen::open(QWidget* context,
                                                                          platform::ProviderContainer& container,
                                                                          ContentScope scope, rules::ContentKind kind,
                                                                          std::optional<rules::ContentEntry> entry,
                                                                          std::optional<base::Json> newData,
                                                                          std::optional<QString> parentId) {
  const auto& editors = container.read(contentEditorsProvider).byKind;
  const auto found = editors.find(kind);
  // A kind without an editor returns an empty result, just as an editor that produced no entry
  // does, so callers that must tell the two apart should ask hasEditor() first.
  if (found == editors.end() || !found->second) co_return std::nullopt;
  // Copied out of the table, so the wait below doesn't depend on the table staying unchanged while
  // the editor is open.
  const ContentEditorOpener opener = found->second;
  // Must come before the request is filled, because that moves entry away and startingData() still
  // has to read it.
  std::optional<base::Json> data = startingData(kind, entry, newData);
  ContentEditorRequest request{.scope = std::move(scope),
                               .kind = kind,
                               .entry = std::move(entry),
                               .data = std::move(data),
                               .parentId = std::move(parentId)};
  co_return co_await opener(context, container, std::move(request));
}

// Opens the spell editor with the given class already listed, then returns the stored spell as the
// reloaded library has it. With classKey "wizard" the data starts with classes ["wizard"]; without
// a key the list is empty. The result is empty only if the editor returned nothing.
QCoro::Task<std::optional<rules::ContentEntry>> createCustomSpell(QWidget* context, platform::ProviderContainer& container,
                                                                  ContentScope scope, std::optional<std::string> classKey) {
  base::Json data = newContentData(rules::ContentKind::spell);
  data["classes"] = base::Json::array();
  if (classKey) data["classes"].push_back(*classKey);
  const std::optional<QString> campaignId = scope.campaignId();
  std::optional<rules::ContentEntry> stored =
      co_await ContentEditorScreen::open(context, container, scope, rules::ContentKind::spell, std::nullopt, std::move(data));
  if (!stored) co_return std::nullopt;
  try {
    // Held while it loads, so the fresh library is not disposed under the wait.
    platform::Subscription holding;
    rules::ContentLibrary library;
    if (campaignId) {
      // Invalidating comes first, so the library awaited below is loaded again instead of being
      // the one from before the spell was stored.
      container.invalidate(campaignEntriesProvider(*campaignId));
      holding = container.listen(contentLibraryProvider(*campaignId), [](const auto&) {});
      library = co_await container.read(contentLibraryProvider(*campaignId).future());
    } else {
      container.invalidate(scopeLibraryProvider(ContentScope::homebrew()));
      holding = container.listen(scopeLibraryProvider(ContentScope::homebrew()), [](const auto&) {});
      library = co_await container.read(scopeLibraryProvider(ContentScope::homebrew()).future());
    }
    // The spell is matched by ID. If the reloaded library doesn't contain it, control falls
    // through to the last line and the caller still gets the editor's entry.
    if (const rules::ContentEntry* fresh = library.ofKindById(rules::ContentKind::spell, stored->id())) co_return *fresh;
  } catch (...) {
    // The spell is stored; only the fresh copy failed, so the caller gets what the editor returned.
    AppLog::error("Reloading the library after a new spell", std::current_exception());
  }
  co_return stored;
}

}  // namespace app
