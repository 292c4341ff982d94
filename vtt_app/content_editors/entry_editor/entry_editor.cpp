/*
 * Lets one row of a character be edited as a draft and written back through the characters
 * controller. rebuild() is the hub: a change in the watched data, an edit, a page turn or a step
 * of saving leads back to it, and it reads the character and library again, merges them into the
 * draft and hands the wizard frame fresh options. The draft has two halves, the row's fields
 * (_edited against _base) and the entry's rules (EntryRules against _rulesSnapshot), and each half
 * counts as changed only by comparison with its baseline. save() checks the rules and starts
 * run(), which stores the fields first and the rules second, moving each baseline forward as its
 * half is stored. Since run() can outlast the widget, it works on local copies and tests a
 * QPointer after each wait.
 */
#include "vtt_app/content_editors/entry_editor/entry_editor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <variant>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/entry_editor/entry_diff.h"
#include "vtt_app/characters/entry_editor/on_character_step.h"
#include "vtt_app/characters/entry_editor/sheet_row_removal.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/characters/show_with_library.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content_editors/feat_controller.h"
#include "vtt_app/content_editors/item_controller.h"
#include "vtt_app/content_editors/sheet_row_editing.h"
#include "vtt_app/content_editors/spell_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#pragma pop_macro("slots")

namespace app::content_editors {

using characters::Character;
using characters::CharactersController;
using characters::EditedRow;
using characters::RowFields;
using characters::SheetRowKind;
using characters::WizardFrame;
using characters::WizardFrameOptions;
using characters::WizardRailStep;

namespace {

QString wordedError(const std::exception_ptr& error) { return describeError(error); }

QString rowText(const std::string& text) { return QString::fromStdString(text); }

// The controller is looked up by the home's campaign id, so the row is written to the same list of
// characters that the editor was opened on.
CharactersController& rowController(platform::ProviderContainer& container, const characters::CharacterHome& home) {
  return container.read(characters::charactersProvider(home.campaignId()).notifier());
}

// The step's name as keys spell it ("effect", "review"); steps are never stored, so they have no stored word.
template <class S>
QString stepName(S step) {
  return rowText(std::string(rules::valueName(step)));
}

}  // namespace

// The one rules controller of the row's entry, whichever kind it is.
class EntryRules {
 public:
  using Any = std::variant<std::unique_ptr<SpellRulesController>, std::unique_ptr<ItemRulesController>,
                           std::unique_ptr<FeatRulesController>>;

  // Any kind other than item and spell gets the feat controller, so a new kind that needs its own
  // steps must get a case here and an alternative in Any.
  static std::unique_ptr<EntryRules> of(const rules::ContentEntry& entry) {
    const QString name = rowText(entry.name());
    switch (entry.kind()) {
      case rules::ContentKind::item:
        return std::make_unique<EntryRules>(Any(std::make_unique<ItemRulesController>(entry.data(), name)));
      case rules::ContentKind::spell:
        return std::make_unique<EntryRules>(Any(std::make_unique<SpellRulesController>(entry.data(), name)));
      default:
        return std::make_unique<EntryRules>(Any(std::make_unique<FeatRulesController>(entry.data(), name)));
    }
  }

  // The pointer inside must not be null: base() and the other calls dereference it without a
  // check. of() keeps to this by making the controller in the same expression.
  explicit EntryRules(Any controller) : _controller(std::move(controller)) {}

  RulesControllerBase& base() {
    // The lambda names its return type because std::visit needs one common type from all
    // alternatives, and the three controllers are different classes.
    return *std::visit([](auto& held) -> RulesControllerBase* { return held.get(); }, _controller);
  }
  const RulesControllerBase& base() const {
    return *std::visit([](const auto& held) -> const RulesControllerBase* { return held.get(); }, _controller);
  }
  std::string snapshot() const { return base().snapshot(); }
  base::Json saved() const { return base().saved(); }
  // Counts the steps offered now, which can change as the rules are edited. An index passed to
  // step(), title(), explainer() or page() must be below this count.
  std::size_t offeredCount() const {
    return std::visit([](const auto& held) { return held->offered().size(); }, _controller);
  }
  QStringList blocking() const {
    return std::visit([](const auto& held) { return blockingTexts(held->gaps()); }, _controller);
  }
  // Label and name of the offered step at `index`.
  std::pair<QString, QString> step(std::size_t index) const {
    // The index counts offered steps, not all steps, so the step is looked up by value in steps()
    // to find its label. If it isn't listed there, its key name serves as the label too.
    return std::visit(
        [index](const auto& held) {
          const auto offered = held->offered();
          for (const auto& step : held->steps()) {
            if (step.step == offered[index]) return std::make_pair(step.label, stepName(step.step));
          }
          return std::make_pair(stepName(offered[index]), stepName(offered[index]));
        },
        _controller);
  }
  QString title(std::size_t index) const {
    return std::visit([index](const auto& held) { return held->title(held->offered()[index]); }, _controller);
  }
  QString explainer(std::size_t index) const {
    return std::visit([index](const auto& held) { return held->explainer(held->offered()[index]); }, _controller);
  }
  QWidget* page(std::size_t index, const rules::ContentLibrary& library, std::function<void(int)> goTo) {
    return std::visit(
        [&](auto& held) -> QWidget* {
          // The list is copied into the callback, so a jump is resolved against the steps offered
          // when the page was made. Page 0 is the character's own page, hence the + 1: the second
          // offered step has index 1 and opens page 2. A step that isn't in the list is ignored.
          const auto offered = held->offered();
          return held->page(offered[index], library, [offered, goTo](auto step) {
            const auto at = std::find(offered.begin(), offered.end(), step);
            if (at != offered.end()) goTo(static_cast<int>(at - offered.begin()) + 1);
          });
        },
        _controller);
  }
  QWidget* summary(const rules::ContentLibrary& library) {
    return std::visit([&](auto& held) { return held->summary(library); }, _controller);
  }

 private:
  Any _controller;
};

QCoro::Task<> EntryEditor::open(QWidget* context, platform::ProviderContainer& container, QString characterId,
                                QString entryId, characters::CharacterHome home, SheetRowKind kind) {
  auto editor = std::make_unique<EntryEditor>(context, container, std::move(characterId), std::move(entryId),
                                              std::move(home), kind);
  // The dialog stack takes over the editor here, so only a guarded pointer to its route is kept.
  // Without a route there is nothing to wait for, and the coroutine ends at once.
  const QPointer<Route> route = pushBrindleDialog(context, std::move(editor), false, nullptr);
  if (!route) co_return;
  co_await route->result();
}

EntryEditor::EntryEditor(QWidget* opener, platform::ProviderContainer& container, QString characterId, QString entryId,
                         characters::CharacterHome home, SheetRowKind kind, QWidget* parent)
    : QWidget(parent),
      _life(this, opener),
      _container(container),
      _characterId(std::move(characterId)),
      _entryId(std::move(entryId)),
      _home(std::move(home)),
      _kind(kind) {
  // Needed for eventFilter() to see keys that go to other widgets, such as Esc while the focus
  // isn't in this dialog.
  filterAppWhileShown(this);
  setObjectName(QStringLiteral("entry-editor-dialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Until the list and the library have loaded: a progress bar and a way out, as the frame's close button is.
  _loading = new QWidget(this);
  _loading->setObjectName(QStringLiteral("entry-editor-loading-row"));
  auto* loadingRow = new QHBoxLayout(_loading);
  loadingRow->setContentsMargins(0, 0, 0, 0);
  loadingRow->setSpacing(12);
  _progress = new QProgressBar(_loading);
  _progress->setObjectName(QStringLiteral("entry-editor-loading"));
  // A range of 0 to 0 makes the bar a busy indicator, as there is no measure of how far the
  // loading has come.
  _progress->setRange(0, 0);
  _progress->setTextVisible(false);
  _progress->setFixedSize(200, 4);
  loadingRow->addWidget(_progress, 0, Qt::AlignVCenter);
  auto* closeLoading = new BrindleIconButton(icons::close, _loading);
  closeLoading->setObjectName(QStringLiteral("entry-editor-loading-close"));
  closeLoading->setTooltip(QStringLiteral("Close (Esc)"));
  closeLoading->setAccessibleName(QStringLiteral("Close"));
  const QPointer<EntryEditor> closing = this;
  closeLoading->setOnPressed([closing] {
    if (closing) closing->close();
  });
  loadingRow->addWidget(closeLoading, 0, Qt::AlignVCenter);
  column->addWidget(_loading, 0, Qt::AlignCenter);
  // The watch brings later changes; the direct call after it covers data that is already loaded,
  // in which case the frame is built within the constructor.
  _life.watch(watchCharacterAndLibrary(_container, _home, [this] { rebuild(); }));
  rebuild();
}

// Defined here because the header only forward-declares EntryRules, and the unique_ptr to it needs
// the complete type to delete it.
EntryEditor::~EntryEditor() = default;

RulesControllerBase* EntryEditor::rulesController() const { return _rules ? &_rules->base() : nullptr; }

// Page 0 is there even without rules. With three offered steps the count is 4 and the valid pages
// are 0 to 3.
int EntryEditor::pageCount() const { return 1 + (_rules ? static_cast<int>(_rules->offeredCount()) : 0); }

// False until the first successful rebuild() has filled both. A value changed and then put back
// counts as unchanged, since contents are compared rather than edits recorded.
bool EntryEditor::fieldsChanged() const { return _base && _edited && _edited->differsFrom(*_base); }
// The baseline is the snapshot taken when the controller was made, or the one that run() last
// stored.
bool EntryEditor::rulesChanged() const { return _rules && _rules->snapshot() != _rulesSnapshot; }
bool EntryEditor::changed() const { return fieldsChanged() || rulesChanged(); }

QString EntryEditor::who() const {
  const QString name = _character ? _character->name() : QString();
  return name.isEmpty() ? QStringLiteral("this character") : name;
}

QString EntryEditor::possessive() const {
  const QString name = _character ? _character->name() : QString();
  return name.isEmpty() ? QStringLiteral("their") : name + QStringLiteral("'s");
}

// Safe to call at any time and often: it returns early when the editor is closing or the data
// isn't loaded, and otherwise brings the whole frame up to date from the current state.
void EntryEditor::rebuild() {
  if (_life.closed() || _life.gone()) return;
  CharacterAndLibrary read = readCharacterAndLibrary(_container, _home, _characterId);
  if (read.gone) {
    goneWhileOpen(true);
    return;
  }
  // Still loading, or loading again: whatever is on show stays, be it the progress row or the last
  // frame with its draft.
  if (!read.character || !read.library) return;
  const std::optional<Character>& character = read.character;
  _character = character;
  // The library is narrowed to the character's owner before the row is looked up, so the row's
  // entry, the summary and the differences all come from the same view of it.
  _library = read.library->forOwner(character->ownerId().toStdString());
  const std::optional<EditedRow> row = EditedRow::find(character->build(), *_library, _kind, _entryId);
  if (!row) {
    goneWhileOpen(false);
    return;
  }
  _row = row;
  // The first read sets both baseline and draft. Later, a stored row that differs from the
  // baseline is merged: the draft is rebased from the old baseline onto the fresh one, which then
  // becomes the baseline. The order matters, as rebasing needs the old value. During a save this
  // is skipped, because the character may change through the save itself and run() sets the
  // baseline on its own.
  const RowFields fresh = RowFields::of(*row, character->build());
  if (!_base) {
    _base = fresh;
    _edited = fresh;
  } else if (fresh.differsFrom(*_base) && !_saving) {
    _edited = _edited->rebasedOn(*_base, fresh);
    _base = fresh;
  }
  // Made once and then kept, so a later reload of the library doesn't replace rules that are being
  // edited. Until an entry is found, each rebuild tries again.
  if (!_rules && !_home.isRoster() && row->entry) {
    _rules = EntryRules::of(*row->entry);
    const QPointer<EntryEditor> self = this;
    // Each change of the rules comes back here, since it can alter the offered steps, the changed
    // state and the review's differences.
    connect(&_rules->base(), &RulesControllerBase::changed, this, [self] {
      if (self) self->rebuild();
    });
    _rulesSnapshot = _rules->snapshot();
  }
  // An edit can reduce the offered steps under an open page: on page 4 with four steps, a drop to
  // two leaves three pages and moves the user to page 2. This also keeps _page - 1 a valid step
  // index below.
  _page = std::clamp(_page, 0, pageCount() - 1);

  // An entry that carries a character id is a character's own copy; one without it is shared, and
  // the rail's wording turns on that.
  const bool own = row->entry && row->entry->characterId().has_value();
  // The rail's order must match the page numbers: this first step is page 0, and the loop adds
  // offered step i as page i + 1. Only the first rules step carries the section heading.
  std::vector<WizardRailStep> steps{{.label = QStringLiteral("On ") + (who() == QStringLiteral("this character")
                                                                            ? QStringLiteral("them")
                                                                            : character->name()),
                                     .reachable = true}};
  if (_rules) {
    for (std::size_t i = 0; i < _rules->offeredCount(); ++i) {
      steps.push_back({.section = i == 0 ? std::optional<QString>(QStringLiteral("Rules")) : std::nullopt,
                       .label = _rules->step(i).first,
                       .reachable = true});
    }
  }
  // For a character named Hero and a row titled Rope, this gives "Editing Hero's own Rope" for an
  // own copy and "Editing Rope on Hero" for a shared entry.
  const QString railTitle = own ? QStringLiteral("Editing ") + possessive() + QStringLiteral(" own ") + row->title
                                : QStringLiteral("Editing ") + row->title + QStringLiteral(" on ") + who();
  std::optional<QString> railNote;
  if (_rules) {
    railNote = own ? QStringLiteral("This is ") + possessive() + QStringLiteral(" own copy")
                   : QStringLiteral("Changing these makes ") + possessive() + QStringLiteral(" own copy");
  }
  // The controller's summary follows its changes itself: made again only for another library.
  QWidget* summary = nullptr;
  if (_rules) {
    if (!_summary || !_summaryLibrary || !_summaryLibrary->isSameAs(*_library)) {
      _summary = _rules->summary(*_library);
      _summaryLibrary = _library;
    }
    summary = _summary;
  }
  if (!summary) {
    summary = styledLabel(row->entry ? entrySummary(*row->entry) : QStringLiteral("No longer in the campaign"),
                          appTheme().text.bodySmall.withColor(palette::secondary));
    summary->setObjectName(QStringLiteral("entry-editor-summary"));
  }

  QString title;
  QString description;
  if (_page == 0) {
    title = steps.front().label;
    description = characters::OnCharacterStep::explainer(*row, who());
  } else {
    title = _rules->title(static_cast<std::size_t>(_page - 1));
    description = _rules->explainer(static_cast<std::size_t>(_page - 1));
  }

  const QPointer<EntryEditor> self = this;
  // Both buttons are made together and reused, so the test on _cancel stands for _remove as well.
  // Their label and handlers are set again on each rebuild.
  if (!_cancel) {
    _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
    _cancel->setObjectName(QStringLiteral("entry-editor-cancel"));
    _remove = new BrindleButton(QString(), BrindleButtonKind::text);
    _remove->setColor(palette::error);
    _remove->setObjectName(QStringLiteral("entry-editor-remove"));
  }
  _remove->setLabel(QStringLiteral("Remove from ") + who());
  // An empty handler during a save takes the action away from the button; cancel() and remove()
  // check _saving again for calls that come another way.
  _cancel->setOnPressed(_saving ? std::function<void()>() : [self] {
    if (self) self->cancel();
  });
  _remove->setOnPressed(_saving ? std::function<void()>() : [self] {
    if (self) self->remove();
  });
  WizardFrameOptions options = rowEditorFrame(self, _page, changed(), _saving);
  options.leading = _remove.data();
  options.footActions = {_cancel.data()};
  options.railNote = railNote;
  options.railTitle = railTitle;
  options.steps = std::move(steps);
  options.summary = summary;
  options.title = title;
  options.description = description;
  // pageBody() may hand back the page already on show, so it must run after _page is clamped and
  // the draft is merged, as it pushes the draft into that page.
  options.body = pageBody(*row);
  options.primaryLabel = QStringLiteral("Save");
  _loading->hide();
  characters::showWizardFrame(_frame, layout(), this, std::move(options), nullptr, QStringLiteral("entry-editor"));
}

// Returns the current page if its key still fits, otherwise builds a new one. Setting _body to
// null forces a new page even under the same key, which is how save() and run() get a problem line
// shown or taken away.
QWidget* EntryEditor::pageBody(const EditedRow& row) {
  std::optional<rules::CharacterSheet> sheet;
  // Only the feat's fields page needs a derived sheet. It is worked out from the build with the
  // draft applied, so it reflects choices that aren't saved yet.
  if (row.kind == SheetRowKind::feat && _page == 0) sheet = rules::deriveSheet(_edited->applyTo(_character->build(), row), *_library);
  QString key = QStringLiteral("on-character");
  bool review = false;
  if (_page > 0) {
    const auto step = _rules->step(static_cast<std::size_t>(_page - 1));
    // The revision is part of the key, so a new revision of the controller gives a new page:
    // "entry-rules-3-effect" no longer matches once the revision is 4.
    key = QStringLiteral("entry-rules-") + QString::number(_rules->base().revision()) + QStringLiteral("-") + step.second;
    review = step.second == QStringLiteral("review");
  }
  // A rules page follows the controller itself; the review's differences are told afresh on each rebuild.
  if (_body && _bodyKey == key) {
    // The step widget is kept and told the merged draft, so changes made elsewhere reach it
    // without the page being replaced.
    if (_page == 0 && _step) _step->follow(*_edited, sheet);
    if (review) showDiff(row);
    return _body;
  }
  auto* holder = new QWidget;
  holder->setObjectName(key);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (_page == 0) {
    const QPointer<EntryEditor> self = this;
    // An edit makes a round trip: it is stored in _edited, and rebuild() then finds the same key
    // and passes the draft back through follow().
    _step = new characters::OnCharacterStep({.row = row, .fields = *_edited, .sheet = sheet, .onChanged = [self](RowFields f) {
                                               if (!self) return;
                                               self->_edited = std::move(f);
                                               self->rebuild();
                                             }});
    column->addWidget(_step, 1);
  } else {
    if (review) {
      _diff = new QWidget(holder);
      _diff->setObjectName(QStringLiteral("entry-editor-diff"));
      auto* lines = new QVBoxLayout(_diff);
      lines->setContentsMargins(0, 0, 0, 0);
      lines->setSpacing(4);
      lines->addWidget(styledLabel(QStringLiteral("Changed from the library's"), appTheme().text.titleSmall, _diff));
      column->addWidget(_diff);
      // The new block has no lines yet. Old text left here could equal the new differences, and
      // showDiff() would then return early and leave the block with its heading alone.
      _diffLines.clear();
      showDiff(row);
    }
    const QPointer<EntryEditor> self = this;
    // The page scrolls itself: it takes the room the block and the problem line leave.
    column->addWidget(_rules->page(static_cast<std::size_t>(_page - 1), *_library, [self](int page) {
      if (self) self->goTo(page);
    }), 1);
  }
  // Added only while a page is being built, so setting _problem isn't enough to show it: _body
  // must be dropped or the page changed as well.
  if (_problem) {
    auto* problem = new PanelProblem(*_problem, false, holder);
    problem->setObjectName(QStringLiteral("entry-editor-problem"));
    column->addWidget(problem);
  }
  _body = holder;
  _bodyKey = key;
  return holder;
}

// A shared entry is compared with itself as it stands in the library. An own copy is compared with
// the entry it was made from, found by its original key; if that is no longer there, entryDiff()
// gets no library data and the copy's own name.
std::vector<std::string> EntryEditor::differences(const EditedRow& row) {
  if (!_rules || !row.entry) return {};
  const rules::ContentEntry* shared = &*row.entry;
  if (row.entry->characterId()) shared = _library->byKey(row.entry->kind(), row.entry->originalKey());
  std::optional<base::Json> libraryData;
  if (shared) {
    // The library's data goes through a controller of its own to get the same saved form as the
    // edited side, so that mere differences of form don't show as changes. The result is kept by
    // entry id, as this runs on each rebuild of the review page.
    auto found = _normal.find(shared->id());
    if (found == _normal.end()) found = _normal.emplace(shared->id(), EntryRules::of(*shared)->saved()).first;
    libraryData = found->second;
  }
  const std::string libraryName = shared ? shared->name() : row.entry->name();
  return characters::entryDiff(_rules->saved(), _rules->base().name().toStdString(), libraryData, libraryName);
}

void EntryEditor::showDiff(const EditedRow& row) {
  if (!_diff) return;
  std::vector<std::string> lines = differences(row);
  _diff->setVisible(!lines.empty());
  // Equal lines leave the labels alone. Visibility is set before this test, so an empty list hides
  // the block even when nothing else changes.
  if (lines == _diffLines) return;
  _diffLines = std::move(lines);
  // The heading stays; the lines under it are told again.
  QLayout* column = _diff->layout();
  while (column->count() > 1) {
    // takeAt() only detaches the item, so the label and its layout item must both be deleted.
    // Index 1 is taken each time because the rest move up, and the heading stays at 0.
    QLayoutItem* item = column->takeAt(1);
    delete item->widget();
    delete item;
  }
  for (const std::string& line : _diffLines) {
    QLabel* label = styledLabel(rowText(line), appTheme().text.bodySmall.withColor(palette::secondary), _diff);
    // Lines can contain names and text from entries, which would be read as markup if they looked
    // like rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    column->addWidget(label);
  }
}

// The number isn't checked here; rebuild() clamps it. The problem belongs to the last attempt to
// save and goes away with the page turn.
void EntryEditor::goTo(int page) {
  if (_saving || page == _page) return;
  _page = page;
  _problem.reset();
  rebuild();
}

void EntryEditor::save() {
  // Also makes the submit key harmless while loading, when there is no baseline or row yet.
  if (_saving || _life.closed() || !_base || !changed() || !_row) return;
  _saving = true;
  _problem.reset();
  // Rules are checked only if they changed, so an edit to the character's fields can be saved even
  // when the entry's untouched rules have gaps. The checks run from name to gaps to a full read,
  // and only the first that fails is told.
  if (rulesChanged()) {
    const QStringList gaps = _rules->blocking();
    if (_rules->base().name().trimmed().isEmpty()) {
      _problem = QStringLiteral("It needs a name.");
    } else if (!gaps.isEmpty()) {
      _problem = QStringLiteral("Its rules can't be saved yet. ") + gaps.join(QLatin1Char(' '));
    } else if (!_rules->base().preview()) {
      // Data the kind's reader refuses would break every read of the home's entries.
      _problem = QStringLiteral("Its rules can't be saved yet. They don't read as ") +
                 (_kind == SheetRowKind::spell ? QStringLiteral("a spell.")
                                               : _kind == SheetRowKind::item ? QStringLiteral("an item.")
                                                                             : QStringLiteral("a feat."));
    }
    if (_problem) {
      // Unlocks the editor before the rebuild, so the buttons get their handlers back, and drops
      // the page so that the new one carries the problem line.
      _saving = false;
      _body = nullptr;
      rebuild();
      return;
    }
  }
  // Drops the page to clear a problem line from an earlier attempt; the rebuild then shows the
  // frame in its saving state before the work starts.
  _body = nullptr;
  rebuild();
  // The row is passed by value, so the coroutine has its own copy even if a rebuild replaces _row
  // while it waits.
  platform::detach(run(*_row), "Saving a row", AppLog::shared().failureSink("characters"));
}

QCoro::Task<> EntryEditor::run(EditedRow row) {
  // Everything needed after a wait is copied here, before the first one, because the editor may be
  // destroyed meanwhile. After each co_await, members may be reached only through a checked self.
  const QPointer<EntryEditor> self = this;
  platform::ProviderContainer& container = _container;
  const characters::CampaignKey home = _home.campaignId();
  CharactersController& controller = rowController(container, _home);
  const QString characterId = _characterId;
  const QString name = _character->name().isEmpty() ? QStringLiteral("the character") : _character->name();
  const Character character = *_character;
  std::exception_ptr failure;
  try {
    if (fieldsChanged()) {
      // The copy fixes what is sent. The patch is built against the baseline, and the same copy
      // becomes the new baseline once the call succeeds.
      const RowFields edited = *_edited;
      if (row.kind == SheetRowKind::feat) {
        QCoro::Task<Character> patching = controller.patchFeat(characterId, row.entryId, edited.featPatch(*_base));
        co_await std::move(patching);
      } else if (row.kind == SheetRowKind::spell) {
        QCoro::Task<Character> patching = controller.patchSpell(characterId, row.entryId, edited.spellPatch(*_base));
        co_await std::move(patching);
      } else {
        QCoro::Task<Character> patching = controller.patchItem(characterId, row.entryId, edited.itemPatch(*_base));
        co_await std::move(patching);
      }
      // Moved forward as soon as the fields are stored: if saving the rules then fails, the next
      // attempt finds the fields unchanged and sends only the rules.
      if (self) self->_base = edited;
    }
    if (self && self->rulesChanged()) {
      // Taken before the wait, so that the baseline set afterwards describes the rules that were
      // sent and not any later state of the controller.
      const std::string snapshot = self->_rules->snapshot();
      QCoro::Task<characters::RulesSaved> saving = controller.saveRules(
          characterId, row.kind, row.entryId, self->_rules->saved(), self->_rules->base().name().trimmed());
      const characters::RulesSaved saved = co_await std::move(saving);
      // Stored: the rules count as saved whatever the library's reload does next.
      if (self) self->_rulesSnapshot = snapshot;
      co_await characters::showWithLibrary(container, home, saved.character);
    }
  } catch (...) {
    // Kept for after the try block, so that success and failure both pass the check for a closed
    // editor first.
    failure = std::current_exception();
  }
  if (!self || self->_life.closed()) co_return;
  if (failure) {
    // With the row gone there is nothing left to edit, so the editor closes and the message goes
    // to the opener, if that is still shown.
    if (characters::isRowGone(failure)) {
      self->close();
      if (characters::rowContextShown(self->_life.opener())) {
        characters::rowError(self->_life.opener(), failure, row.title, character, wordedError);
      }
      co_return;
    }
    // The editor stays open with the draft intact and can save again; the dropped page comes back
    // with the error's wording under it.
    self->_saving = false;
    self->_problem = describeError(failure);
    self->_body = nullptr;
    self->rebuild();
    co_return;
  }
  self->close();
  self->_life.toastOnOpener(QStringLiteral("Saved ") + row.title + QStringLiteral(" on ") + name);
}

void EntryEditor::remove() {
  if (_saving || _life.closed() || !_row || !_character) return;
  // Copied before close(), as the removal runs on over the opener after the editor has closed. If
  // the opener is no longer shown, the row is left in place.
  const QPointer<QWidget> opener = _life.opener();
  platform::ProviderContainer& container = _container;
  const Character character = *_character;
  const EditedRow row = *_row;
  close();
  if (!characters::rowContextShown(opener)) return;
  platform::detach(characters::removeSheetRow(opener, container, character, row.entryId, row.kind, row.title, wordedError),
                   "Removing a row", AppLog::shared().failureSink("characters"));
}

void EntryEditor::cancel() {
  if (_saving || _life.closed()) return;
  // changed() covers both halves of the draft, so an edit to the rules alone is enough to count as
  // something to lose.
  _life.cancel(changed(), _row ? _row->title : QString(), "Asking before discarding a row's changes");
}

void EntryEditor::close() { _life.close(); }

void EntryEditor::goneWhileOpen(bool characterGone) {
  // The words are put together from the last state that was read, as the row or character can't be
  // read any more. The title comes from the baseline, not from an unsaved draft.
  _life.goneWhileOpen([this, characterGone]() -> std::optional<QString> {
    const QString title = _base && !_base->title().isEmpty() ? _base->title() : QStringLiteral("That");
    const QString name =
        _character && !_character->name().isEmpty() ? _character->name() : QStringLiteral("the character");
    return goneWords(title, characterGone, name);
  });
}

bool EntryEditor::onTop() const {
  const Route* route = Route::of(this);
  return route && route->isCurrent();
}

bool EntryEditor::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends ShortcutOverride before KeyPress. Accepting it claims Esc from any shortcut, so that
  // it arrives as a key press; only that second event closes the dialog. Both types are
  // QKeyEvents, which the cast below relies on.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // While loading there is no frame to take Esc: it closes at once, from wherever the focus is in the app,
    // as this dialog is the topmost route.
    if (!_frame && !_life.closed() && key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier && widget &&
        widget->window() == window() && onTop()) {
      if (event->type() == QEvent::KeyPress) close();
      event->accept();
      return true;
    }
  }
  // Tried for events that the Esc branch didn't take; save() itself decides whether there is
  // anything to store.
  if (tookSubmitKey(this, watched, event, [this] { save(); })) return true;
  return QWidget::eventFilter(watched, event);
}

}  // namespace app::content_editors
