/*
 * Carries out what a user does to companions and known forms on a character sheet: adding,
 * opening, editing, summoning, removing, changing hit points, learning, forgetting and reverting.
 * Most actions gather their input first, perhaps through a picker, then pack one controller call
 * into a `CompanionWrite` and pass it to `sheetWrite`, which reports success as a bool. Only after
 * a success do they flash a row or show a toast. The sheet can disappear while a task is
 * suspended, so it is checked again after each wait before it is used for feedback.
 */
#include "vtt_app/characters/sheet/companion_actions.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "base/uuid.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/companion_editing.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_play.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/palette.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/monster_data.h"
#include "vtt_rules/sheet/hit_points.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString companionActionText(const std::string& text) { return QString::fromStdString(text); }

using CompanionWrite = std::function<QCoro::Task<Character>(CharactersController&)>;

// Runs one write inside `guarded` on the controller of the sheet's home; true when it succeeded.
QCoro::Task<bool> guardedCompanionWrite(QPointer<QWidget> context, platform::ProviderContainer* container,
                                        std::optional<QString> campaignId, CompanionWrite write) {
  // The action returns nothing, so its outcome travels through this shared flag. It is set only
  // after the awaited write has finished; a write that throws leaves it false.
  auto succeeded = std::make_shared<bool>(false);
  std::function<QCoro::Task<>()> action = [container, campaignId, write, succeeded]() -> QCoro::Task<> {
    // The controller is looked up inside the action, so a failure of the lookup falls under
    // `guarded` as well.
    CharactersController& controller = container->read(charactersProvider(campaignId).notifier());
    QCoro::Task<Character> writing = write(controller);
    co_await std::move(writing);
    *succeeded = true;
  };
  co_await guarded(context.data(), std::move(action));
  co_return *succeeded;
}

// Without a sheet nothing is written and the answer is false. The campaign comes from the sheet's
// home, so the write goes through the controller of that same character list.
QCoro::Task<bool> sheetWrite(SheetCompanionActions::Sheet sheet, CompanionWrite write) {
  if (!sheet) co_return false;
  QCoro::Task<bool> writing =
      guardedCompanionWrite(QPointer<QWidget>(sheet.data()), &sheet->container(), sheet->home().campaignId(), std::move(write));
  co_return co_await std::move(writing);
}

// Shows the Companions tab, then names the row to flash.
void flashCompanionRow(const SheetCompanionActions::Sheet& sheet, QString rowId) {
  const std::vector<SheetTab>& tabs = sheet->tabs();
  const auto tab = std::find(tabs.begin(), tabs.end(), SheetTab::companions);
  if (tab != tabs.end()) {
    // A folded sheet that is not compact has one more tab in front, which shifts the index by one:
    // companions at position 3 of `tabs()` is then chosen as 4.
    const bool checksFirst = sheet->configuration().folded() && !sheet->configuration().compact;
    sheet->chooseTab(static_cast<int>(tab - tabs.begin()) + (checksFirst ? 1 : 0));
  }
  sheet->flash(std::move(rowId));
}

}  // namespace

// Merges the monsters in use from the library with the viewer's own homebrew, one entry per id,
// sorted by name. `ownHomebrew` may be null; the library's entries are then the whole offer. The
// result holds copies, so it does not depend on either library afterwards.
std::vector<rules::ContentEntry> offeredMonsters(const rules::ContentLibrary& library, const rules::ContentLibrary* ownHomebrew,
                                                 bool beastsOnly) {
  std::vector<rules::ContentEntry> offered;
  std::map<std::string, std::size_t> byId;
  const auto offer = [&](const rules::ContentEntry& entry) {
    if (beastsOnly) {
      const auto* data = entry.parsedAs<rules::MonsterData>();
      // An entry that does not parse as monster data cannot be tested for being a beast, so it
      // drops out here; without `beastsOnly` it stays in the offer.
      if (!data || !rules::isBeast(*data)) return;
    }
    if (const auto same = byId.find(entry.id()); same != byId.end()) {
      // A later entry with a known id takes over the earlier one's place. As homebrew is offered
      // second, the viewer's own version wins over the library's.
      offered[same->second] = entry;
      return;
    }
    // The size before the push is the index the entry is about to get: the first entry is recorded
    // as 0, the second as 1.
    byId.emplace(entry.id(), offered.size());
    offered.push_back(entry);
  };
  for (const rules::ContentEntry* entry : library.inUse(rules::ContentKind::monster)) offer(*entry);
  if (ownHomebrew) {
    for (const rules::ContentEntry* entry : ownHomebrew->inUse(rules::ContentKind::monster)) offer(*entry);
  }
  // Sorting comes last because it invalidates the indexes in `byId`. Entries of equal name keep
  // the order in which they were offered, and the comparison is case-sensitive, so "Zombie" comes
  // before "ape".
  std::stable_sort(offered.begin(), offered.end(),
                   [](const rules::ContentEntry& a, const rules::ContentEntry& b) { return a.name() < b.name(); });
  return offered;
}

// Null as long as the homebrew has no value. The pointer refers to the provider's own value, so
// use it at once and don't keep it across a `co_await`; the callers here copy what they need
// before they suspend.
const rules::ContentLibrary* viewerHomebrewLibrary(platform::ProviderContainer& container) {
  const platform::AsyncValue<rules::ContentLibrary>& homebrew = container.read(scopeLibraryProvider(ContentScope::homebrew()));
  return homebrew.value() ? &*homebrew.value() : nullptr;
}

// Builds the function that gives the picker a reason against an entry, or nullopt if there is
// none. It captures copies of the known forms and the rules, so it can outlive the character
// passed in.
CompanionReason formReason(const Character& character, const std::optional<rules::FormRules>& rules) {
  const std::vector<std::string> known = character.build().knownForms();
  return [known, rules](const rules::ContentEntry& entry) -> std::optional<QString> {
    // Checked before the rules, so a form that is already known says so even when it would also
    // break a rule.
    if (std::find(known.begin(), known.end(), entry.id()) != known.end()) return QStringLiteral("Known");
    if (const auto* data = entry.parsedAs<rules::MonsterData>()) {
      if (const std::optional<rules::FormProblem> problem = rules::formProblem(rules, *data))
        return companionActionText(rules::formProblemText(*problem, rules));
    }
    return std::nullopt;
  };
}

QCoro::Task<> SheetCompanionActions::add(Sheet sheet, Character character) {
  if (!SheetPlay::stillShown(sheet) || !sheet->library()) co_return;
  std::vector<rules::ContentEntry> offered =
      offeredMonsters(*sheet->library(), viewerHomebrewLibrary(sheet->container()), false);
  QCoro::Task<std::optional<rules::ContentEntry>> picking = showCompanionPicker(sheet.data(), std::move(offered));
  const std::optional<rules::ContentEntry> picked = co_await std::move(picking);
  // The picker may stay open for long: a cancelled choice and a sheet that has gone meanwhile both
  // end here, before anything is written.
  if (!picked || !SheetPlay::stillShown(sheet)) co_return;
  // The id is created here rather than taken from the write's result, so the same id can name the
  // row to flash afterwards.
  const rules::Companion companion(base::newUuid(), picked->id());
  const QString id = character.id();
  CompanionWrite adding = [id, companion](CharactersController& controller) {
    return controller.addCompanion(id, companion);
  };
  const bool added = co_await sheetWrite(sheet, std::move(adding));
  if (added && SheetPlay::stillShown(sheet)) flashCompanionRow(sheet, companionActionText(companion.id()));
}

void SheetCompanionActions::open(Sheet sheet, CompanionRow row) {
  if (!sheet || !row.data()) return;
  // A sheet that sets its own toggle handler takes over the opening; the dialog is only the
  // fallback.
  if (const auto& toggle = sheet->configuration().onToggleCompanion) {
    toggle(companionActionText(row.companion.id()));
    return;
  }
  platform::detach(showStatBlock(sheet.data(), sheet->container(), *row.monster,
                                 QStringLiteral("companion-stat-block-") + companionActionText(row.companion.id())),
                   "Showing a stat block", {});
}

// Dispatches a row's action. Name and ids are copied into locals first, since the write lambdas
// and the toasts run after suspension points. Edit and summon do nothing for a row without a
// monster, while remove still works, so such a row can be cleared away.
QCoro::Task<> SheetCompanionActions::act(Sheet sheet, Character character, CompanionRow row, CompanionAction action) {
  if (!sheet) co_return;
  const QString name = row.name(QStringLiteral("the companion"));
  const QString id = character.id();
  const QString companionId = companionActionText(row.companion.id());
  switch (action) {
    case CompanionAction::open:
      open(sheet, row);
      co_return;
    case CompanionAction::edit: {
      if (!row.monster) co_return;
      QCoro::Task<> editing = editCompanion(QPointer<QWidget>(sheet.data()), sheet->container(), character, row.companion,
                                            *row.monster, sheet->home(), sheet->configuration().describeError);
      co_await std::move(editing);
      co_return;
    }
    case CompanionAction::summon: {
      if (!row.monster) co_return;
      CompanionWrite summoning = [id, companionId](CharactersController& controller) {
        return controller.summonCompanion(id, companionId);
      };
      const bool summoned = co_await sheetWrite(sheet, std::move(summoning));
      if (summoned && SheetPlay::stillShown(sheet))
        BrindleToast::show(sheet.data(), QStringLiteral("%1 is back to %2 hit points").arg(name).arg(row.maxHp().value_or(0)));
      co_return;
    }
    case CompanionAction::remove: {
      // The position is taken before the removal, for Undo to put the companion back where it was.
      // With three companions, removing the second gives index 1; one that is not found gives 3,
      // the position after the last.
      const std::vector<rules::Companion>& companions = character.build().companions();
      const auto found = std::find(companions.begin(), companions.end(), row.companion);
      const int index = found == companions.end() ? static_cast<int>(companions.size())
                                                  : static_cast<int>(found - companions.begin());
      CompanionWrite removing = [id, companionId](CharactersController& controller) {
        return controller.removeCompanion(id, companionId);
      };
      const bool removed = co_await sheetWrite(sheet, std::move(removing));
      if (!removed || !SheetPlay::stillShown(sheet)) co_return;
      // Undo needs the whole companion, not just its id, because it adds it again after the stored
      // one has been removed.
      const rules::Companion companion = row.companion;
      // The undo is a write like any other: a failure is shown, not swallowed.
      BrindleToast::show(sheet.data(), QStringLiteral("Removed ") + name,
                         BrindleToastAction{QStringLiteral("Undo"),
                                            [sheet, id, companion, index] {
                                              // Undo can be pressed after the sheet has gone;
                                              // there is then nothing to write through.
                                              if (!sheet) return;
                                              platform::detach(
                                                  [](Sheet sheet, QString id, rules::Companion companion, int index) -> QCoro::Task<> {
                                                    CompanionWrite restoring = [id, companion, index](CharactersController& controller) {
                                                      return controller.addCompanion(id, companion, index);
                                                    };
                                                    co_await sheetWrite(sheet, std::move(restoring));
                                                  }(sheet, id, companion, index),
                                                  "Restoring a companion", {});
                                            }},
                         -1, QStringLiteral("companion-removed"));
      co_return;
    }
  }
}

// Computes the new hit points from the row's present values and stores the result, not the change.
// The calculation therefore rests on the row as it was when the action began.
QCoro::Task<> SheetCompanionActions::changeHitPoints(Sheet sheet, Character character, CompanionRow row, HpChange change,
                                                     int amount) {
  const std::optional<int> max = row.maxHp();
  const std::optional<int> hp = row.hp();
  // A row whose maximum or current hit points are unknown gives nothing to calculate with, so no
  // write happens.
  if (!max || !hp) co_return;
  const rules::HitPoints changed = changedHitPoints(rules::HitPoints(*max, *hp, row.uses ? row.uses->tempHp : 0), change, amount);
  // Full hit points are stored as nullopt, not as a number. With a maximum of 20, a result of 12
  // is stored as 12 and a result of 20 as nullopt. Temporary hit points are passed on in either
  // case.
  const std::optional<int> stored = changed.current() < changed.max() ? std::optional<int>(changed.current()) : std::nullopt;
  const int temp = changed.temp();
  const QString id = character.id();
  const QString companionId = companionActionText(row.companion.id());
  CompanionWrite storing = [id, companionId, stored, temp](CharactersController& controller) {
    return controller.setCompanionHitPoints(id, companionId, stored, temp);
  };
  co_await sheetWrite(sheet, std::move(storing));
}

// Works like `add`, but offers only beasts and gives the picker a reason for each entry that is
// known or breaks the form rules. Those reasons refuse a choice for players, not for a GM.
QCoro::Task<> SheetCompanionActions::learnForm(Sheet sheet, Character character, std::optional<rules::FormRules> rules,
                                               bool viewerIsGm) {
  if (!SheetPlay::stillShown(sheet) || !sheet->library()) co_return;
  std::vector<rules::ContentEntry> offered =
      offeredMonsters(*sheet->library(), viewerHomebrewLibrary(sheet->container()), true);
  CompanionPickerOptions options{.title = QStringLiteral("Learn a form"),
                                 .reason = formReason(character, rules),
                                 .reasonsRefuse = !viewerIsGm};
  QCoro::Task<std::optional<rules::ContentEntry>> picking =
      showCompanionPicker(sheet.data(), std::move(offered), std::move(options));
  const std::optional<rules::ContentEntry> picked = co_await std::move(picking);
  if (!picked || !SheetPlay::stillShown(sheet)) co_return;
  const std::vector<std::string>& known = character.build().knownForms();
  // Compares the choice with the forms the character had when the action began; one that is
  // already among them ends here without a write.
  if (std::find(known.begin(), known.end(), picked->id()) != known.end()) co_return;
  const QString id = character.id();
  const QString monsterId = companionActionText(picked->id());
  CompanionWrite learning = [id, monsterId](CharactersController& controller) {
    return controller.learnForm(id, monsterId);
  };
  const bool learnt = co_await sheetWrite(sheet, std::move(learning));
  // Rows of known forms are named by the monster id behind a "form:" prefix, unlike companion
  // rows, which use the companion's own id.
  if (learnt && SheetPlay::stillShown(sheet)) flashCompanionRow(sheet, QStringLiteral("form:") + monsterId);
}

QCoro::Task<> SheetCompanionActions::forgetForm(Sheet sheet, Character character, KnownFormRow row) {
  if (!sheet) co_return;
  const std::vector<std::string>& known = character.build().knownForms();
  const auto found = std::find(known.begin(), known.end(), row.monsterId);
  // As with companions, the position is read before the write so that Undo can restore the order;
  // a form that is not found gets the position after the last.
  const int index = found == known.end() ? static_cast<int>(known.size()) : static_cast<int>(found - known.begin());
  const QString name = row.name(QStringLiteral("the form"));
  const QString id = character.id();
  const QString monsterId = companionActionText(row.monsterId);
  CompanionWrite forgetting = [id, monsterId](CharactersController& controller) {
    return controller.forgetForm(id, monsterId);
  };
  const bool forgotten = co_await sheetWrite(sheet, std::move(forgetting));
  if (!forgotten || !SheetPlay::stillShown(sheet)) co_return;
  BrindleToast::show(sheet.data(), QStringLiteral("Removed ") + name,
                     BrindleToastAction{QStringLiteral("Undo"),
                                        [sheet, id, monsterId, index] {
                                          if (!sheet) return;
                                          platform::detach(
                                              [](Sheet sheet, QString id, QString monsterId, int index) -> QCoro::Task<> {
                                                CompanionWrite relearning = [id, monsterId, index](CharactersController& controller) {
                                                  return controller.learnForm(id, monsterId, index);
                                                };
                                                co_await sheetWrite(sheet, std::move(relearning));
                                              }(sheet, id, monsterId, index),
                                              "Restoring a form", {});
                                        }},
                     -1, QStringLiteral("form-removed"));
}

// Has no feedback of its own on success, so the result of the write is dropped and the sheet needs
// no second check.
QCoro::Task<> SheetCompanionActions::revert(Sheet sheet, Character character) {
  const QString id = character.id();
  CompanionWrite reverting = [id](CharactersController& controller) { return controller.revert(id); };
  co_await sheetWrite(sheet, std::move(reverting));
}

// Shows a monster in a dialog and finishes when that dialog closes. `key` is the object name of
// the dialog and the prefix for the names of its parts, so it should differ between rows. An entry
// that does not parse as monster data shows nothing.
QCoro::Task<> SheetCompanionActions::showStatBlock(QWidget* context, platform::ProviderContainer& container,
                                                   rules::ContentEntry monster, QString key) {
  if (!monster.parsedAs<rules::MonsterData>()) co_return;
  auto* scroll = new QScrollArea;
  scroll->setObjectName(key + QStringLiteral("-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the fixed width of the scroll area, so long text wraps and only vertical
  // scrolling remains.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedWidth(440);
  QWidget* view = nullptr;
  // Either the provider holds no view function or the function returns null; both lead to the
  // one-paragraph summary below.
  if (const CompanionStatBlockView make = container.read(companionStatBlockProvider)) view = make(monster);
  if (!view) {
    auto* line = new QLabel(CompanionPicker::summary(monster));
    line->setObjectName(key + QStringLiteral("-summary"));
    // A QLabel otherwise guesses the format, and monster text that looks like markup would be
    // rendered instead of shown as written.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(palette::secondary.name(QColor::HexArgb)));
    view = line;
  }
  // The scroll area takes ownership of the view, whichever branch made it.
  scroll->setWidget(view);
  auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
  close->setObjectName(key + QStringLiteral("-close"));
  // The button passes itself as the widget from which the dialog is closed; the empty QVariant
  // means that no result is handed over.
  close->setOnPressed([close] { closeBrindleDialog(close, QVariant()); });
  auto* dialog = new BrindleDialog(companionActionText(monster.name()), scroll, {close});
  dialog->setObjectName(key);
  QCoro::Task<std::optional<int>> showing = showBrindleDialog<int>(context, std::unique_ptr<QWidget>(dialog));
  co_await std::move(showing);
}

}  // namespace app::characters
