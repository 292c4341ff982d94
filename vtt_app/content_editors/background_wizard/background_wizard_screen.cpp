/*
 * Runs the background editor on top of the shared wizard screen. A controller owns the data map
 * and lends pages a pointer to it; a page edits the map and calls back, the controller signals the
 * change, and the summary in the rail redraws from the same map. Gaps are worked out afresh from
 * the name, map and library on request. Feats and items made along the way open their own editors
 * as coroutines, so the code after each wait must check what is still alive.
 */
#include "vtt_app/content_editors/background_wizard/background_wizard_screen.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/background_wizard/background_json.h"
#include "vtt_app/content_editors/background_wizard/background_steps.h"
#include "vtt_app/content_editors/equipment/starting_packages_step.h"
#include "vtt_app/content_editors/feat_wizard_screen.h"
#include "vtt_app/content_editors/item_wizard_screen.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/feat_edit.h"
#include "vtt_rules/item_draft.h"

namespace app::content_editors {

using base::Json;

namespace {

// Opens another kind's editor over `context` on new data in the background's scope.
using BackgroundOpener =
    std::function<QCoro::Task<std::optional<rules::ContentEntry>>(QWidget* context, base::Json data)>;
// Waits until the scope's library has been worked out again.
using BackgroundLibraryWait = std::function<QCoro::Task<>()>;

// The view need not end in a null character, so its size is passed along.
QString backgroundWords(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The rail's lines: the name, the abilities, the grant and the skills.
class BackgroundSummary final : public QWidget {
 public:
  BackgroundSummary() {
    setObjectName(QStringLiteral("background-summary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _title = new SummaryTitle(appTheme().text.titleMedium, QStringLiteral("Unnamed background"), this);
    column->addWidget(_title);
    // The loop goes over the addresses of the three label members, so it fills the members
    // themselves. Plain text format keeps Qt from reading a feat's name as markup.
    for (QLabel** line : {&_abilities, &_feat, &_skills}) {
      *line = styledLabel(QString(), spellNoteStyle(), this);
      (*line)->setTextFormat(Qt::PlainText);
      (*line)->setWordWrap(true);
      column->addWidget(*line);
    }
  }

  // Labels are cut to three letters, so Dexterity, Constitution and Intelligence give "Dex · Con ·
  // Int". Empty ability and skill lines are hidden, but the feat line stays and says "No feat yet"
  // in the note style. That style is set on every call because a grant can come or go between
  // calls.
  void refresh(const QString& name, const Json& data, const rules::ContentLibrary& library) {
    _title->setName(name);
    QStringList abilities;
    for (const rules::Ability ability : abilitiesOf(data)) abilities << backgroundWords(rules::label(ability)).left(3);
    _abilities->setText(abilities.join(QStringLiteral(" · ")));
    _abilities->setVisible(!abilities.isEmpty());
    const std::optional<std::string> grant = grantLabel(data, library);
    _feat->setText(grant ? QString::fromStdString(*grant) : QStringLiteral("No feat yet"));
    applyTextStyle(*_feat, grant ? appTheme().text.bodySmall : spellNoteStyle());
    QStringList skills;
    for (const rules::Skill skill : skillsOf(data)) skills << backgroundWords(rules::label(skill));
    _skills->setText(skills.join(QStringLiteral(", ")));
    _skills->setVisible(!skills.isEmpty());
  }

 private:
  SummaryTitle* _title;
  QLabel* _abilities;
  QLabel* _feat;
  QLabel* _skills;
};

// Owns the map, and the editing pages and their callbacks point into this object, so it must
// outlive them while they are in use. `_library` is the latest library handed in by `page`,
// `summary` or `useLibrary`, and gaps are judged against it.
class BackgroundRulesController final : public RulesController<BackgroundStep> {
 public:
  // Calling the virtual `take` here is well defined: it runs this class's own version, and `_data`
  // is already constructed.
  BackgroundRulesController(const Json& data, QString name) : RulesController(std::move(name)) { take(data); }

  void setOpeners(BackgroundOpener openFeat, BackgroundOpener openItem, BackgroundLibraryWait waitLibrary) {
    _openFeat = std::move(openFeat);
    _openItem = std::move(openItem);
    _waitLibrary = std::move(waitLibrary);
  }
  void useLibrary(const rules::ContentLibrary& library) { _library = library; }
  const Json& data() const { return _data; }
  std::vector<BackgroundGap> backgroundGapList() const { return backgroundGaps(name().toStdString(), _data, _library); }

  Json saved() const override { return _data; }
  std::vector<RulesStep<BackgroundStep>> steps() const override { return everyStep<BackgroundStep>(); }

  // Builds a new page on each call. The library is stored first because the equipment page
  // receives a pointer to `_library` and the review's gaps are computed from it; stored later, the
  // gaps would be judged against the previous library.
  QWidget* page(BackgroundStep step, const rules::ContentLibrary& library, GoToStep goTo) override {
    _library = library;
    const auto touch = [this] { touched(); };
    switch (step) {
      case BackgroundStep::basics:
        return new BackgroundBasicsStep({.name = name(),
                                         .data = &_data,
                                         .onName = [this](const QString& typed) { setName(typed); },
                                         .onChanged = touch});
      case BackgroundStep::abilities:
        return new BackgroundAbilitiesStep({.data = &_data, .onChanged = touch});
      case BackgroundStep::feat: {
        // The callback needs the page as context, but the page doesn't exist until the callback
        // has been passed to it. The shared pointer is therefore captured empty and filled just
        // after construction. The QPointer inside turns null once the page is destroyed.
        auto context = std::make_shared<QPointer<QWidget>>();
        auto* feat = new BackgroundFeatStep({.data = &_data,
                                             .library = library,
                                             .onCreate =
                                                 [this, context] {
                                                   // The button callback can't wait for a coroutine, so
                                                   // the task runs detached and a failure that escapes
                                                   // it goes to the log.
                                                   platform::detach(
                                                       createFeat(*context), "Creating a feat on the spot",
                                                       AppLog::shared().failureSink(QStringLiteral("content-editor")));
                                                 },
                                             .onChanged = touch});
        *context = feat;
        return feat;
      }
      case BackgroundStep::proficiencies:
        return new BackgroundProficienciesStep({.data = &_data, .onChanged = touch});
      case BackgroundStep::equipment: {
        auto context = std::make_shared<QPointer<QWidget>>();
        // `open` is captured as a copy and `createBackgroundItem` is static, so making an item
        // doesn't touch this controller while the item editor is open.
        auto* equipment = new StartingPackagesStep(
            {.data = &_data,
             .library = &_library,
             .onChanged = touch,
             .textKey = "equipment",
             .intro = QStringLiteral("Players pick one package when they make a character with this background."),
             .caption = QStringLiteral("What the background page says it starts with"),
             .onCreateItem = [open = _openItem, context](std::optional<rules::ItemCategory> category) {
               return createBackgroundItem(open, *context, category);
             }});
        *context = equipment;
        return equipment;
      }
      case BackgroundStep::review:
        return new BackgroundReviewStep({.preview = preview(),
                                         .library = library,
                                         .gaps = backgroundGapList(),
                                         .goTo = [goTo = std::move(goTo)](BackgroundStep target) {
                                           if (goTo) goTo(target);
                                         }});
    }
    // Reached only with a value outside the enum; an empty page is returned so the caller still
    // gets a widget.
    return new characters::StepPage({});
  }

  QString title(BackgroundStep step) const override {
    switch (step) {
      case BackgroundStep::basics:
        return QStringLiteral("Name your background");
      case BackgroundStep::abilities:
        return QStringLiteral("Which abilities does it raise?");
      case BackgroundStep::feat:
        return QStringLiteral("Which Origin feat does it grant?");
      case BackgroundStep::proficiencies:
        return QStringLiteral("What is it trained in?");
      case BackgroundStep::equipment:
        return QStringLiteral("What does it start with?");
      case BackgroundStep::review:
        return QStringLiteral("Look it over");
    }
    return {};
  }

  QString explainer(BackgroundStep step) const override {
    switch (step) {
      case BackgroundStep::basics:
        return QStringLiteral(
            "A background is where a character comes from before adventuring: the work and the place that shaped "
            "them.");
      case BackgroundStep::abilities:
        return QStringLiteral(
            "A background raises three ability scores. Players spread the increases among them when they make a "
            "character.");
      case BackgroundStep::feat:
        return QStringLiteral(
            "Every background grants one Origin feat, taken at level 1. Fix its option here, or leave it to the "
            "player.");
      case BackgroundStep::proficiencies:
        return QStringLiteral("The skills and tools a character is trained in from their background.");
      case BackgroundStep::equipment:
        return QStringLiteral(
            "A character with this background picks one of its packages, or gold to buy their own. This step is "
            "optional.");
      case BackgroundStep::review:
        return QStringLiteral(
            "This is the background as players will see it when they make a character. Go back to any step to change "
            "it.");
    }
    return {};
  }

  QWidget* summary(const rules::ContentLibrary& library) override {
    _library = library;
    auto* view = new BackgroundSummary;
    view->refresh(name(), _data, _library);
    // The view is the connection's context object, so Qt drops the connection when the view is
    // destroyed and the lambda never uses a dead view. It reads the members at signal time, so it
    // shows the current name, map and library.
    connect(this, &RulesControllerBase::changed, view, [this, view] { view->refresh(name(), _data, _library); });
    return view;
  }

  // A gap that doesn't block still adds an entry, with `blocking` left empty, so the list's length
  // equals the number of gaps.
  std::vector<RulesGap> gaps() const override {
    std::vector<RulesGap> found;
    for (const BackgroundGap& gap : backgroundGapList()) {
      found.push_back(
          {.blocking = gap.blocks ? std::optional<QString>(QString::fromStdString(gap.text)) : std::nullopt});
    }
    return found;
  }

 protected:
  // Assigns into the same object, so the `&_data` pointers held by pages stay valid. References to
  // values inside the old map don't.
  void take(const Json& data) override { _data = data; }
  rules::ContentKind kind() const override { return rules::ContentKind::background; }

 private:
  // The parameters are taken by value because they must live in the coroutine's frame while the
  // item editor is open. With no category given, the new item starts as a weapon. The result is
  // empty if there is no opener or the page has gone.
  static QCoro::Task<std::optional<rules::ContentEntry>> createBackgroundItem(
      BackgroundOpener open, QPointer<QWidget> context, std::optional<rules::ItemCategory> category) {
    Json data = rules::newItemData(category.value_or(rules::ItemCategory::weapon));
    if (!open || !context) co_return std::nullopt;
    auto opening = open(context.data(), std::move(data));
    co_return co_await std::move(opening);
  }

  // Opens the feat editor on a new Origin feat, waits for the library, then grants the feat by
  // key. Closing the editor without a result returns before the map is touched, so the earlier
  // grant and its fixed option stay.
  QCoro::Task<> createFeat(QPointer<QWidget> context) {
    if (!_openFeat || !context) co_return;
    // The background editor can be destroyed during either wait, so `self` is tested after each
    // one before a member is used.
    const QPointer<BackgroundRulesController> self = this;
    auto opening = _openFeat(context.data(), rules::newFeatData(rules::FeatCategory::origin));
    const std::optional<rules::ContentEntry> made = co_await std::move(opening);
    if (!self || !made) co_return;
    // The feat is stored already: a failed wait still grants it, and the gap shows until the library has it.
    std::exception_ptr failure;
    // The failure is kept rather than shown at once, so the grant below happens first and the
    // error dialog comes last.
    try {
      if (_waitLibrary) {
        auto waiting = _waitLibrary();
        co_await std::move(waiting);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    // The map is changed before `restarted()`, so whatever reacts to it reads the new grant.
    grantFeat(_data, made->key());
    restarted();
    // `context` is tested again because the page that started this may be gone by now; the error
    // is then not shown, though the grant stands.
    if (failure && context) showError(context.data(), failure);
  }

  Json _data;
  rules::ContentLibrary _library;
  BackgroundOpener _openFeat;
  BackgroundOpener _openItem;
  BackgroundLibraryWait _waitLibrary;
};

// Turns the background's gaps into the wizard's form, where the step is a plain integer.
// `backgroundBlockedText` casts it back, so both sides must use the same enum values.
std::vector<RulesWizardGap> backgroundWizardGaps(const BackgroundRulesController& background) {
  std::vector<RulesWizardGap> gaps;
  for (const BackgroundGap& gap : background.backgroundGapList()) {
    gaps.push_back({.step = static_cast<int>(gap.step), .text = QString::fromStdString(gap.text), .blocks = gap.blocks});
  }
  return gaps;
}

}  // namespace

// Takes blocking gaps, at least one, in the order they should be read. The last phrase is split
// off and joined with "and": a name, three abilities and a feat give "a name, three abilities"
// plus " and " plus "a feat", while a single gap gives just its phrase. Any step other than basics
// or abilities reads as "a feat", so a new blocking step needs its own phrase here.
QString backgroundBlockedText(const std::vector<RulesWizardGap>& blocking) {
  QStringList phrases;
  for (const RulesWizardGap& gap : blocking) {
    const auto step = static_cast<BackgroundStep>(gap.step);
    phrases << (step == BackgroundStep::basics      ? QStringLiteral("a name")
                : step == BackgroundStep::abilities ? QStringLiteral("three abilities")
                                                    : QStringLiteral("a feat"));
  }
  QString joined = phrases.isEmpty() ? QString() : phrases.takeLast();
  if (!phrases.isEmpty()) joined = phrases.join(QStringLiteral(", ")) + QStringLiteral(" and ") + joined;
  return QStringLiteral("A background needs ") + joined + QStringLiteral(" before it can be saved.");
}

RulesWizardColumn BackgroundWizard::column() {
  RulesWizardColumn column = wordedWizardColumn(rules::ContentKind::background, QStringLiteral("background"),
                                                QStringLiteral("A"), static_cast<int>(BackgroundStep::basics));
  column.blockedText = backgroundBlockedText;
  return column;
}

// The openers keep a reference to the container, which must outlive the model, and their own copy
// of the scope. `start` itself isn't captured and may go away after this call.
std::unique_ptr<RulesWizardModel> BackgroundWizard::model(const WizardStart& start) {
  auto controller = std::make_unique<BackgroundRulesController>(start.data, start.name());
  // Made on the spot, feats and items are stored at once in the background's scope.
  controller->setOpeners(
      [&container = start.container, scope = start.scope](QWidget* context, Json made) {
        return FeatWizardScreen::open(context, container, scope, std::nullopt, made);
      },
      [&container = start.container, scope = start.scope](QWidget* context, Json made) {
        return ItemWizardScreen::open(context, container, scope, std::nullopt, made);
      },
      [&container = start.container, scope = start.scope]() -> QCoro::Task<> {
        // The library's value is dropped: the caller only needs to know that the read has
        // finished, or to receive its exception.
        auto pending = container.read(scopeLibraryProvider(scope).future());
        (void)co_await std::move(pending);
      });
  // The model takes over the controller. The two functions let the generic model read this kind's
  // gaps and data without knowing the class.
  return std::make_unique<RulesWizardModelWith<BackgroundStep, BackgroundRulesController>>(
      std::move(controller), backgroundWizardGaps, [](const BackgroundRulesController& rules) { return rules.data(); });
}

}  // namespace app::content_editors
