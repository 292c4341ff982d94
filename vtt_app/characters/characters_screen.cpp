/*
 * Builds a campaign's character page from provider state and replaces its list widget whenever
 * that state changes. The constructor lays out the fixed parts once, subscribes to four providers
 * and builds the first content. Each notification goes through rebuildLater() to rebuild(), which
 * reads the providers again and shows a problem, a loading line, an empty state or rows. A row
 * only lays out, paints and reports presses; what it can do comes from the callbacks buildRows()
 * gives it, and those lead back into the page's own methods. Deleting runs as a coroutine, so it
 * has to check that the page still exists after its dialog.
 */
#include "vtt_app/characters/characters_screen.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/characters/character_row_text.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/move_character.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"
// The rules name a member `slots`, which Qt defines as a macro.
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

constexpr int listPortrait = 40;
constexpr int listPadding = 12;
constexpr int listMenuBox = 28;
constexpr int listChevron = 20;

// Stands in for an empty name wherever text is shown: the row's label, its painted name and the
// delete question. The portrait gets the raw name instead.
QString listedName(const Character& character) {
  return character.name().isEmpty() ? QStringLiteral("Unnamed") : character.name();
}

// Travels through the menu as an int: the constructor casts each value into its entry, and the
// selection callback casts it back.
enum class ListRowAction { edit, remove };

}  // namespace

// ---- a row ----

CharacterListRow::CharacterListRow(Character character, QString subtitle, Actions actions, QWidget* parent)
    : BrindlePress(parent), _character(std::move(character)), _subtitle(std::move(subtitle)), _actions(std::move(actions)) {
  // From here on the members are read, not the parameters, which have already been moved from.
  setObjectName(QStringLiteral("characters.row.") + _character.id());
  // Painting and child placement compute from rowHeight rather than height(), so they rely on this
  // fixed height.
  setFixedHeight(rowHeight);
  setSemantics(BrindleSemantics{.label = listedName(_character) + QStringLiteral(", ") + _subtitle});
  setOnTap(_actions.open);
  _portrait = new Portrait(std::nullopt, _character.name(), listPortrait, this);
  // Presses on the portrait fall through to the row, so it opens the character like the rest of
  // the row.
  _portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
  std::vector<BrindleMenuEntry> entries;
  if (_actions.edit) {
    entries.push_back(BrindleMenuItem{.value = static_cast<int>(ListRowAction::edit),
                                      .label = _character.draft() ? QStringLiteral("Continue") : QStringLiteral("Edit"),
                                      .key = QStringLiteral("characters.edit")});
  }
  if (_actions.remove) {
    entries.push_back(BrindleMenuItem{.value = static_cast<int>(ListRowAction::remove),
                                      .label = QStringLiteral("Delete"),
                                      .key = QStringLiteral("characters.delete")});
  }
  // With neither callback set, no button is made and _menu stays null. openMenu(), textBox() and
  // resizeEvent() all test for that.
  if (!entries.empty()) {
    _menu = new BrindleMenuButton(icons::more, std::move(entries), this);
    _menu->setObjectName(objectName() + QStringLiteral(".menu"));
    _menu->setIconSize(20);
    _menu->setTooltip(QStringLiteral("Character actions"));
    // The row is the Tab stop; its menu opens from the button or a right click.
    _menu->setFocusPolicy(Qt::NoFocus);
    _menu->setOnSelected([this](const QVariant& value) {
      const auto action = static_cast<ListRowAction>(value.toInt());
      if (action == ListRowAction::edit && _actions.edit) _actions.edit();
      if (action == ListRowAction::remove && _actions.remove) _actions.remove();
    });
  }
  if (_character.aiGenerated()) {
    _aiMark = new BrindleAiGlyph(false, std::nullopt, this);
    _aiMark->setObjectName(QStringLiteral("ai-mark"));
  }
}

void CharacterListRow::openMenu() {
  // One right click can bring both a mouse press and a context menu event, and each handler calls
  // this. The isOpen() test makes the second call do nothing while the menu is still showing.
  if (_menu && !_menu->menu().isOpen()) _menu->open();
}

// The space for name and subtitle, shared by painting and by placing the AI mark so that the two
// agree. In a row 400 wide the left edge is 12 + 40 + 12 = 64. With a menu at x = 336 the right
// edge is 328, giving a width of 264; without one it is 400 - 12 - 20 - 8 = 360, giving 296. A
// very narrow row yields zero width, never a negative one.
QRectF CharacterListRow::textBox() const {
  const double left = listPadding + listPortrait + 12;
  const double right = _menu ? _menu->x() - 8 : width() - listPadding - listChevron - 8;
  return {left, 10, std::max(0.0, right - left), rowHeight - 20.0};
}

void CharacterListRow::resizeEvent(QResizeEvent* event) {
  BrindlePress::resizeEvent(event);
  _portrait->setGeometry(listPadding, (rowHeight - listPortrait) / 2, listPortrait, listPortrait);
  // The menu must be placed before the mark, because textBox() reads the menu's x. In a row 400
  // wide it goes to 400 - 12 - 20 - 4 - 28 = 336, which leaves 4 between it and the chevron.
  if (_menu) {
    _menu->setGeometry(width() - listPadding - listChevron - 4 - listMenuBox, (rowHeight - listMenuBox) / 2,
                       listMenuBox, listMenuBox);
  }
  if (_aiMark) placeCharacterRowMark(*_aiMark, textBox(), listedName(_character));
}

void CharacterListRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(state.wash());
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
  // The last argument is the mark's width plus a gap of 6, or 0 without a mark. The mark is a
  // child widget, so it is not drawn here.
  paintCharacterRowText(painter, textBox(), listedName(_character), _subtitle, _aiMark ? _aiMark->width() + 6 : 0);
  paintIcon(painter, icons::chevronRight,
            QRectF(width() - listPadding - listChevron, (rowHeight - listChevron) / 2.0, listChevron, listChevron),
            palette::secondary);
}

void CharacterListRow::mousePressEvent(QMouseEvent* event) {
  // A right click opens the menu, never the character; without edit rights it does nothing.
  if (event->button() == Qt::RightButton) {
    // Returning before the base handler keeps a right press from starting a tap.
    event->accept();
    openMenu();
    return;
  }
  BrindlePress::mousePressEvent(event);
}

// Also covers context menu requests that come without a mouse press, such as the keyboard's menu
// key.
void CharacterListRow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  openMenu();
}

// ---- the page ----

CharactersScreen::CharactersScreen(platform::ProviderContainer& container, Campaign campaign,
                                   std::optional<QString> backLabel, OpenSheet onOpenSheet, QWidget* parent)
    : TitleScreen({}, pageWidth, parent),
      _container(container),
      _campaign(std::move(campaign)),
      _onOpenSheet(std::move(onOpenSheet)) {
  setObjectName(QStringLiteral("characters"));
  // Lets the page itself hold keyboard focus, so keyPressEvent() can receive Escape even when no
  // control inside has it.
  setFocusPolicy(Qt::StrongFocus);
  TitlePanel* box = panel();
  box->column()->setSpacing(0);
  auto* back = new TitleBackLink(backLabel.value_or(_campaign.name()), box);
  back->setObjectName(QStringLiteral("characters.back"));
  box->column()->addWidget(back, 0, Qt::AlignLeft);
  box->addSpace(20);
  auto* heading = new TitleHeading(QStringLiteral("Characters"), 30, palette::onSurface, box);
  heading->setObjectName(QStringLiteral("characters.heading"));
  box->addWidget(heading);
  box->addSpace(10);
  box->addWidget(new BrindleNameRule(box));
  box->addSpace(10);
  _summary = titleText({}, appTheme().text.bodyMedium.withColor(palette::secondary), box);
  _summary->setObjectName(QStringLiteral("characters.summary"));
  box->addWidget(_summary);
  box->addSpace(20);
  // A lasting holder for the changing part. rebuild() swaps the single widget in its layout, while
  // the heading and summary label above stay the same objects.
  auto* body = new QWidget(box);
  _body = titleColumn(body);
  box->addWidget(body);

  auto* newKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
  // The shortcut fires only while focus is on the page or inside it, so other pages in the same
  // window don't trigger it.
  newKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(newKey, &QShortcut::activated, this, [this] { newCharacter(); });

  const QString id = _campaign.id();
  // The subscriptions are stored in members so that they last as long as the page. The callbacks
  // ignore the value passed to them, since rebuild() reads the current state itself.
  _list = container.listen(charactersProvider(id), [this](const auto&) { rebuildLater(); });
  _library = container.listen(contentLibraryProvider(id), [this](const auto&) { rebuildLater(); });
  _members = container.listen(membersProvider(id), [this](const auto&) { rebuildLater(); });
  _auth = container.listen(authProvider, [this](const auto&) { rebuildLater(); });
  // The first build runs directly, so the page has content before it is shown. It needs _summary
  // and _body, so it must come after the layout above.
  rebuild();
}

Route* CharactersScreen::open(QWidget* context, platform::ProviderContainer& container, Campaign campaign,
                              std::optional<QString> backLabel, OpenSheet onOpenSheet) {
  auto page = std::make_unique<CharactersScreen>(container, std::move(campaign), std::move(backLabel),
                                                 std::move(onOpenSheet));
  return openTitlePage(context, std::move(page), QStringLiteral("characters"));
}

// Three characters with two owned give "3 characters · 2 yours". A single owned one gives "1
// character · all yours", because the equality test comes before the count. Without a signed-in
// user nothing counts as owned and only the total is shown.
QString CharactersScreen::summary(const std::vector<Character>& characters, const std::optional<QString>& userId) {
  // Must come first: with no characters, owned and size would both be 0 and the line would claim
  // "all yours".
  if (characters.empty()) return QStringLiteral("No characters yet.");
  const std::size_t owned = static_cast<std::size_t>(std::count_if(
      characters.begin(), characters.end(), [&](const Character& each) { return userId && each.ownerId() == *userId; }));
  QString line = characters.size() == 1 ? QStringLiteral("1 character")
                                        : QString::number(characters.size()) + QStringLiteral(" characters");
  if (owned == characters.size()) return line + QStringLiteral(" · all yours");
  if (owned > 0) return line + QStringLiteral(" · ") + QString::number(owned) + QStringLiteral(" yours");
  return line;
}

// Joins up to three parts in a fixed order: unfinished, classes, owner. An unfinished character
// without classes that belongs to the user reads "Unfinished · Not built yet · Yours".
QString CharactersScreen::subtitleOf(const Character& character, const rules::ContentLibrary* library,
                                     const std::optional<std::map<QString, QString>>& members,
                                     const std::optional<QString>& userId) {
  QStringList parts;
  if (character.draft()) parts << QStringLiteral("Unfinished");
  const std::vector<rules::ClassLevel>& classes = character.build().classes();
  if (classes.empty()) {
    parts << QStringLiteral("Not built yet");
  } else {
    QStringList named;
    for (const rules::ClassLevel& each : classes) {
      // A null library and an id it doesn't know end the same way, as "Class" followed by the
      // level, so rows can be shown before the library has loaded.
      const rules::ContentEntry* entry =
          library ? library->ofKindById(rules::ContentKind::characterClass, each.classId()) : nullptr;
      const QString name = entry ? QString::fromStdString(entry->name()) : QStringLiteral("Class");
      named << name + QLatin1Char(' ') + QString::number(each.level());
    }
    parts << named.join(QStringLiteral(" / "));
  }
  // The user's own characters are recognised without the member list. For others, a loaded list
  // that lacks the owner gives "Former player", while a list not yet loaded adds nothing, so
  // nobody is called former too early.
  if (userId && character.ownerId() == *userId) {
    parts << QStringLiteral("Yours");
  } else if (members) {
    const auto found = members->find(character.ownerId());
    parts << (found != members->end() ? found->second : QStringLiteral("Former player"));
  }
  return parts.join(QStringLiteral(" · "));
}

// Searches only the current _built. A replaced widget may still be waiting for deletion, and its
// rows must not be counted.
std::vector<CharacterListRow*> CharactersScreen::rows() const {
  std::vector<CharacterListRow*> shown;
  if (!_built) return shown;
  for (CharacterListRow* row : _built->findChildren<CharacterListRow*>()) shown.push_back(row);
  return shown;
}

bool CharactersScreen::isGm() const { return _campaign.role() == CampaignRole::gm; }

// Read afresh on each call and empty when there is no builder, so callers test the result before
// calling it.
SheetBuilderOpener CharactersScreen::builder() const { return _container.read(charactersBuilderProvider); }

void CharactersScreen::rebuildLater() {
  // Lists change inside the callbacks of the very rows a rebuild replaces: rebuild once the event loop turns.
  if (_rebuildQueued) return;
  // Several notifications in one turn of the event loop, say list and members together, lead to
  // one rebuild. The flag is cleared before rebuild() runs, so a change arriving during it queues
  // another. Having the page as the timer's context drops the call if the page is destroyed first.
  _rebuildQueued = true;
  QTimer::singleShot(0, this, [this] {
    _rebuildQueued = false;
    rebuild();
  });
}

void CharactersScreen::rebuild() {
  const auto& list = _container.read(charactersProvider(_campaign.id()));
  // Null means no value yet, which differs from an empty list: the first hides the summary, the
  // second reads "No characters yet."
  const std::vector<Character>* characters = list.value() ? &*list.value() : nullptr;
  const std::optional<QString> userId = signedInUserId(_container);
  _summary->setText(characters ? summary(*characters, userId) : QString());
  _summary->setVisible(characters != nullptr);

  if (_built) {
    // The old widget leaves the layout and is hidden at once, so old and new never show together.
    // Its deletion waits for the event loop, because code of one of its controls may still be
    // running.
    _body->removeWidget(_built);
    _built->hide();
    _built->deleteLater();
  }
  // Must be emptied before building, since the branches below and buildRows() add the new controls
  // to it.
  _focusFields.clear();
  auto* built = new QWidget;
  QVBoxLayout* column = titleColumn(built);
  // An error takes over the page only when there is no value. If a list is still held, it stays on
  // show despite the error.
  if (!characters && list.hasError()) {
    auto* problem = new PanelProblem(describeError(list.exception()), true, built);
    problem->setObjectName(QStringLiteral("characters.problem"));
    column->addWidget(problem);
    column->addSpacing(14);
    auto* retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, built);
    retry->setObjectName(QStringLiteral("characters.retry"));
    // Only invalidates the provider; the page changes when its own subscription reports the new
    // state.
    retry->setOnPressed([this] { _container.invalidate(charactersProvider(_campaign.id())); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    _focusFields.emplace_back(retry);
  } else if (!characters) {
    QWidget* loading = titleProgressLine(QStringLiteral("Gathering the characters…"), built);
    loading->setObjectName(QStringLiteral("characters.loading"));
    column->addWidget(loading);
  } else if (characters->empty()) {
    column->addWidget(titleText(QStringLiteral("Make yours to bring it to the table."), appTheme().text.bodyLarge, built));
    column->addSpacing(20);
    if (builder()) {
      auto* make = new TitlePrimaryButton(QStringLiteral("New character"), false, built);
      make->setObjectName(QStringLiteral("characters.new"));
      make->setOnPressed([this] { newCharacter(); });
      column->addWidget(make);
      column->addSpacing(12);
      _focusFields.emplace_back(make);
    }
    // Passing false leaves out the tonal "New character" button, since the primary one above
    // already offers it.
    column->addWidget(buildButtons(built, false));
  } else {
    column->addWidget(buildRows(*characters));
    column->addSpacing(20);
    column->addWidget(buildButtons(built, true));
  }
  _body->addWidget(built);
  _built = built;
  // Runs after the new widget is in the layout. The fields are the retry button, the primary
  // button or the first row, and none while loading.
  settleTitleFocus(this, _focusFields);
}

QWidget* CharactersScreen::buildRows(const std::vector<Character>& characters) {
  auto* block = new QWidget;
  QVBoxLayout* column = titleColumn(block);
  const std::optional<QString> userId = signedInUserId(_container);
  const auto& library = _container.read(contentLibraryProvider(_campaign.id()));
  const rules::ContentLibrary* classes = library.value() ? &*library.value() : nullptr;
  // Stays empty until the members have loaded, which subtitleOf() tells apart from a loaded list
  // without the owner.
  std::optional<std::map<QString, QString>> members;
  if (const auto& listed = _container.read(membersProvider(_campaign.id())).value()) {
    members.emplace();
    for (const CampaignMember& member : *listed) (*members)[member.userId()] = member.displayName();
  }
  const bool building = static_cast<bool>(builder());
  bool first = true;
  for (const Character& character : characters) {
    if (!first) column->addWidget(brindleDivider(block));
    // A game master may edit every character, another user only their own. Without a signed-in
    // user the ownership test fails.
    const bool mayEdit = isGm() || (userId && character.ownerId() == *userId);
    // The callbacks copy the character, because the provider's list may be replaced while the row
    // still exists.
    CharacterListRow::Actions actions{.open = [this, character, mayEdit] { openCharacter(character, mayEdit); }};
    if (mayEdit && building) {
      actions.edit = [this, character] {
        // The builder is looked up again at the moment of choosing, so the entry does nothing if
        // it has gone since the row was built.
        if (const SheetBuilderOpener open = builder()) {
          open(this, _container, CharacterHome::inCampaign(_campaign), character, false);
        }
      };
    }
    if (mayEdit) {
      actions.remove = [this, character] {
        // The callback can't await, so the coroutine is detached and its failures go to the app
        // log.
        platform::detach(deleteCharacter(character), "Deleting a character", AppLog::shared().failureSink("app"));
      };
    }
    auto* row = new CharacterListRow(character, subtitleOf(character, classes, members, userId), std::move(actions), block);
    column->addWidget(row);
    // Only the first row joins the focus fields, however long the list is.
    if (first) _focusFields.emplace_back(row);
    first = false;
  }
  return block;
}

QWidget* CharactersScreen::buildButtons(QWidget* parent, bool full) {
  auto* group = new QWidget(parent);
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // Equal stretches on both sides keep the buttons centred, whether there is one or two.
  row->addStretch(1);
  if (full && builder()) {
    auto* make = new BrindleButton(QStringLiteral("New character"), BrindleButtonKind::tonal, group);
    make->setObjectName(QStringLiteral("characters.new"));
    // The key label as the settings write it: the key names joined by "+".
    make->setToolTip(QStringLiteral("New character (") + QStringList{QStringLiteral("Ctrl"), QStringLiteral("N")}.join('+') +
                     QLatin1Char(')'));
    make->setOnPressed([this] { newCharacter(); });
    row->addWidget(make);
  }
  auto* bring = new BrindleButton(QStringLiteral("Bring a character"), BrindleButtonKind::tonal, group);
  bring->setObjectName(QStringLiteral("characters.bring"));
  bring->setOnPressed([this] {
    platform::detach(bringCharacter(this, _container, _campaign), "Bringing a character",
                     AppLog::shared().failureSink("app"));
  });
  row->addWidget(bring);
  row->addStretch(1);
  return group;
}

void CharactersScreen::newCharacter() {
  // A character without an id: the builder starts a new one in this campaign.
  if (const SheetBuilderOpener open = builder()) open(this, _container, CharacterHome::inCampaign(_campaign), Character(), false);
}

// The builder opens only for an unfinished character, with edit rights, while a builder exists.
// Missing any of the three, for instance a draft viewed by another player, the sheet opens
// instead.
void CharactersScreen::openCharacter(const Character& character, bool mayEdit) {
  if (character.draft() && mayEdit) {
    if (const SheetBuilderOpener open = builder()) {
      open(this, _container, CharacterHome::inCampaign(_campaign), character, false);
      return;
    }
  }
  openSheet(character.id());
}

void CharactersScreen::openSheet(const QString& characterId) {
  if (_onOpenSheet) {
    // Popping may destroy this page and its members, so the callback is copied to a local before
    // the pop and called through that copy.
    const OpenSheet onOpenSheet = _onOpenSheet;
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
    onOpenSheet(characterId);
    return;
  }
  // Without a callback the sheet opens from here and this page is not popped.
  CharacterSheetScreen::open(this, _container, CharacterHome::inCampaign(_campaign), characterId,
                             [](const std::exception_ptr& error) { return describeError(error); });
}

// Takes the character by value: the coroutine's own copy outlives the row that started it, which a
// rebuild may delete while the dialog is open.
QCoro::Task<> CharactersScreen::deleteCharacter(Character character) {
  const QPointer<CharactersScreen> self = this;
  QString message = QStringLiteral("This can't be undone.");
  QString title = QStringLiteral("Delete ") + listedName(character) + QLatin1Char('?');
  const bool yes = co_await confirm(this, std::move(message), std::move(title));
  // The page may have been destroyed while the question was open, so self must be checked before
  // any member is used again.
  if (!yes || !self) co_return;
  const Route* route = Route::of(self);
  // A yes is dropped if this page's route is no longer the active one. A page without a route
  // carries on.
  if (route && !route->isActive()) co_return;
  CharactersController& controller = _container.read(charactersProvider(_campaign.id()).notifier());
  std::function<QCoro::Task<>()> action = [&controller, character]() -> QCoro::Task<> {
    co_await controller.remove(character);
  };
  // The row is not removed here; it goes when the character list changes and the page rebuilds.
  co_await guarded(this, std::move(action));
}

void CharactersScreen::keyPressEvent(QKeyEvent* event) {
  // Only a plain Escape closes the page. With a modifier held, it goes to the base class like
  // other keys.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
    return;
  }
  TitleScreen::keyPressEvent(event);
}

}  // namespace app::characters
