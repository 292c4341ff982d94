/*
 * Shows one content entry as a scrolling, read-only page and runs the actions offered on it. The
 * page opens from a summary, and rebuild() puts a spinner, an error text or a ContentEntryView
 * into the scroll area, running again when a provider it listens to changes. Scope and summary
 * stay fixed for the page's life, so an action that ends on another entry replaces the whole page.
 * The actions are coroutines: they copy what they need before the first wait, and those that go on
 * with the page afterwards check a QPointer before touching it.
 */
#include "vtt_app/content_editors/content_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/combat/stat_block.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/effect_sentences.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/entry_texts.h"
#include "vtt_app/content_editors/source_chip.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/condition_data.h"
#include "vtt_rules/condition_texts.h"
#include "vtt_rules/item_data.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/monster_data.h"
#pragma pop_macro("slots")

namespace app {

namespace {

constexpr char32_t kEffectGlyph = 0xE078;

// Content text is shown as plain text, because a QLabel left to itself guesses the format: a
// description containing "<b>" must appear with those characters and not turn bold. Callers pass
// text of any length, so it wraps, and it can be selected with mouse or keyboard.
QLabel* selectableText(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

QLabel* detailHeading(const QString& text, QWidget* parent) {
  return styledLabel(text, appTheme().text.titleSmall.withColor(palette::primary), parent);
}

// A small icon beside the effect's sentence.
QWidget* effectLine(const QString& text, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setObjectName(QStringLiteral("content-effect"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 2, 0, 0);
  row->setSpacing(6);
  auto* icon = new QLabel(line);
  icon->setPixmap(brindleIcon(kEffectGlyph, palette::primary).pixmap(16, 16));
  icon->setFixedSize(16, 16);
  // Top alignment keeps the icon beside the first line when the sentence wraps over several.
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(selectableText(text, appTheme().text.bodyMedium, line), 1);
  return line;
}

// Builds one feature from top to bottom: title, description, effects, then the choice with its
// options. Parts that are empty add no widget, so they leave no gap. The 16 pixels above the title
// separate this feature from the one before it, which is why the caller adds no spacing of its own
// between features.
QWidget* featureView(const rules::Feature& feature, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("content-feature"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 16, 0, 0);
  column->setSpacing(4);
  column->addWidget(selectableText(featureTitle(feature), appTheme().text.titleSmall, view));
  if (!feature.description().empty()) {
    column->addWidget(selectableText(contentText(feature.description()), appTheme().text.bodyMedium, view));
  }
  for (const rules::Effect& effect : feature.effects()) column->addWidget(effectLine(describeEffect(effect), view));
  // A feature without a choice ends here. With one, a line describing the choice comes first, and
  // each option follows in its own widget.
  if (const auto& choice = feature.choice()) {
    column->addSpacing(4);
    column->addWidget(selectableText(featureChoiceLine(*choice), appTheme().text.bodyMedium, view));
    for (const rules::ChoiceOption& option : choice->options()) {
      auto* optionView = new QWidget(view);
      auto* optionColumn = new QVBoxLayout(optionView);
      // The left margin of 16 indents the option's name, description and effects together, so they
      // read as belonging to the choice above.
      optionColumn->setContentsMargins(16, 0, 0, 0);
      optionColumn->setSpacing(2);
      optionColumn->addWidget(selectableText(contentText(option.name()), appTheme().text.labelLarge, optionView));
      if (!option.description().empty()) {
        optionColumn->addWidget(selectableText(contentText(option.description()), appTheme().text.bodyMedium, optionView));
      }
      for (const rules::Effect& effect : option.effects()) {
        optionColumn->addWidget(effectLine(describeEffect(effect), optionView));
      }
      column->addWidget(optionView);
    }
  }
  return view;
}

// NPCs share the monster kind and differ only by a flag in the parsed data, so the flag is tested
// before falling back to the kind's general label. For an entry that isn't a monster, parsedAs()
// gives null and the flag is never read.
QString detailKindLabel(const rules::ContentEntry& entry) {
  if (const auto* monster = entry.parsedAs<rules::MonsterData>(); monster && monster->npc()) return QStringLiteral("NPC");
  return contentText(rules::label(entry.kind()));
}

// Places the child above the middle: the spare height is split 1 to 2, so with 300 pixels to spare
// 100 go above and 200 below. The holder has no parent, so the caller must give it an owner;
// rebuild() does that by handing it to the scroll area.
QWidget* detailCentred(QWidget* child) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->addStretch(1);
  column->addWidget(child, 0, Qt::AlignHCenter);
  column->addStretch(2);
  return holder;
}

}  // namespace

// Lays out the entry once, in the constructor, and has no way to update itself: when something
// changes, rebuild() makes a new view. Sections are added in reading order, and each adds its own
// spacing above it. What the viewer may see is decided by the caller through options.privileged.
ContentEntryView::ContentEntryView(platform::ProviderContainer& container, const rules::ContentEntry& entry,
                                   Options options, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("content-entry"));
  setMaximumWidth(ContentDetailScreen::maxWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(0);
  // Null for any entry that isn't a condition. It is kept for the whole constructor because the
  // effects section at the end needs it again.
  const auto* condition = entry.parsedAs<rules::ConditionData>();
  if (condition) {
    header->addWidget(ConditionBadges::mark(entry.key(), condition->icon(), 20, this));
    header->addSpacing(8);
  }
  QString kind = detailKindLabel(entry);
  // With parentName "Fighter" the label ends in " of Fighter". The page leaves parentName empty
  // when the entry has no parent or the parent isn't found in a loaded list.
  if (options.parentName) kind += QStringLiteral(" of ") + *options.parentName;
  QLabel* kindLabel = styledLabel(kind, appTheme().text.labelLarge.withColor(palette::secondary), this);
  kindLabel->setObjectName(QStringLiteral("content-kind"));
  kindLabel->setTextFormat(Qt::PlainText);
  header->addWidget(kindLabel);
  header->addStretch(1);
  header->addWidget(new SourceChip(entry, options.ownerName, this));
  if (entry.aiGenerated()) {
    header->addSpacing(8);
    auto* mark = new BrindleAiMark(this);
    mark->setObjectName(QStringLiteral("ai-mark"));
    header->addWidget(mark);
  }
  column->addLayout(header);

  if (const auto* monster = entry.parsedAs<rules::MonsterData>()) {
    // Both tests are needed: a monster may have no picture, and a viewer without the privilege
    // must not be shown that there is one.
    if (monster->imageId() && options.privileged) {
      column->addSpacing(12);
      auto* portrait = new Portrait({.campaignId = options.campaignId,
                                     .imageAssetId = contentText(*monster->imageId()),
                                     .size = 120,
                                     .name = contentText(entry.name()),
                                     .fallbackIcon = std::nullopt,
                                     .ring = std::nullopt},
                                    this);
      portrait->setObjectName(QStringLiteral("content-portrait"));
      portrait->setSource(&container);
      column->addWidget(portrait, 0, Qt::AlignLeft);
    }
    column->addSpacing(12);
    // readOnly() may give no block, and then nothing is added.
    if (StatBlockView* block = StatBlockView::readOnly(entry, this)) column->addWidget(block);
    // The GM's notes are the GM's: a player reading the page sees the stat block without them.
    const QString notes = contentText(monster->notes()).trimmed();
    // The trimmed copy only decides whether there is anything to show, so notes made of spaces
    // alone get no heading. The label below receives the untrimmed text.
    if (!notes.isEmpty() && options.privileged) {
      column->addSpacing(16);
      column->addWidget(detailHeading(QStringLiteral("GM's notes"), this));
      QLabel* text = selectableText(contentText(monster->notes()), appTheme().text.bodyMedium, this);
      text->setObjectName(QStringLiteral("content-notes"));
      column->addWidget(text);
    }
  }

  const QString main = entryMainText(entry);
  if (!main.isEmpty()) {
    column->addSpacing(12);
    QLabel* text = selectableText(main, appTheme().text.bodyMedium, this);
    text->setObjectName(QStringLiteral("content-text"));
    column->addWidget(text);
  }
  column->addSpacing(12);
  for (const EntryFact& fact : entryFacts(entry)) {
    // This line is rich text so that the label can be bold, hence both parts are escaped: a value
    // such as "<5" would otherwise be read as markup. Both go into a single arg() call, which
    // fills the placeholders in one pass, so a "%2" inside the label's own text isn't mistaken for
    // a placeholder.
    QLabel* line = styledLabel(QStringLiteral("<b>%1: </b>%2").arg(fact.label.toHtmlEscaped(), fact.value.toHtmlEscaped()),
                               appTheme().text.bodyMedium, this);
    line->setObjectName(QStringLiteral("content-fact"));
    line->setTextFormat(Qt::RichText);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    line->setContentsMargins(0, 2, 0, 2);
    column->addWidget(line);
  }
  // The pointer is null for an entry that has no feature list at all; an empty list is treated the
  // same way, so a heading never stands alone.
  if (const auto* features = entryFeatures(entry); features && !features->empty()) {
    column->addSpacing(16);
    column->addWidget(detailHeading(entryFeaturesHeading(entry.kind()), this));
    for (const rules::Feature& feature : *features) column->addWidget(featureView(feature, this));
  }
  if (const auto* item = entry.parsedAs<rules::ItemData>(); item && !item->effects().empty()) {
    column->addSpacing(16);
    // An item can carry attunement data that says it isn't required. Such an item, like one with
    // no attunement data, gets the heading "While equipped".
    const bool attuned = item->attunement() && item->attunement()->required();
    column->addWidget(detailHeading(attuned ? QStringLiteral("While attuned") : QStringLiteral("While equipped"), this));
    for (const rules::Effect& effect : item->effects()) column->addWidget(effectLine(describeEffect(effect), this));
  }
  if (condition && !condition->effects().empty()) {
    column->addSpacing(16);
    column->addWidget(detailHeading(QStringLiteral("While marked"), this));
    for (const rules::ConditionEffect& effect : condition->effects()) {
      column->addWidget(effectLine(contentText(rules::describeConditionEffect(effect)), this));
    }
  }
}

// The base class is initialised before the members, so topBarOf() runs while _scope and _summary
// don't exist yet. That is why it is static and receives the summary as an argument, and why it
// still reads the full value: the move into _summary happens later.
ContentDetailScreen::ContentDetailScreen(platform::ProviderContainer& container, ContentScope scope,
                                         rules::ContentSummary summary, QWidget* parent)
    : BrindleScreen(new QWidget,
                    {.handlesEscape = true, .topBar = topBarOf(this, summary), .corner = nullptr,
                     .background = palette::surface},
                    parent),
      _container(container),
      _scope(std::move(scope)),
      _summary(std::move(summary)) {
  setObjectName(QStringLiteral("content-detail"));
  // topBarOf() returns only the finished bar, so the buttons are found again by object name. The
  // names here must match the ones set there; a mismatch gives null, and the calls just below
  // would dereference it.
  _copy = topBar()->findChild<BrindleIconButton*>(QStringLiteral("content-copy-to-edit"));
  _edit = topBar()->findChild<BrindleIconButton*>(QStringLiteral("content-edit"));
  _more = topBar()->findChild<BrindleMenuButton*>(QStringLiteral("content-more"));
  _copy->setOnPressed([this] {
    platform::detach(copyToEdit(), "Copying content", AppLog::shared().failureSink("content"));
  });
  _more->setOnSelected([this](const QVariant& value) { chosen(value.toString()); });

  auto* column = new QVBoxLayout(body());
  column->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(body());
  _scroll->setObjectName(QStringLiteral("content-scroll"));
  makeScrollClear(*_scroll);
  // Lets the shown widget take the viewport's width, so that its labels wrap. With the horizontal
  // bar switched off, a wider widget couldn't be scrolled sideways.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(_scroll);

  // Each of these providers feeds part of the page: sign-in decides the permissions, the links
  // give the owner's name and the right to move, the list gives the parent's name, and the entry
  // gives the body. They can arrive in any order, so each one simply rebuilds everything from what
  // is available at that moment.
  const auto again = [this](const auto&) { rebuild(); };
  _authSubscription = _container.listen(authProvider, again);
  // Links belong to a campaign, so a scope without a campaign ID has none to listen to.
  if (const std::optional<QString> campaignId = _scope.campaignId()) {
    _linksSubscription = _container.listen(homebrewLinksProvider(*campaignId), again);
  }
  _listSubscription = _container.listen(contentProvider(_scope), again);
  _entrySubscription = _container.listen(contentEntryProvider({_scope, contentText(_summary.id())}), again);
  // The first build, so that the page has a body at once, be it only the spinner.
  rebuild();
}

ContentDetailScreen::~ContentDetailScreen() = default;

// Builds the bar from the summary alone, so the title is readable before the entry has loaded. The
// handlers are attached later by the constructor and refreshActions(), which reach the buttons
// through members set after this returns.
QWidget* ContentDetailScreen::topBarOf(ContentDetailScreen* page, const rules::ContentSummary& summary) {
  (void)page;
  auto* copy = new BrindleIconButton(icons::duplicate);
  copy->setObjectName(QStringLiteral("content-copy-to-edit"));
  copy->setTooltip(QStringLiteral("Copy to edit"));
  auto* edit = new BrindleIconButton(icons::edit);
  edit->setObjectName(QStringLiteral("content-edit"));
  edit->setTooltip(QStringLiteral("Edit"));
  auto* more = new BrindleMenuButton(icons::more, {});
  more->setObjectName(QStringLiteral("content-more"));
  more->setTooltip(QStringLiteral("More"));
  return new BrindleTopBar(contentText(summary.name()), {copy, edit, more});
}

// Returns null, and opens nothing, when the context widget isn't inside a PageStack.
Route* ContentDetailScreen::open(QWidget* context, platform::ProviderContainer& container, ContentScope scope,
                                 rules::ContentSummary summary) {
  PageStack* stack = PageStack::of(context);
  if (!stack) return nullptr;
  return stack->push(std::make_unique<BrindleRoute>(
      std::make_unique<ContentDetailScreen>(container, std::move(scope), std::move(summary)), RouteSettings{routeName, {}}));
}

std::optional<QString> ContentDetailScreen::userId() const { return signedInUserId(_container); }

// edit() opens the editor in this scope. An owned entry that is being read through a campaign is
// therefore edited in the homebrew, while an entry without an owner is edited in the scope of the
// page.
ContentScope ContentDetailScreen::homeScope() const { return _summary.ownerId() ? ContentScope::homebrew() : _scope; }

// Nobody may edit while signed out. In the homebrew the user must be the entry's owner; in a
// campaign the decision is left to the scope.
bool ContentDetailScreen::mayEdit() const {
  const std::optional<QString> user = userId();
  if (!user) return false;
  if (_scope.isHomebrew()) return _summary.ownerId() && *_summary.ownerId() == user->toStdString();
  return _scope.canEdit(_summary, *user);
}

// True only when a user is signed in, the page is in a campaign, the entry is that campaign's own
// and written by the user, and the user's homebrew is linked to the campaign. The link matters
// because the page stays in the campaign after the move.
bool ContentDetailScreen::mayMove() const {
  const std::optional<QString> user = userId();
  const std::optional<QString> campaignId = _scope.campaignId();
  if (!user || !campaignId) return false;
  if (_summary.campaignId() != campaignId->toStdString() || _summary.authorId() != user->toStdString()) return false;
  const auto& links = _container.read(homebrewLinksProvider(*campaignId));
  // Until the links have loaded the answer is no. Their arrival triggers rebuild(), which asks
  // again, so the menu item appears then.
  if (!links.hasValue()) return false;
  for (const HomebrewLink& link : *links.value()) {
    if (link.ownerId == *user) return true;
  }
  return false;
}

// Brings the buttons and the menu into line with the current permissions. It reads _entry, so
// rebuild() must have set that first.
void ContentDetailScreen::refreshActions() {
  const bool edits = mayEdit();
  // Only a kind with an editor offers Edit.
  _edit->setVisible(edits && ContentEditorScreen::hasEditor(_container, _summary.kind()));
  // Enabled once the entry has loaded.
  if (_entry) {
    _edit->setOnPressed([this] { platform::detach(edit(), "Editing content", AppLog::shared().failureSink("content")); });
  } else {
    // An empty handler takes away one set by an earlier rebuild, should the entry no longer have a
    // value.
    _edit->setOnPressed({});
  }
  // The menu is put together anew each time, so items vanish as well as appear when rights change.
  // The value strings are the ones chosen() compares against and must stay the same in both
  // places.
  std::vector<BrindleMenuEntry> entries;
  entries.push_back(BrindleMenuItem{.value = QStringLiteral("copy"),
                                    .label = _scope.isHomebrew() ? QStringLiteral("Copy to a campaign…")
                                                                 : QStringLiteral("Copy to another campaign…"),
                                    .key = QStringLiteral("content-more-copy")});
  if (mayMove()) {
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("move"),
                                      .label = QStringLiteral("Move to your homebrew"),
                                      .key = QStringLiteral("content-more-move")});
  }
  if (edits) {
    entries.push_back(
        BrindleMenuItem{.value = QStringLiteral("delete"), .label = QStringLiteral("Delete"), .key = QStringLiteral("content-more-delete")});
  }
  _more->menu().setEntries(std::move(entries));
}

// Reads the providers afresh and replaces title, actions and body. The order matters: _entry is
// set first because refreshActions() and the body both depend on it.
void ContentDetailScreen::rebuild() {
  const auto& entry = _container.read(contentEntryProvider({_scope, contentText(_summary.id())}));
  _entry = entry.value();
  if (auto* title = qobject_cast<BrindleTopBarTitle*>(static_cast<BrindleTopBar*>(topBar())->title())) {
    // The loaded name wins over the summary's, which may be older: after a rename the summary
    // still holds the name from when the page was opened.
    title->setText(contentText(_entry ? _entry->name() : _summary.name()));
  }
  refreshActions();
  QWidget* shown = nullptr;
  // A value is tested before an error, so if the provider holds both, the reader keeps the entry
  // rather than losing it to the error text.
  if (_entry) {
    ContentEntryView::Options options;
    const std::optional<QString> user = userId();
    options.campaignId = _scope.campaignId();
    // Any one of three is enough: the right to edit, being in the homebrew, or being GM of the
    // campaign. This gates the monster's picture and the GM's notes in ContentEntryView.
    options.privileged = mayEdit() || _scope.isHomebrew() ||
                         (_scope.campaign() && _scope.campaign()->role() == CampaignRole::gm);
    if (_entry->parentId()) {
      const auto& list = _container.read(contentProvider(_scope));
      // If the list isn't loaded the view is built without the parent's name, and the list's
      // subscription rebuilds it later.
      if (list.hasValue()) {
        for (const rules::ContentSummary& listed : *list.value()) {
          if (listed.id() == *_entry->parentId()) options.parentName = contentText(listed.name());
        }
      }
    }
    // An owner's name is looked up only inside a campaign and only for an owned entry. It comes
    // from the campaign's links, so an owner who isn't among them stays unnamed.
    if (options.campaignId && _entry->ownerId()) {
      const auto& links = _container.read(homebrewLinksProvider(*options.campaignId));
      if (links.hasValue()) {
        for (const HomebrewLink& link : *links.value()) {
          if (link.ownerId.toStdString() == *_entry->ownerId()) options.ownerName = link.ownerName;
        }
      }
    }
    // At most 860 wide, centred at the top.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    auto* row = new QHBoxLayout;
    auto* view = new ContentEntryView(_container, *_entry, std::move(options), holder);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    // The stretch of 1000 against 1 on either side gives the view nearly all the width until it
    // reaches its maximum; beyond that the sides share the rest equally. In a viewport 1248 wide,
    // the margins leave 1200, the view takes 860 and each side gets 170.
    row->addWidget(view, 1000);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    shown = holder;
  } else if (entry.hasError()) {
    QLabel* problem = styledLabel(describeError(entry.exception()), appTheme().text.bodyMedium.withColor(palette::secondary));
    problem->setObjectName(QStringLiteral("content-problem"));
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    shown = detailCentred(problem);
  } else {
    auto* spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("content-loading"));
    // A range from 0 to 0 makes QProgressBar show a busy animation instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 4);
    shown = detailCentred(spinner);
  }
  // QScrollArea takes ownership of the new widget and deletes the one it held, so no pointer into
  // the previous body may be used after this.
  _scroll->setWidget(shown);
  _shown = shown;
}

void ContentDetailScreen::chosen(const QString& value) {
  if (value == QStringLiteral("copy")) {
    platform::detach(copyElsewhere(), "Copying content", AppLog::shared().failureSink("content"));
  } else if (value == QStringLiteral("move")) {
    platform::detach(moveToHomebrew(), "Moving content", AppLog::shared().failureSink("content"));
  } else if (value == QStringLiteral("delete")) {
    platform::detach(remove(), "Deleting content", AppLog::shared().failureSink("content"));
  }
}

// The replaced route holds this page, so callers must treat it as gone once this returns and do
// nothing more with it. If the page is no longer in a stack, nothing happens.
void ContentDetailScreen::replaceWith(const ContentScope& scope, const rules::ContentSummary& entry) {
  PageStack* stack = PageStack::of(this);
  Route* route = Route::of(this);
  if (!stack || !route) return;
  stack->replace(*route, std::make_unique<BrindleRoute>(std::make_unique<ContentDetailScreen>(_container, scope, entry),
                                                        RouteSettings{routeName, {}}));
}

QCoro::Task<> ContentDetailScreen::edit() {
  if (!_entry) co_return;
  // Copied because a rebuild() during the wait reassigns _entry. The editor's result isn't needed:
  // the page keeps its scope and ID, and the subscriptions refresh it.
  const rules::ContentEntry entry = *_entry;
  const ContentScope home = homeScope();
  (void)co_await ContentEditorScreen::open(this, _container, home, entry.kind(), entry);
}

// Asks for a target if there is a choice, makes the copy, opens the editor on it and finally
// replaces this page with the copy's. The page may be closed during any of the waits, so
// everything needed later sits in locals and self tells whether the page still exists.
QCoro::Task<> ContentDetailScreen::copyToEdit() {
  QPointer<ContentDetailScreen> self = this;
  platform::ProviderContainer& container = _container;
  const rules::ContentSummary summary = _summary;
  const ContentScope scope = _scope;
  ContentScope target = scope;
  // From the homebrew the only target is the homebrew itself, so no question is asked. Otherwise
  // the scope has a campaign, whose name is used for the second option.
  if (!scope.isHomebrew()) {
    auto* options = new QWidget;
    auto* column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* homebrew = new BrindleDialogOption(QStringLiteral("Your homebrew"));
    homebrew->setObjectName(QStringLiteral("copy-target-homebrew"));
    homebrew->setOnTap([homebrew] { closeBrindleDialog(homebrew, QStringLiteral("homebrew")); });
    column->addWidget(homebrew);
    auto* campaign = new BrindleDialogOption(scope.campaign()->name());
    campaign->setObjectName(QStringLiteral("copy-target-campaign"));
    campaign->setOnTap([campaign] { closeBrindleDialog(campaign, QStringLiteral("campaign")); });
    column->addWidget(campaign);
    auto dialog = std::make_unique<BrindleDialog>(QStringLiteral("Copy ") + contentText(summary.name()) + QStringLiteral(" to"),
                                                  options);
    const std::optional<QString> choice = co_await showBrindleDialog<QString>(this, std::move(dialog));
    // No choice means the dialog was closed without picking a target, and nothing has been copied
    // yet.
    if (!choice || !self) co_return;
    if (*choice == QStringLiteral("homebrew")) target = ContentScope::homebrew();
  }
  std::optional<rules::ContentEntry> copy;
  ContentController& controller = container.read(contentProvider(scope).notifier());
  // The controller is that of the source scope, so the target decides which of its calls to use.
  // Homebrew to homebrew, or a campaign to itself, is a copy in place; choosing "Your homebrew" on
  // a campaign page goes through copyToHomebrew().
  const bool inPlace = target == scope;
  // Capturing by reference works because the task is awaited right here: the lambda and the locals
  // it writes to outlive it.
  co_await guarded(this, [&]() -> QCoro::Task<> {
    // Not one conditional expression of two co_awaits: GCC 12 runs both.
    if (inPlace) {
      copy = co_await controller.copy(summary);
    } else {
      copy = co_await controller.copyToHomebrew(summary);
    }
  });
  // Still empty when the copying didn't finish, in which case there is nothing to edit.
  if (!copy || !self) co_return;
  const rules::ContentEntry made = *copy;
  std::optional<rules::ContentEntry> saved = co_await ContentEditorScreen::open(self, container, target, made.kind(), made);
  if (!self) co_return;
  // The copy exists before the editor opens. If the editor returns nothing, the page therefore
  // moves to the copy as it was made, and otherwise to the saved entry.
  self->replaceWith(target, saved ? *saved : made);
}

// Offers the user's other campaigns in a dialog and copies the entry to the chosen one. Unlike
// copyToEdit(), it leaves this page where it is and reports success with a toast.
QCoro::Task<> ContentDetailScreen::copyElsewhere() {
  QPointer<ContentDetailScreen> self = this;
  platform::ProviderContainer& container = _container;
  const rules::ContentSummary summary = _summary;
  const ContentScope scope = _scope;
  std::vector<Campaign> candidates;
  if (const auto& campaigns = container.read(campaignsProvider); campaigns.hasValue()) {
    for (const Campaign& campaign : *campaigns.value()) {
      // Leaves out the campaign the page is in. In the homebrew there is no campaign ID, so
      // nothing equals it and every campaign is offered.
      if (campaign.id() != scope.campaignId()) candidates.push_back(campaign);
    }
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (candidates.empty()) {
    QLabel* none = styledLabel(scope.isHomebrew() ? QStringLiteral("You're in no campaign.")
                                                  : QStringLiteral("You're in no other campaign."),
                               appTheme().text.bodyMedium, content);
    none->setObjectName(QStringLiteral("copy-none"));
    none->setContentsMargins(24, 0, 24, 0);
    column->addWidget(none);
  }
  for (const Campaign& campaign : candidates) {
    auto* option = new BrindleDialogOption(campaign.name());
    option->setObjectName(QStringLiteral("copy-target-") + campaign.id());
    // The dialog's result is the campaign's ID, which is looked up among the candidates again
    // below.
    option->setOnTap([option, id = campaign.id()] { closeBrindleDialog(option, id); });
    column->addWidget(option);
  }
  auto dialog =
      std::make_unique<BrindleDialog>(QStringLiteral("Copy ") + contentText(summary.name()) + QStringLiteral(" to"), content);
  const std::optional<QString> chosenId = co_await showBrindleDialog<QString>(this, std::move(dialog));
  if (!chosenId || !self) co_return;
  std::optional<Campaign> target;
  for (const Campaign& campaign : candidates) {
    if (campaign.id() == *chosenId) target = campaign;
  }
  if (!target) co_return;
  ContentController& controller = container.read(contentProvider(scope).notifier());
  // The result of copyTo() is dropped, so this flag is what records that it ran to the end. A
  // failed copy leaves it false and shows no toast.
  bool copied = false;
  const Campaign to = *target;
  co_await guarded(this, [&]() -> QCoro::Task<> {
    (void)co_await controller.copyTo(summary, to);
    copied = true;
  });
  if (copied && self) {
    BrindleToast::show(self, QStringLiteral("Copied ") + contentText(summary.name()) + QStringLiteral(" to ") + to.name());
  }
}

QCoro::Task<> ContentDetailScreen::moveToHomebrew() {
  QPointer<ContentDetailScreen> self = this;
  const rules::ContentSummary summary = _summary;
  const ContentScope scope = _scope;
  ContentController& controller = _container.read(contentProvider(scope).notifier());
  std::optional<rules::ContentEntry> moved;
  co_await guarded(this, [&]() -> QCoro::Task<> { moved = co_await controller.moveToHomebrew(summary); });
  // The page stays in the campaign's scope, since the linked homebrew keeps the entry in use
  // there. It has to be replaced because _summary still describes the entry from before the move.
  if (moved && self) self->replaceWith(scope, *moved);
}

QCoro::Task<> ContentDetailScreen::remove() {
  QPointer<ContentDetailScreen> self = this;
  const rules::ContentSummary summary = _summary;
  const ContentScope scope = _scope;
  // An owned entry lives in a homebrew that several campaigns may use, so its warning is the
  // stronger one.
  const QString message = summary.ownerId()
                              ? QStringLiteral("It goes from every campaign that uses your homebrew. This can't be undone.")
                              : QStringLiteral("This can't be undone.");
  const bool sure = co_await confirm(this, message, QStringLiteral("Delete ") + contentText(summary.name()) + QStringLiteral("?"));
  if (!sure || !self) co_return;
  ContentController& controller = _container.read(contentProvider(scope).notifier());
  // Set after the awaited call, so the page closes only if the deletion went through.
  bool removed = false;
  co_await guarded(this, [&]() -> QCoro::Task<> {
    co_await controller.remove(summary);
    removed = true;
  });
  if (!removed || !self) co_return;
  PageStack* stack = PageStack::of(self);
  Route* route = Route::of(self);
  if (!stack || !route) co_return;
  // Usually this page is on top and is popped. If another page was opened over it during the wait,
  // popping would close that one, so this route is taken out by itself.
  if (stack->current() == route) {
    stack->pop();
  } else {
    stack->removeRoute(*route);
  }
}

}  // namespace app
