/*
 * Runs the dialog that adds or edits one feature of a character: its text, its effects and, for a
 * feature that comes from a content entry, a review of the differences. The controls write into
 * `_name`, `_description` and `_effects` and call `touched`; `rebuild` then reads the character
 * and library again and updates the frame around the page that is kept. `_snapshot`, taken when
 * the fields are first loaded, is what `changed` compares with, and `save` does nothing before it
 * exists. Saves and resets run as detached coroutines that can outlive the dialog, so they work on
 * copies and check their pointers.
 */
#include "vtt_app/content_editors/feature_editor/feature_editor.h"

#include <QApplication>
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

#include "platform/state/detached_task.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/characters/show_with_library.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/content_editors/sheet_row_editing.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/class_data.h"
#include "vtt_rules/feature_copies.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/custom_feature.h"
#pragma pop_macro("slots")

namespace app::content_editors {

using characters::Character;
using characters::CharactersController;
using characters::SheetFormField;
using characters::WizardFrame;
using characters::WizardFrameOptions;
using characters::WizardRailStep;

namespace {

// The numbers are the positions in the rail, and `rebuild` clamps `_step` with them. The review
// has to stay last, since a feature without a source drops it by lowering the upper bound.
constexpr int kTextStep = 0;
constexpr int kEffectsStep = 1;
constexpr int kReviewStep = 2;

QString editorText(const std::string& text) { return QString::fromStdString(text); }

CharactersController& editorController(platform::ProviderContainer& container, const characters::CharacterHome& home) {
  return container.read(characters::charactersProvider(home.campaignId()).notifier());
}

// The entry's own key, without a character copy's "~<character id>".
std::string keyBeforeCopyMark(const std::string& key) { return key.substr(0, key.find('~')); }

// Anything but an array, null included, gives an empty list, so callers needn't check the type
// first.
std::vector<base::Json> effectList(const base::Json& effects) {
  std::vector<base::Json> list;
  if (effects.is_array()) list.assign(effects.begin(), effects.end());
  return list;
}

// The column names of the providing entry's class or subclass table.
std::vector<std::string> tableCounters(const rules::ContentEntry& entry) {
  std::vector<std::string> names;
  // Points into the entry's parsed data, so the names are copied out before returning. An entry
  // that is neither a class nor a subclass leaves it null and gives no names.
  const std::vector<rules::TableColumn>* table = nullptr;
  if (const auto* data = entry.parsedAs<rules::ClassData>()) table = &data->table();
  if (const auto* data = entry.parsedAs<rules::SubclassData>()) table = &data->table();
  if (table) {
    for (const rules::TableColumn& column : *table) names.push_back(column.name());
  }
  return names;
}

bool isClassLike(rules::ContentKind kind) {
  return kind == rules::ContentKind::characterClass || kind == rules::ContentKind::subclass;
}

// The reset runs on after the dialog has closed, with what it kept: its toast's Undo saves the copy's fields as
// they were stored before.
QCoro::Task<> resetFeatureCopy(QPointer<QWidget> opener, platform::ProviderContainer* container,
                               characters::CharacterHome home, QString characterId, QString providing, QString featureKey,
                               FeatureFields kept, QString shown) {
  // Filled in once the reset has come back, so if it is still empty after the action there is
  // nothing to undo and no toast is shown.
  std::optional<characters::RulesSaved> done;
  // `done` can be captured by reference because this coroutine's frame stays alive, waiting at the
  // `co_await` below. The captures live in the function object and not in the inner coroutine's
  // frame, so the object is moved into `guarded` instead of being called here as a temporary.
  std::function<QCoro::Task<>()> action = [&done, container, home, characterId, providing, featureKey]() -> QCoro::Task<> {
    QCoro::Task<characters::RulesSaved> asking =
        editorController(*container, home).resetFeature(characterId, providing, featureKey);
    done = co_await std::move(asking);
    co_await showWithLibrary(*container, home.campaignId(), done->character);
  };
  co_await guarded(opener.data(), std::move(action));
  // The opener may have been destroyed or hidden while the reset ran, and the toast needs a
  // visible widget to attach to.
  if (!done || !opener || !opener->isVisible()) co_return;
  // Undo writes to the entry that the reset returned, not to `providing`, the id that was asked
  // for.
  const QString entryId = editorText(done->entry.id());
  // Undo may be pressed much later, when the opener itself is gone. The window is the wider
  // anchor, and the pointer becomes null if that goes too.
  const QPointer<QWidget> window = opener->window();
  BrindleToast::show(
      opener.data(), QStringLiteral("Reset ") + shown,
      BrindleToastAction{QStringLiteral("Undo"),
                         [window, container, home, characterId, entryId, featureKey, kept] {
                           std::function<QCoro::Task<>()> undo = [container, home, characterId, entryId, featureKey,
                                                                  kept]() -> QCoro::Task<> {
                             QCoro::Task<characters::RulesSaved> saving =
                                 editorController(*container, home)
                                     .saveFeature(characterId, entryId, featureKey, kept.description(), kept.effectsJson(),
                                                  kept.name());
                             const characters::RulesSaved saved = co_await std::move(saving);
                             co_await showWithLibrary(*container, home.campaignId(), saved.character);
                           };
                           platform::detach(guarded(window.data(), std::move(undo)), "Undoing a feature reset",
                                            AppLog::shared().failureSink("characters"));
                         }},
      -1, QStringLiteral("feature-reset-toast"));
}

}  // namespace

// The texts of the character, the feature and its entry, as the rail, the buttons and the toasts use them.
struct FeatureEditor::Texts {
  QString n;   // the character's name
  QString p;   // its possessive
  QString f;   // the feature's stored name
  QString s;   // the name shown
  QString e;   // the providing entry's name
  // True when the character already has a copy of the entry: saving then changes that copy, and
  // the texts say "This is" where they would otherwise say "Saving makes".
  bool own = false;
  bool homebrew = false;  // the library's entry is homebrew
};

QCoro::Task<> FeatureEditor::open(QWidget* context, platform::ProviderContainer& container, characters::CharacterHome home,
                                  characters::SheetFeatureEdit edit) {
  auto editor = std::make_unique<FeatureEditor>(context, container, std::move(home), std::move(edit));
  // Has to be read before the editor is moved into the dialog. The widget itself stays where it
  // is, so the pointer still holds afterwards. There is no name field yet if the data hasn't
  // loaded or the dialog opens on another page, and then no focus is asked for.
  QWidget* focus = editor->_nameField ? static_cast<QWidget*>(editor->_nameField->editor()) : nullptr;
  const QPointer<Route> route = pushBrindleDialog(context, std::move(editor), false, focus);
  if (!route) co_return;
  // The caller's wait ends when the dialog closes, however that happens.
  co_await route->result();
}

FeatureEditor::FeatureEditor(QWidget* opener, platform::ProviderContainer& container, characters::CharacterHome home,
                             characters::SheetFeatureEdit edit, QWidget* parent)
    : QWidget(parent), _life(this, opener), _container(container), _home(std::move(home)), _edit(std::move(edit)) {
  filterAppWhileShown(this);
  setObjectName(QStringLiteral("feature-editor-dialog"));
  // Only a wish at this point: whether there is a review page isn't known until the source has
  // been looked up, and `rebuild` corrects the step then.
  _step = _edit.review ? kReviewStep : kTextStep;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  _progress = new QProgressBar(this);
  _progress->setObjectName(QStringLiteral("feature-editor-loading"));
  // An empty range makes Qt show a busy bar with no percentage.
  _progress->setRange(0, 0);
  _progress->setTextVisible(false);
  _progress->setFixedSize(200, 4);
  column->addWidget(_progress, 0, Qt::AlignCenter);
  // Comes last because it calls `rebuild` at once, which uses the layout and hides the progress
  // bar if the data is already there.
  watch();
}

FeatureEditor::~FeatureEditor() = default;

void FeatureEditor::watch() {
  _life.watch(watchCharacterAndLibrary(_container, _home, [this] { rebuild(); }));
  // The watch reports later changes; this call covers data that is loaded already.
  rebuild();
}

// False until the first load, so a dialog that is still waiting for its data has nothing to save
// or discard.
bool FeatureEditor::changed() const { return _snapshot && fields().snapshot() != *_snapshot; }

FeatureFields FeatureEditor::fields() const { return FeatureFields(_name, _description, effectList(_effects)); }

// Finds the entry through which the character has the feature now. `sourceId` is used once, to
// learn the kind and original key; from then on entries are matched by those, because a save can
// swap the shared entry for a copy with another id. For example, with the original key "fighter",
// a copy keyed "fighter~42" is cut back to "fighter" and still matches.
std::optional<FeatureSource> FeatureEditor::findSource(const rules::CharacterBuild& build,
                                                       const rules::ContentLibrary& library) {
  if (!_sourceLooked) {
    // Set before the lookup, so a source that isn't found the first time is not looked for again:
    // `_kind` stays empty and each later call returns none.
    _sourceLooked = true;
    if (const rules::ContentEntry* entry = library.byId(_edit.sourceId->toStdString())) {
      _kind = entry->kind();
      _originalKey = entry->originalKey();
    }
  }
  if (!_kind) return std::nullopt;
  // The order decides which entry wins if several match: each class followed by its subclass, then
  // the species, then the granted feats.
  std::vector<std::string> ids;
  for (const rules::ClassLevel& level : build.classes()) {
    ids.push_back(level.classId());
    if (level.subclassId()) ids.push_back(*level.subclassId());
  }
  if (build.speciesId()) ids.push_back(*build.speciesId());
  for (const rules::GrantedFeat& feat : build.grantedFeats()) ids.push_back(feat.featId());
  const rules::ContentEntry* providing = nullptr;
  // Tells two cases apart when nothing matches: an id the library doesn't hold yet, which may be a
  // new copy, and a character that really no longer has the entry.
  bool missing = false;
  for (const std::string& id : ids) {
    const rules::ContentEntry* entry = library.byId(id);
    if (!entry) {
      missing = true;
      continue;
    }
    if (entry->kind() == *_kind && keyBeforeCopyMark(entry->key()) == _originalKey) {
      providing = entry;
      break;
    }
  }
  // The moment between a new copy reaching the character and the library reloading keeps the last one.
  if (!providing) return missing ? _source : std::nullopt;
  const std::string key = _edit.featureKey.value_or(QString()).toStdString();
  const base::Json* feature = rules::featureJson(*providing, key);
  if (!feature) return std::nullopt;
  FeatureSource source{.providing = *providing, .feature = *feature, .library = std::nullopt};
  // A copy belongs to a character, so the version to compare it with is looked up by the original
  // key and may be absent. An entry that isn't a copy is the library's version itself.
  if (providing->characterId()) {
    if (const rules::ContentEntry* shared = library.byKey(*_kind, _originalKey)) source.library = *shared;
  } else {
    source.library = *providing;
  }
  // Kept for the buttons, the texts and the save, and as the answer while a new copy is still
  // missing from the library.
  _source = source;
  return source;
}

// The fields and the snapshot are set together, so whatever is typed afterwards is compared with
// exactly what was loaded here.
void FeatureEditor::load(const FeatureFields& fields) {
  _name = fields.name();
  _description = fields.description();
  _effects = fields.effectsJson();
  _snapshot = fields.snapshot();
}

// Brings the whole dialog in line with the current state. It runs on every keystroke, on a step
// change, around a save and whenever the character or library changes, so it keeps existing
// widgets where it can and may be called at any time, also after closing, when it does nothing.
void FeatureEditor::rebuild() {
  if (_life.closed() || _life.gone()) return;
  CharacterAndLibrary read = readCharacterAndLibrary(_container, _home, _edit.characterId);
  if (read.gone) {
    goneWhileOpen(true);
    return;
  }
  // Nothing is torn down while either one is loading: at first the progress bar stays, later the
  // page that was showing.
  if (!read.character || !read.library) return;
  const std::optional<Character>& character = read.character;
  const std::optional<rules::ContentLibrary>& library = read.library;
  _character = character;
  // Ranked for the owner again only when the library or its owner changed, not on every keystroke.
  const std::string owner = character->ownerId().toStdString();
  if (!_rankedFrom || !_rankedFrom->isSameAs(*library) || _rankedOwner != owner) {
    _rankedFrom = *library;
    _rankedOwner = owner;
    _library = library->forOwner(owner);
  }

  const rules::CharacterBuild& build = character->build();
  std::optional<FeatureSource> source;
  // Looked up again each time, so it follows the character's current data, and a feature removed
  // elsewhere is noticed here and not when saving.
  _custom.reset();
  if (_edit.customId) {
    const std::string id = _edit.customId->toStdString();
    for (const rules::CustomFeature& feature : build.customFeatures()) {
      if (feature.id() == id) _custom = feature;
    }
    if (!_custom) {
      goneWhileOpen(false);
      return;
    }
  } else if (_edit.sourceId) {
    source = findSource(build, *_library);
    if (!source) {
      goneWhileOpen(false);
      return;
    }
  }
  // Loads once only. A later change of the character or library passes through here with the
  // snapshot set, so it can't overwrite what the user has typed.
  if (!_snapshot) {
    if (source) {
      load(FeatureFields::of(source->feature));
    } else if (_custom) {
      load(FeatureFields(editorText(_custom->name()), editorText(_custom->text()), _custom->effects()));
    } else {
      load(FeatureFields());
    }
  }
  // The pages there are: opening on the review without a source lands on the effects.
  _step = std::clamp(_step, kTextStep, copying() ? kReviewStep : kEffectsStep);

  const Texts shown = texts();
  // The callbacks below hold this pointer and not `this`, because they belong to widgets and may
  // be called when the editor no longer exists.
  const QPointer<FeatureEditor> self = this;
  std::vector<WizardRailStep> steps{{.label = QStringLiteral("Text"), .reachable = true},
                                    {.label = QStringLiteral("Effects"), .reachable = true}};
  if (copying()) steps.push_back({.label = QStringLiteral("Review"), .reachable = true});

  QString railTitle;
  if (adding()) {
    railTitle = QStringLiteral("Adding a feature to ") + shown.n;
  } else if (copying() && shown.own) {
    railTitle = QStringLiteral("Editing ") + shown.f + QStringLiteral(" on ") + shown.p + QStringLiteral(" own ") + shown.e;
  } else {
    railTitle = QStringLiteral("Editing ") + shown.f + QStringLiteral(" on ") + shown.n;
  }
  std::optional<QString> railNote;
  if (copying()) {
    railNote = (shown.own ? QStringLiteral("This is ") : QStringLiteral("Saving makes ")) + shown.p +
               QStringLiteral(" own ") + shown.e;
  }
  const QString summary = copying() ? editorText(std::string(rules::label(_source->providing.kind()))) +
                                          QStringLiteral(": ") + shown.e
                                    : QStringLiteral("A feature of ") + shown.p +
                                          QStringLiteral(" own: its effects count on the sheet as a class feature's do.");
  // Made once and then only given new text, like the buttons further down, so a keystroke doesn't
  // replace the widgets around the field being typed in.
  if (!_summary) {
    _summary = styledLabel(summary, appTheme().text.bodySmall.withColor(palette::secondary));
    _summary->setObjectName(QStringLiteral("feature-editor-summary"));
    _summary->setWordWrap(true);
  } else if (_summary->text() != summary) {
    _summary->setText(summary);
  }

  QString title;
  QString description;
  switch (_step) {
    case kTextStep:
      title = QStringLiteral("What it says");
      description = QStringLiteral("Its name, and the text the sheet shows under it.");
      break;
    case kEffectsStep:
      title = QStringLiteral("What it does");
      description = QStringLiteral(
          "What the sheet works out from it, such as +10 ft. of speed. Leave it empty for a feature that is only text.");
      break;
    default:
      title = QStringLiteral("What changes");
      description = shown.homebrew ? QStringLiteral("How it differs from the library's.")
                                   : QStringLiteral("How it differs from the SRD's.");
      break;
  }

  if (!_cancel) {
    _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
    _cancel->setObjectName(QStringLiteral("feature-editor-cancel"));
  }
  // While a save runs the button has no callback. `cancel` checks `_saving` as well, for calls
  // that come another way.
  _cancel->setOnPressed(_saving ? std::function<void()>() : [self] {
    if (self) self->cancel();
  });
  // A new feature needs a name, an edited one needs a change. Clearing the name of an existing
  // feature is a change, so Save stays on and `save` then answers with the message that it needs a
  // name.
  const bool canSave = adding() ? !_name.trimmed().isEmpty() : changed();
  const QString shownName = shown.s;
  WizardFrameOptions options = rowEditorFrame(self, _step, canSave, _saving);
  options.leading = leadingButton(shown);
  options.footActions = {_cancel.data()};
  options.railNote = railNote;
  options.railTitle = railTitle;
  options.steps = std::move(steps);
  options.summary = _summary.data();
  options.title = title;
  options.description = description;
  options.body = body(shown);
  options.primaryLabel = adding() ? QStringLiteral("Add") : QStringLiteral("Save");
  // Reached only when the data was there and the feature was found, so the loading bar goes away
  // as the first frame appears.
  _progress->hide();
  characters::showWizardFrame(_frame, layout(), this, std::move(options), nullptr, QStringLiteral("feature-editor"));
}

FeatureEditor::Texts FeatureEditor::texts() const {
  Texts shown;
  const QString name = _character ? _character->name() : QString();
  shown.n = name.isEmpty() ? QStringLiteral("the character") : name;
  // For a character called Wren the texts read "Wren" and "Wren's"; without a name they read "the
  // character" and "their", which fit the same sentences.
  shown.p = name.isEmpty() ? QStringLiteral("their") : name + QStringLiteral("'s");
  if (copying() && _source) {
    shown.f = FeatureFields::of(_source->feature).name();
    shown.e = editorText(_source->providing.name());
    shown.own = _source->own();
    shown.homebrew = _source->library && _source->library->source() == rules::ContentSource::custom;
  } else if (_custom) {
    shown.f = editorText(_custom->name());
  }
  const QString trimmed = _name.trimmed();
  // The trimmed name in the field comes first, then the stored one, so a cleared field still shows
  // the feature's old name in questions and toasts. A new feature has neither.
  shown.s = !trimmed.isEmpty() ? trimmed : !shown.f.isEmpty() ? shown.f : QStringLiteral("a new feature");
  return shown;
}

// Offers at most one button: removal for a custom feature whose caller gave `onRemove`, or a reset
// for a character's own copy that still has a library version and can be reset to it. In all other
// cases it returns null.
QWidget* FeatureEditor::leadingButton(const Texts& shown) {
  QString label;
  QString key;
  std::function<void()> press;
  const QPointer<FeatureEditor> self = this;
  if (_custom && _edit.onRemove) {
    label = QStringLiteral("Remove from ") + shown.n;
    key = QStringLiteral("feature-editor-remove");
    press = [self] {
      if (self) self->remove();
    };
  } else if (copying() && _source && shown.own && _source->library &&
             rules::featureResettable(_source->providing, &*_source->library,
                                      _edit.featureKey.value_or(QString()).toStdString())) {
    label = shown.homebrew ? QStringLiteral("Reset to the library's") : QStringLiteral("Reset to the SRD's");
    key = QStringLiteral("feature-editor-reset");
    press = [self] {
      if (self) self->reset();
    };
  }
  if (key.isEmpty()) {
    _leading = nullptr;
    return nullptr;
  }
  // A new button is made only when its role changes. The label is set on every call because it
  // holds the character's name, which can change while the dialog is open.
  if (!_leading || _leadingKey != key) {
    _leading = new BrindleButton(label, BrindleButtonKind::text);
    _leading->setColor(palette::error);
    _leading->setObjectName(key);
    _leadingKey = key;
  }
  _leading->setLabel(label);
  _leading->setOnPressed(_saving ? std::function<void()>() : press);
  return _leading.data();
}

// The page is built when the step changes and kept otherwise, so a field being typed in keeps its
// caret and the scroll area its position. What changes from one call to the next is updated below,
// on the kept page.
QWidget* FeatureEditor::body(const Texts& shown) {
  if (!_body || _bodyStep != _step) {
    _bodyStep = _step;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("feature-editor-page"));
    makeScrollClear(*scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 12, 16);
    column->setSpacing(12);
    column->addWidget(_step == kTextStep ? textPage() : _step == kEffectsStep ? effectsPage() : reviewPage());
    _problemLine = new PanelProblem(QString(), false, content);
    _problemLine->setObjectName(QStringLiteral("feature-editor-problem"));
    column->addWidget(_problemLine);
    column->addStretch(1);
    setClearScrollWidget(*scroll, content);
    _body = scroll;
    // The review column that was filled before belonged to the previous page. Without this,
    // unchanged lines would count as already shown and a new review page would stay empty.
    _shownReview.clear();
  }
  // Worked out on every change, so the review is ready the moment it opens.
  if (copying()) refreshReview(shown);
  // An empty `_problem` hides the line, so it takes no space on the page.
  _problemLine->setText(_problem.value_or(QString()));
  _problemLine->setVisible(_problem.has_value());
  return _body;
}

// The fields start from the edited values and only write back to them. Setting `_name` or
// `_description` elsewhere doesn't show in a page that is already built.
QWidget* FeatureEditor::textPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  const QPointer<FeatureEditor> self = this;
  _nameField = new SheetFormField({.label = QStringLiteral("Name"),
                                   .hint = QStringLiteral("Blessing of the Lantern"),
                                   .maxLength = 80,
                                   .text = _name,
                                   .key = QStringLiteral("feature-editor-name"),
                                   .onChanged =
                                       [self](const QString& typed) {
                                         if (!self) return;
                                         self->_name = typed;
                                         self->touched();
                                       }},
                                  page);
  column->addWidget(_nameField);
  auto* description = new SheetFormField({.label = QStringLiteral("Description"),
                                          .maxLength = 8000,
                                          .lines = 12,
                                          .text = _description,
                                          .key = QStringLiteral("feature-editor-description"),
                                          .onChanged =
                                              [self](const QString& typed) {
                                                if (!self) return;
                                                self->_description = typed;
                                                self->touched();
                                              }},
                                         page);
  auto* block = new QWidget(page);
  auto* blockColumn = new QVBoxLayout(block);
  blockColumn->setContentsMargins(0, 0, 0, 0);
  blockColumn->setSpacing(4);
  blockColumn->addWidget(description);
  QLabel* help = styledLabel(QStringLiteral("What players read on the sheet"),
                             appTheme().text.bodySmall.withColor(palette::secondary), block);
  blockColumn->addWidget(help);
  column->addWidget(block);
  // Focused at once, as soon as the page shows.
  QTimer::singleShot(0, _nameField.data(), [field = _nameField] {
    if (field && field->isVisible()) field->editor()->setFocus(Qt::OtherFocusReason);
  });
  return page;
}

QWidget* FeatureEditor::effectsPage() {
  ModifierContext context{.levelLabel = QStringLiteral("Your level"), .fromLevelLabel = QStringLiteral("From level")};
  // Without a source there is no class table to take counters from, so a custom feature gets none
  // and keeps the general level label.
  if (_source) {
    context.counters = tableCounters(_source->providing);
    if (isClassLike(_source->providing.kind())) context.levelLabel = QStringLiteral("Your level in this class");
  }
  const QPointer<FeatureEditor> self = this;
  // Hands out the live `_effects`, which the list edits in place, so `touched` has nothing to copy
  // back.
  _modifiers = new ModifierList({.effects = [self]() -> base::Json& {
                                   // The callback must return a reference even when the editor is
                                   // gone. This stands in for it and is set back to null on each
                                   // such call, so nothing written there is carried over.
                                   static base::Json none;
                                   if (!self) return none = base::Json();
                                   return self->_effects;
                                 },
                                 .onChanged =
                                     [self] {
                                       if (self) self->touched();
                                     },
                                 .context = std::move(context)});
  _modifiers->setObjectName(QStringLiteral("feature-editor-effects"));
  _modifiers->refresh();
  return _modifiers;
}

// Builds the empty page only; `body` calls `refreshReview` right afterwards to fill it.
QWidget* FeatureEditor::reviewPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("feature-editor-review"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // The difference lines have a widget of their own, so they can be cleared and refilled without
  // touching the copy line below them.
  auto* lines = new QWidget(page);
  _reviewColumn = new QVBoxLayout(lines);
  _reviewColumn->setContentsMargins(0, 0, 0, 0);
  _reviewColumn->setSpacing(6);
  column->addWidget(lines);
  _copyLine = styledLabel(QString(), appTheme().text.bodySmall.withColor(palette::secondary), page);
  _copyLine->setObjectName(QStringLiteral("feature-editor-copy-line"));
  _copyLine->setWordWrap(true);
  column->addSpacing(8);
  column->addWidget(_copyLine);
  return page;
}

// Runs on every rebuild of a feature with a source, also while another page is open. The lines are
// worked out each time, but widgets change only if the review page exists and the lines differ.
void FeatureEditor::refreshReview(const Texts& shown) {
  if (!_source) return;
  const std::string key = _edit.featureKey.value_or(QString()).toStdString();
  // Null in two cases: the library's entry is gone, or it no longer has a feature with this key.
  // Both show the same message in place of a comparison.
  const base::Json* base = _source->library ? rules::featureJson(*_source->library, key) : nullptr;
  QStringList lines;
  if (!base) {
    lines << QStringLiteral("What this was copied from is no longer here.");
  } else {
    // Compares the fields as they are typed, not as stored, so the review includes edits that
    // aren't saved yet.
    lines = fields().differences(FeatureFields::of(*base));
    if (lines.isEmpty()) lines << (shown.homebrew ? QStringLiteral("Same as the library's.") : QStringLiteral("Same as the SRD's."));
  }
  _reviewLines = lines;
  if (_copyLine) {
    _copyLine->setText((shown.own ? QStringLiteral("This is ") : QStringLiteral("Saving makes ")) + shown.p +
                       QStringLiteral(" own ") + shown.e + QStringLiteral(". ") + shown.n +
                       QStringLiteral(" keeps it when levelling up."));
  }
  // Most keystrokes on a kept page leave the lines as they were, and their labels are then left
  // alone.
  if (!_reviewColumn || _shownReview == lines) return;
  _shownReview = lines;
  // `takeAt` hands over the layout item, and deleting an item doesn't delete its widget, so both
  // are deleted.
  while (QLayoutItem* item = _reviewColumn->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QWidget* holder = _reviewColumn->parentWidget();
  for (int i = 0; i < lines.size(); ++i) {
    QLabel* line = styledLabel(lines[i], appTheme().text.bodyMedium, holder);
    line->setObjectName(QStringLiteral("feature-editor-review-%1").arg(i));
    // The lines can contain text the user typed, which a label would otherwise show as rich text
    // if it looked like markup.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    _reviewColumn->addWidget(line);
  }
}

void FeatureEditor::touched() {
  // The edit may have fixed what the message was about, so it goes away until the next attempt to
  // save.
  _problem.reset();
  rebuild();
}

// The edited values live in the editor and not in the page, so changing the step loses nothing.
// Choosing the current step keeps its page and its message.
void FeatureEditor::goTo(int step) {
  if (step == _step) return;
  _step = step;
  _problem.reset();
  rebuild();
}

// Checks everything that can be refused at once, then leaves the storing to `run`. It is reached
// from the submit key as well as the button, so it can't rely on the button being off.
void FeatureEditor::save() {
  if (_saving || _life.closed() || !_snapshot) return;
  if (_name.trimmed().isEmpty()) {
    // Goes to the page with the name field, since the save may have been asked for on the effects
    // or the review.
    _step = kTextStep;
    _problem = QStringLiteral("It needs a name.");
    rebuild();
    return;
  }
  if (!adding() && !changed()) return;
  // Set before the rebuild, so the buttons are off before anything is sent and a second press
  // finds the save already running.
  _saving = true;
  _problem.reset();
  rebuild();
  platform::detach(run(), "Saving a feature", AppLog::shared().failureSink("characters"));
}

// Does one of three things: adds a custom feature, changes an existing one, or saves the fields of
// a feature that comes from an entry. The user may close the dialog while it waits, so what is
// needed after the first `co_await` is copied here and the editor is reached through `self`.
QCoro::Task<> FeatureEditor::run() {
  const QPointer<FeatureEditor> self = this;
  platform::ProviderContainer& container = _container;
  const characters::CampaignKey home = _home.campaignId();
  CharactersController& controller = editorController(container, _home);
  const QString characterId = _edit.characterId;
  // One copy of the fields serves the whole save, so typing in the meantime can't mix two
  // versions. The name is trimmed: "  Rage " is stored as "Rage".
  const FeatureFields saving(_name.trimmed(), _description, effectList(_effects));
  const QString name = saving.name();
  const QString n = texts().n;
  const std::function<void(const QString&)> onAdded = _edit.onAdded;
  const bool isAdding = adding();
  std::optional<QString> failure;
  try {
    if (isAdding) {
      rules::CustomFeature feature({.id = {},
                                    .name = name.toStdString(),
                                    .text = saving.description().toStdString(),
                                    .effects = effectList(saving.effectsJson()),
                                    .source = "Custom"});
      QCoro::Task<characters::AddedRow> adding = controller.addFeature(characterId, std::move(feature));
      const characters::AddedRow added = co_await std::move(adding);
      // Called on the copied callback and ahead of the check on `self`, so the caller learns of
      // the new row even if the dialog has gone.
      if (onAdded) onAdded(added.rowId);
    } else if (_edit.customId) {
      base::Json body{{"name", name.toStdString()},
                      {"text", saving.description().toStdString()},
                      {"effects", saving.effectsJson()}};
      QCoro::Task<Character> patching =
          controller.patchCustom(characterId, characters::SheetEditKind::feature, *_edit.customId, std::move(body));
      co_await std::move(patching);
    } else {
      // `_source` and the feature key are read here, before this branch first suspends, while the
      // editor is known to exist.
      QCoro::Task<characters::RulesSaved> storing =
          controller.saveFeature(characterId, editorText(_source->providing.id()), *_edit.featureKey,
                                 saving.description(), saving.effectsJson(), name);
      const characters::RulesSaved saved = co_await std::move(storing);
      // Stored: the fields count as saved, whatever the library's reload does next.
      if (self) self->_snapshot = saving.snapshot();
      co_await showWithLibrary(container, home, saved.character);
    }
  } catch (...) {
    // Kept as text and handled below, where one check on `self` serves both outcomes.
    failure = describeError(std::current_exception());
  }
  if (!self || self->_life.closed() || self->_life.gone()) co_return;
  if (failure) {
    // Turns the buttons on again and shows the reason. The fields still hold what was typed, so
    // the user can try again.
    self->_saving = false;
    self->_problem = failure;
    self->rebuild();
    co_return;
  }
  self->close();
  // Shown on the opener because the dialog is closing and would take its own toast with it.
  self->_life.toastOnOpener(isAdding ? QStringLiteral("Added ") + name + QStringLiteral(" to ") + n
                               : QStringLiteral("Saved ") + name + QStringLiteral(" on ") + n);
}

void FeatureEditor::reset() {
  if (_saving || _life.closed() || !_source) return;
  // Taken from the stored feature and not from the fields: Undo brings back what was saved before
  // the reset, while unsaved edits in the dialog are dropped.
  const FeatureFields kept = FeatureFields::of(_source->feature);
  const QString featureKey = *_edit.featureKey;
  const QPointer<QWidget> opener = _life.opener();
  platform::ProviderContainer* container = &_container;
  const characters::CharacterHome home = _home;
  const QString characterId = _edit.characterId;
  const QString providing = editorText(_source->providing.id());
  const QString shown = texts().s;
  // Everything the reset needs was copied above, since the dialog closes first and the coroutine
  // goes on without it.
  close();
  // Problems and the Undo toast are shown through the opener, so without one on screen the reset
  // isn't started.
  if (!_life.openerShown()) return;
  platform::detach(resetFeatureCopy(opener, container, home, characterId, providing, featureKey, kept, shown),
                   "Resetting a feature", AppLog::shared().failureSink("characters"));
}

void FeatureEditor::remove() {
  if (_saving || _life.closed()) return;
  // Copied before closing, so the call below doesn't depend on the editor's own members. The
  // removal itself is up to the caller.
  const std::function<void()> onRemove = _edit.onRemove;
  close();
  if (onRemove) onRemove();
}

void FeatureEditor::cancel() {
  if (_saving || _life.closed()) return;
  // Passes on whether there are unsaved changes, which decides if the user is asked before they
  // are discarded.
  _life.cancel(changed(), texts().s, "Asking before discarding a feature's changes");
}

void FeatureEditor::close() { _life.close(); }

// Called when the character, or the feature on it, can no longer be found. The words are worked
// out in a callback, which gives none unless this dialog's route is the active one.
void FeatureEditor::goneWhileOpen(bool characterGone) {
  _life.goneWhileOpen([this, characterGone]() -> std::optional<QString> {
    const Route* route = Route::of(this);
    if (!route || !route->isActive()) return std::nullopt;
    const QString trimmed = _name.trimmed();
    // Names the feature as it is typed at that moment, or says "That" if the field is empty.
    return goneWords(trimmed.isEmpty() ? QStringLiteral("That") : trimmed, characterGone, texts().n);
  });
}

// `filterAppWhileShown` in the constructor sends events for other objects here too, so returning
// true keeps a submit key from the widget it was meant for.
bool FeatureEditor::eventFilter(QObject* watched, QEvent* event) {
  // Ahead of the focused field, which would take the key itself.
  if (tookSubmitKey(this, watched, event, [this] { save(); })) return true;
  return QWidget::eventFilter(watched, event);
}

}  // namespace app::content_editors
