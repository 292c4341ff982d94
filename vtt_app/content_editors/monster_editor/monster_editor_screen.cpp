/*
 * Runs a full-page editor for one monster: the stat block on the left, a side panel for the picked
 * part on the right, and the save and cancel buttons below. The page state owns one draft of the
 * monster's JSON; views change it through callbacks that end in `rebuild`, which brings the
 * header, body, side panel and foot in line with the state. A generation counter tells the views
 * when the draft object itself was replaced, so they're made anew instead of refreshed. Saving,
 * leaving and JSON editing are coroutines that check the page still exists after each wait. The
 * static functions at the end open the page and hand back the stored entry.
 */
#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStringList>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/wizard/token_image_picker.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/edit_json_dialog.h"
#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_app/content_editors/monster_editor/monster_page.h"
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"
#include "vtt_app/content_editors/monster_editor/start_from_dialog.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/entry_uses.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/monster_numbers.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app::content_editors {

namespace {

constexpr int kSideWidth = 400;
constexpr int kPageWidth = 720;
constexpr int kHeaderHeight = 52;
constexpr QColor kErrorText = argb(0xFFF6C9C4);
// The side panel's ground, darker than the stat block's.
constexpr QColor kSideGround = argb(0x59000000);

// The size is passed along, so the view needs no terminating null and may be empty.
QString fromStd(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The side panel's text form of a pick, for its key.
QString pickKey(const std::optional<MonsterPick>& pick) { return pick ? monsterPartKey(*pick) : QStringLiteral("about"); }

// The stat block area's ground: a press that no part of the stat block takes closes the inspector.
class MonsterAreaGround final : public QWidget {
 public:
  MonsterAreaGround(std::function<void()> onEmptyPress, QWidget* parent = nullptr)
      : QWidget(parent), _onEmptyPress(std::move(onEmptyPress)) {}

 protected:
  // A press reaches this widget when it lands on bare ground or when a child ignored it. Only the
  // left button runs the callback, but each press is accepted, so none travels on to the scroll
  // area behind.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && _onEmptyPress) _onEmptyPress();
    event->accept();
  }

 private:
  std::function<void()> _onEmptyPress;
};

// The side panel's darker ground.
// The stat block's row: the page is centred at its own width. A centred item counts as unbounded in a box's
// sums, so the box asked the page's height at the whole row's width, where no paragraph is drawn: each changed
// text was broken and shaped once more per key. Here the height is asked at the width the page is given.
class MonsterAreaRow final : public QHBoxLayout {
 public:
  using QHBoxLayout::QHBoxLayout;

  // With side margins of 24, a row 1000 wide leaves 952; a page whose size hint is 720 wide is
  // then measured at 720, and its height plus the top and bottom margins is returned. In a row 500
  // wide the same page is measured at 452. With no single item, or one without height-for-width,
  // the box's own sum is used.
  int heightForWidth(int width) const override {
    QLayoutItem* page = count() == 1 ? itemAt(0) : nullptr;
    if (!page || !page->hasHeightForWidth()) return QHBoxLayout::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int room = std::max(0, width - margins.left() - margins.right());
    return page->heightForWidth(std::min(room, page->sizeHint().width())) + margins.top() + margins.bottom();
  }
};

class MonsterSideGround final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // A translucent fill as tall as the panel is filled on the raster engine's threads; the kept ground is
    // blended directly.
    const qreal ratio = devicePixelRatioF();
    // The kept image is sized in device pixels: a panel of 400 by 600 at a ratio of 1.5 needs 600
    // by 900. Without the ratio the ground would be stretched on a scaled screen.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) return;
    // The image is made again only when the size or the ratio changes, for instance when the
    // window moves to a screen with another scale. Other paints reuse it and redraw just the
    // exposed region.
    if (_ground.size() != pixels || _ground.devicePixelRatio() != ratio) {
      _ground = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      _ground.setDevicePixelRatio(ratio);
      _ground.fill(kSideGround);
    }
    QPainter painter(this);
    drawImageByRects(painter, _ground, event->region(), rect());
  }

 private:
  QImage _ground;
};

// Holds a replaced draft until the views that read it are gone.
class MonsterDraftKeeper final : public QObject {
 public:
  explicit MonsterDraftKeeper(std::unique_ptr<rules::MonsterDraft> draft) : _draft(std::move(draft)) {}

 private:
  std::unique_ptr<rules::MonsterDraft> _draft;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The page.

MonsterEditorScreenState::MonsterEditorScreenState(platform::ProviderContainer& container, ContentScope scope,
                                                   std::optional<rules::ContentEntry> entry, base::Json initialData,
                                                   QString startLabel, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _scope(std::move(scope)),
      _entry(std::move(entry)),
      _startLabel(std::move(startLabel)) {
  setObjectName(QStringLiteral("monster-editor"));
  setFocusPolicy(Qt::StrongFocus);
  // The draft writes its first keys as it is made; the comparison starts after them, so an untouched page
  // leaves without asking.
  _draft = std::make_unique<rules::MonsterDraft>(std::move(initialData));
  // A new monster takes the name of what it was started from, which may be empty. The name is kept
  // beside the draft, not in its data, and must be set before the first snapshot, since the
  // snapshot holds both.
  _name = _entry ? fromStd(_entry->name()) : _startLabel;
  _start = snapshot();

  // The callback does nothing; the subscription itself is what is wanted, kept in a member for as
  // long as the page lives, so the controller that `save` reads is listened to the whole time.
  _listWatch = _container.listen(contentProvider(_scope), [](const auto&) {});
  _libraryWatch = _container.listen(scopeLibraryProvider(_scope), [this](const auto&) { libraryChanged(); });
  // A library that is already loaded is taken here. One still loading leaves the condition names
  // empty until `libraryChanged` fills them in.
  const platform::AsyncValue<rules::ContentLibrary>& library = _container.read(scopeLibraryProvider(_scope));
  if (library.hasValue()) _library = *library.value();
  for (const rules::ContentEntry* condition : _library.inUse(rules::ContentKind::condition)) {
    _conditions.push_back(fromStd(condition->name()));
  }

  // The panel over the title backdrop.
  _bed = new QWidget;
  auto* backdrop = new TitleBackdrop(_bed, this);
  backdrop->setObjectName(QStringLiteral("monster-backdrop"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(backdrop);

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(inner);
  header->setFixedHeight(kHeaderHeight);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 0, 12, 0);
  headerRow->setSpacing(8);
  _caption = styledLabel(QString(), appTheme().text.labelLarge.withColor(kMonsterMuted), header);
  _caption->setObjectName(QStringLiteral("monster-caption"));
  headerRow->addWidget(_caption, 0, Qt::AlignVCenter);
  if (_entry && _entry->aiGenerated()) {
    auto* mark = new BrindleAiMark(header);
    mark->setObjectName(QStringLiteral("ai-mark"));
    headerRow->addWidget(mark, 0, Qt::AlignVCenter);
  }
  headerRow->addStretch(1);
  _more = new BrindleMenuButton(icons::more, {BrindleMenuItem{.value = QStringLiteral("json"),
                                                              .label = QStringLiteral("Edit as JSON…"),
                                                              .key = QStringLiteral("edit-json")}},
                                header);
  _more->setObjectName(QStringLiteral("monster-more"));
  _more->setTooltip(QStringLiteral("More"));
  // The callbacks hold a guarded pointer, because a button or a task may call back after the page
  // is gone; the pointer is then null and the call does nothing.
  const QPointer<MonsterEditorScreenState> self = this;
  _more->setOnSelected([self](const QVariant& value) {
    if (self && value.toString() == QStringLiteral("json")) self->runTask(self->editJson(), "Editing a monster as JSON");
  });
  headerRow->addWidget(_more, 0, Qt::AlignVCenter);
  _close = new BrindleIconButton(icons::close, header);
  _close->setObjectName(QStringLiteral("monster-close"));
  _close->setTooltip(QStringLiteral("Close (Esc)"));
  _close->setOnPressed([self] {
    if (self) self->runTask(self->leave(), "Leaving the monster editor");
  });
  headerRow->addWidget(_close, 0, Qt::AlignVCenter);
  column->addWidget(header);
  column->addWidget(brindleDivider(inner));

  _bodyRow = new QWidget(inner);
  _row = new QHBoxLayout(_bodyRow);
  _row->setContentsMargins(0, 0, 0, 0);
  _row->setSpacing(0);
  _area = new QScrollArea(_bodyRow);
  _area->setObjectName(QStringLiteral("monster-area"));
  makeScrollClear(*_area);
  _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _row->addWidget(_area, 1);
  _row->addWidget(brindleDivider(_bodyRow, Qt::Vertical));
  _side = new MonsterSideGround(_bodyRow);
  _side->setObjectName(QStringLiteral("monster-side"));
  _side->setFixedWidth(kSideWidth);
  auto* sideColumn = new QVBoxLayout(_side);
  sideColumn->setContentsMargins(0, 0, 0, 0);
  _row->addWidget(_side);
  column->addWidget(_bodyRow, 1);
  column->addWidget(brindleDivider(inner));

  auto* foot = new QWidget(inner);
  auto* footRow = new QHBoxLayout(foot);
  footRow->setContentsMargins(20, 12, 20, 12);
  footRow->setSpacing(8);
  auto* icon = new BrindleIconMark(icons::errorMark, palette::error, 18, foot);
  icon->setObjectName(QStringLiteral("monster-error-icon"));
  _errorIcon = icon;
  _errorLine = styledLabel(QString(), appTheme().text.bodyMedium.withColor(kErrorText), foot);
  _errorLine->setObjectName(QStringLiteral("monster-error"));
  _errorLine->setWordWrap(true);
  auto* errorRow = new QWidget(foot);
  errorRow->setObjectName(QStringLiteral("monster-error-row"));
  auto* errorLayout = new QHBoxLayout(errorRow);
  errorLayout->setContentsMargins(0, 0, 0, 0);
  errorLayout->setSpacing(8);
  icon->setParent(errorRow);
  errorLayout->addWidget(icon, 0, Qt::AlignTop);
  errorLayout->addWidget(_errorLine, 1);
  footRow->addWidget(errorRow, 1);
  _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text, foot);
  _cancel->setObjectName(QStringLiteral("monster-cancel"));
  footRow->addWidget(_cancel);
  _primary = new BrindleButton(QString(), BrindleButtonKind::primary, foot);
  _primary->setObjectName(QStringLiteral("monster-save"));
  footRow->addWidget(_primary);
  column->addWidget(foot);

  auto* panel = new TitleSpreadPanel(inner);
  panel->setObjectName(QStringLiteral("monster-panel"));
  // The map, the shadow and the fill under the page are painted once per size, not on every key.
  panel->keepGround();
  _panel = panel;
  _settle = new TitleSettleIn(_panel, 0, _bed);

  // The filter sits on the application, since Esc is delivered to the focused child first, and a
  // text field could use it up before this page saw it. The destructor takes the filter off again.
  qApp->installEventFilter(this);
  rebuild();
}

// Members are destroyed before the QWidget base deletes its children. Left to that order, the
// draft would be gone while the stat block and the editors still pointed at it, so the widget that
// carries the panel is deleted by hand first.
MonsterEditorScreenState::~MonsterEditorScreenState() {
  qApp->removeEventFilter(this);
  // The views hold the draft's data; they go first.
  delete _settle;
}

MonsterPage* MonsterEditorScreenState::statBlock() const { return _statBlock.data(); }
MonsterPartEditor* MonsterEditorScreenState::partEditor() const { return _partEditor.data(); }

// The name and the written data as one JSON text. It serves two uses: `changed` compares it with
// the text taken at the start, and `openPart` keeps one that `revert` parses back. A field left
// out here could be neither noticed as changed nor restored.
std::string MonsterEditorScreenState::snapshot() const {
  base::Json both = base::Json::object();
  both["name"] = _name.toStdString();
  both["data"] = _draft->writtenData();
  return both.dump();
}

bool MonsterEditorScreenState::changed() const { return snapshot() != _start; }

// Reads the draft afresh on each call. An empty result means the rules can't read the data, which
// can happen after editing it as JSON; the body then shows a line of text in place of the stat
// block, and `save` refuses.
std::optional<rules::MonsterData> MonsterEditorScreenState::monster() const {
  try {
    return rules::MonsterData::fromJson(_draft->data());
  } catch (...) {
    return std::nullopt;
  }
}

// A missing section, or one that isn't a list, becomes an empty list in the draft itself, so even
// callers that only want a count may write to it. The reference points into the current draft and
// must not be kept across `replaceDraft`.
base::Json& MonsterEditorScreenState::entries(rules::MonsterSection section) {
  base::Json& list = _draft->data()[std::string(rules::sectionWords(section).key)];
  if (!list.is_array()) list = base::Json::array();
  return list;
}

std::optional<QString> MonsterEditorScreenState::portraitCampaign() const {
  // Another owner's homebrew linked into a campaign keeps to that owner's images: the user's homebrew ones.
  if (!_scope.campaignId()) return std::nullopt;
  if (_entry && _entry->ownerId()) return std::nullopt;
  return _scope.campaignId();
}

void MonsterEditorScreenState::libraryChanged() {
  const platform::AsyncValue<rules::ContentLibrary>& value = _container.read(scopeLibraryProvider(_scope));
  // While the library loads or has failed, the last good one is kept. The same library again needs
  // no work.
  if (!value.hasValue() || value.value()->isSameAs(_library)) return;
  _library = *value.value();
  std::vector<QString> names;
  for (const rules::ContentEntry* condition : _library.inUse(rules::ContentKind::condition)) {
    names.push_back(fromStd(condition->name()));
  }
  // Most library changes don't touch the conditions, so the names are compared before being
  // replaced. No rebuild follows either way, which leaves an editor that is being typed in alone.
  if (names == _conditions) return;
  _conditions = std::move(names);
  // The open part editor takes the new names when it is next built.
}

// ---- picks

void MonsterEditorScreenState::openPart(const std::optional<MonsterPick>& pick) {
  if (_saving) return;
  // Picking the part that is already open must not move its Esc point, or the edits made since it
  // was opened could no longer be undone.
  if (pick == _picked) return;
  _picked = pick;
  // Each newly opened part gets its own Esc point. Going from hit points to speed takes a new
  // snapshot, so Esc then undoes the speed edits and keeps those to the hit points. Closing drops
  // the snapshot.
  _before = pick ? std::optional<std::string>(snapshot()) : std::nullopt;
  rebuild();
}

// The numbers that follow from others are worked out before the views read them; in the other
// order the page would show the old values until the next change.
void MonsterEditorScreenState::changedData() {
  _draft->workOut();
  rebuild();
}

void MonsterEditorScreenState::rename(const QString& name) {
  _name = name;
  rebuild();
}

// Esc works in two steps: with a part open it undoes that part's edits and closes it, and with
// none open it leaves the page, asking first if something changed.
void MonsterEditorScreenState::escape() {
  if (_saving) return;
  if (!_picked) {
    runTask(leave(), "Leaving the monster editor");
    return;
  }
  revert();
}

void MonsterEditorScreenState::revert() {
  if (!_before) return;
  base::Json before = base::Json::parse(*_before);
  _name = QString::fromStdString(before["name"].get<std::string>());
  // The pick and the snapshot are cleared before the draft is replaced, because `replaceDraft`
  // rebuilds at once and would otherwise open an editor for the part being closed.
  _picked.reset();
  _before.reset();
  replaceDraft(std::move(before["data"]));
}

void MonsterEditorScreenState::replaceDraft(base::Json data) {
  std::unique_ptr<rules::MonsterDraft> old = std::exchange(_draft, std::make_unique<rules::MonsterDraft>(std::move(data)));
  // The new number makes `refreshBody` and `refreshSide` build new views in the rebuild below.
  // Without it the old views would be refreshed in place, still holding the address of the old
  // draft.
  ++_generation;
  rebuild();
  // The views of the old generation are deleted once the event under way is over; the draft they read goes
  // after them.
  auto* keeper = new MonsterDraftKeeper(std::move(old));
  keeper->deleteLater();
}

// ---- entries

void MonsterEditorScreenState::addEntry(rules::MonsterSection section) {
  if (_saving) return;
  base::Json& list = entries(section);
  list.push_back(base::Json{{"name", ""}, {"description", ""}});
  // The new entry is the last one: after adding to a list of 3 the size is 4 and the index 3.
  const int index = static_cast<int>(list.size()) - 1;
  changedData();
  // The part is opened after the entry is in the list, so its Esc point already contains the blank
  // entry. Esc therefore undoes what was typed into it, not the adding.
  openPart(MonsterEntryRef{index, section});
}

void MonsterEditorScreenState::duplicateEntry(const MonsterEntryRef& reference) {
  if (_saving) return;
  base::Json& list = entries(reference.section);
  const auto index = static_cast<std::size_t>(reference.index);
  if (reference.index < 0 || index >= list.size()) return;
  // A copy of the entry with the draft's marks, which `copyAttack` turns into marks of its own.
  base::Json copy = list[index];
  // The copy goes right after its source: duplicating index 1 of A, B, C gives A, B, B, C, with
  // the copy at index 2. Inserting may move the list's elements, so the two references below are
  // taken only afterwards.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(copy));
  base::Json& source = list[index];
  base::Json& duplicate = list[index + 1];
  if (source.is_object() && duplicate.is_object()) {
    const auto attack = source.find("attack");
    if (attack != source.end() && attack->is_object()) _draft->copyAttack(*attack, duplicate["attack"]);
  }
  changedData();
  // The copy is picked without an Esc point of its own: Esc takes it away again.
  _picked = MonsterEntryRef{reference.index + 1, reference.section};
  rebuild();
}

// The target is the entry's index in the finished list. Moving index 0 of A, B, C, D to 2 first
// takes A out, leaving B, C, D, then inserts at 2, giving B, C, A, D. The inspector asks to keep
// the entry picked; the stat block doesn't.
void MonsterEditorScreenState::moveEntry(const MonsterEntryRef& reference, int to, bool keep) {
  if (_saving) return;
  base::Json& list = entries(reference.section);
  const int count = static_cast<int>(list.size());
  if (to < 0 || to >= count || to == reference.index || reference.index < 0 || reference.index >= count) return;
  base::Json moving = std::move(list[static_cast<std::size_t>(reference.index)]);
  list.erase(list.begin() + reference.index);
  list.insert(list.begin() + to, std::move(moving));
  // Worked out here instead of through `changedData`, which would rebuild at once, while the pick
  // still names the old index. The one rebuild comes after the pick is right.
  _draft->workOut();
  // The Esc point stays.
  if (keep) {
    _picked = MonsterEntryRef{to, reference.section};
  } else {
    // A pick is an index, so after a move it could name another entry. It is dropped, and its Esc
    // point with it.
    _picked.reset();
    _before.reset();
  }
  rebuild();
}

void MonsterEditorScreenState::removeEntry(const MonsterEntryRef& reference) {
  if (_saving) return;
  base::Json& list = entries(reference.section);
  if (reference.index < 0 || reference.index >= static_cast<int>(list.size())) return;
  list.erase(list.begin() + reference.index);
  // Cleared before `changedData` rebuilds: the index would now name the following entry, or none
  // at all if the last was removed. With the snapshot gone as well, Esc doesn't bring the entry
  // back.
  _picked.reset();
  _before.reset();
  changedData();
}

// Returns the first match, going through the sections in the order of the rules' table and each
// list from its start. It looks sections up with `find`, not through `entries`, so a search never
// adds an empty list to the draft. The test gets a reference to the draft's own element, which
// lets a caller compare addresses.
std::optional<MonsterEntryRef> MonsterEditorScreenState::entryOf(const std::function<bool(const base::Json&)>& test) {
  for (const rules::MonsterSectionWords& words : rules::kMonsterSections) {
    const auto found = _draft->data().find(std::string(words.key));
    if (found == _draft->data().end() || !found->is_array()) continue;
    for (std::size_t i = 0; i < found->size(); ++i) {
      const base::Json& element = (*found)[i];
      if (element.is_object() && test(element)) return MonsterEntryRef{static_cast<int>(i), words.section};
    }
  }
  return std::nullopt;
}

// Tells which part to open for a worked-out number. Most kinds belong to a fixed part; an attack
// bonus belongs to whichever entry holds that attack, so it has to be searched for.
std::optional<MonsterPick> MonsterEditorScreenState::partOf(const rules::MonsterNumber& number) {
  using Kind = rules::MonsterNumber::Kind;
  switch (number.kind()) {
    case Kind::attackBonus: {
      const rules::JsonIdentity attack = number.attack();
      // An identity of 0 names no attack, so there is nothing to look for. Otherwise the attack is
      // found by its mark and not by its position, which would change when entries are moved.
      if (attack == 0) return std::nullopt;
      const std::optional<MonsterEntryRef> entry = entryOf([attack](const base::Json& candidate) {
        const auto found = candidate.find("attack");
        return found != candidate.end() && rules::jsonIdentity(*found) == attack;
      });
      if (!entry) return std::nullopt;
      return MonsterPick(*entry);
    }
    case Kind::experience: return MonsterPick(MonsterPart::challenge);
    case Kind::hitPoints: return MonsterPick(MonsterPart::hitPoints);
    case Kind::passivePerception: return MonsterPick(MonsterPart::senses);
    case Kind::initiative: return MonsterPick(MonsterPart::initiative);
    case Kind::skill: return MonsterPick(MonsterPart::skills);
    case Kind::save: return MonsterPick(MonsterPart::savingThrows);
  }
  return std::nullopt;
}

// Gathers what the side panel shows while no part is picked. It is worked out afresh at each
// refresh, because the places it holds are list indexes that go stale as soon as entries move.
MonsterAboutState MonsterEditorScreenState::aboutState() {
  MonsterAboutState state;
  for (const rules::MonsterGap& gap : _draft->gaps(_name.toStdString())) {
    std::optional<MonsterPick> opens;
    if (const auto* text = std::get_if<std::string>(&gap.target)) {
      // A text target other than the name opens nothing: the gap's message is still listed,
      // without a part to go to.
      if (*text == "name") opens = MonsterPart::name;
    } else if (const auto* entry = std::get_if<const base::Json*>(&gap.target)) {
      // The address holds only until the data changes: it becomes the entry's place now.
      const base::Json* target = *entry;
      if (const auto found = entryOf([target](const base::Json& candidate) { return &candidate == target; })) {
        opens = MonsterPick(*found);
      }
    } else {
      opens = partOf(std::get<rules::MonsterNumber>(gap.target));
    }
    state.gaps.push_back({fromStd(gap.message), opens});
  }
  for (const rules::TypedOver& typed : _draft->typedOver()) {
    // Bonuses are written with their sign, other numbers plainly. A typed 50 against a worked-out
    // 45 under the label "Hit points" gives "Hit points 50, worked out 45".
    const auto shown = [&typed](int n) {
      return typed.isBonus ? fromStd(rules::signedText(n)) : QString::number(n);
    };
    const QString label = fromStd(typed.label);
    state.typed.push_back({.line = {label + QLatin1Char(' ') + shown(typed.typed) + QStringLiteral(", worked out ") +
                                        shown(typed.workedOut),
                                    partOf(typed.number)},
                           .label = label,
                           .number = typed.number});
  }
  const base::Json& data = _draft->data();
  const auto npc = data.find("npc");
  // The types are checked because the data may have been edited as JSON: a value of the wrong type
  // is treated as absent instead of throwing. An empty image id counts as no image too.
  state.npc = npc != data.end() && npc->is_boolean() && npc->get<bool>();
  const auto image = data.find("imageId");
  if (image != data.end() && image->is_string() && !image->get<std::string>().empty()) {
    state.imageId = QString::fromStdString(image->get<std::string>());
  }
  const auto notes = data.find("notes");
  if (notes != data.end() && notes->is_string()) state.notes = QString::fromStdString(notes->get<std::string>());
  state.proficiency = QStringLiteral("Proficiency bonus %1, from CR %2")
                          .arg(fromStd(rules::signedText(rules::proficiencyBonusFor(_draft->challengeRating()))),
                               fromStd(_draft->challengeRating()));
  return state;
}

MonsterPartContext MonsterEditorScreenState::partContext() {
  const QPointer<MonsterEditorScreenState> self = this;
  // The editor gets the address of the draft, which is good for this generation only. The side
  // panel's key contains the generation, so a replaced draft always brings a new editor with a new
  // context.
  return MonsterPartContext{.draft = _draft.get(),
                            .name = _name,
                            .rename =
                                [self](const QString& name) {
                                  if (self) self->rename(name);
                                },
                            .changed =
                                [self] {
                                  if (self) self->changedData();
                                },
                            .done =
                                [self] {
                                  if (self) self->closePart();
                                },
                            .conditions = _conditions};
}

QString MonsterEditorScreenState::title(const MonsterPick& pick) {
  if (const auto* part = std::get_if<MonsterPart>(&pick)) return monsterPartTitle(*part);
  const auto& reference = std::get<MonsterEntryRef>(pick);
  const base::Json& list = entries(reference.section);
  std::string name;
  // The index is checked because a pick may name a place the list doesn't have; the title then
  // falls back to "New" and the section's noun, the same as for an entry with a blank name.
  if (reference.index >= 0 && static_cast<std::size_t>(reference.index) < list.size()) {
    const base::Json& entry = list[static_cast<std::size_t>(reference.index)];
    if (entry.is_object()) {
      const auto found = entry.find("name");
      if (found != entry.end() && found->is_string()) name = found->get<std::string>();
    }
  }
  const QString plain = fromStd(rules::EntryUses::parse(name).name()).trimmed();
  if (!plain.isEmpty()) return plain;
  return QStringLiteral("New ") + fromStd(rules::sectionWords(reference.section).noun);
}

QString MonsterEditorScreenState::contextLine(const MonsterPick& pick) {
  if (const auto* reference = std::get_if<MonsterEntryRef>(&pick)) {
    QString noun = fromStd(rules::sectionWords(reference->section).noun);
    if (!noun.isEmpty()) noun[0] = noun[0].toUpper();
    // Indexes start at 0 and the line at 1, so index 1 in a list of 5 reads "2 of 5".
    return QStringLiteral("%1 · %2 of %3")
        .arg(noun)
        .arg(reference->index + 1)
        .arg(static_cast<int>(entries(reference->section).size()));
  }
  switch (std::get<MonsterPart>(pick)) {
    case MonsterPart::name: return QStringLiteral("What the table calls it.");
    case MonsterPart::kind: return QStringLiteral("Its tokens take the first size picked.");
    case MonsterPart::armorClass: return QStringLiteral("Armor and shield included.");
    case MonsterPart::hitPoints: return QStringLiteral("Worked out from its hit dice unless typed.");
    case MonsterPart::speed: return QStringLiteral("Walking always; the others as it has them.");
    case MonsterPart::initiative: return QStringLiteral("Dexterity, plus proficiency as picked.");
    case MonsterPart::abilities:
      return QStringLiteral("Saves, skills, initiative, hit points and attacks follow them.");
    case MonsterPart::savingThrows:
    case MonsterPart::skills:
      return QStringLiteral("Proficiency %1, from CR %2.")
          .arg(fromStd(rules::signedText(rules::proficiencyBonusFor(_draft->challengeRating()))),
               fromStd(_draft->challengeRating()));
    case MonsterPart::defences: return QStringLiteral("Damage types and conditions, or as written.");
    case MonsterPart::senses: return QStringLiteral("Passive Perception is 10 + Perception.");
    case MonsterPart::languages: return QStringLiteral("As written, with the SRD's languages.");
    case MonsterPart::challenge: return QStringLiteral("Sets its XP and proficiency bonus.");
  }
  return {};
}

// ---- building

void MonsterEditorScreenState::rebuild() {
  // Runs after nearly each change, including each typed character, so the four refreshes update
  // existing widgets where they can and build new ones only when the draft or the pick calls for
  // it.
  refreshHeader();
  refreshBody();
  refreshSide();
  refreshFoot();
}

void MonsterEditorScreenState::refreshHeader() {
  QString caption;
  if (_entry) {
    // The caption shows the stored name, not the one being typed, so it stays put while the
    // monster is renamed.
    caption = QStringLiteral("Editing ") + fromStd(_entry->name());
  } else if (!_startLabel.isEmpty()) {
    caption = QStringLiteral("New monster · from ") + _startLabel;
  } else {
    caption = QStringLiteral("New monster");
  }
  _caption->setText(caption);
  // While a save runs nothing may change what it sends, nor what the page closes with.
  _more->setEnabled(!_saving);
}

void MonsterEditorScreenState::refreshBody() {
  const std::optional<rules::MonsterData> read = monster();
  // New widgets are needed in two cases: the draft was replaced, or the data went from readable to
  // unreadable or back, which swaps the stat block for the line of text. Otherwise the page is
  // refreshed in place and the scroll area keeps its widget.
  const bool fresh = _areaGeneration != _generation || (read.has_value() != static_cast<bool>(_statBlock));
  if (!fresh) {
    if (_statBlock && read) _statBlock->refresh(_name, *read, *_draft, _picked);
    _bodyRow->setEnabled(!_saving);
    return;
  }
  const QPointer<MonsterEditorScreenState> self = this;
  auto* ground = new MonsterAreaGround([self] {
    if (self) self->closePart();
  });
  ground->setObjectName(QStringLiteral("monster-") + QString::number(_generation));
  auto* row = new MonsterAreaRow(ground);
  row->setContentsMargins(24, 24, 24, 24);
  if (read) {
    auto* page = new MonsterPage(
        _name, *read, *_draft, _picked,
        [self](const MonsterPick& pick) {
          if (self) self->openPart(pick);
        },
        [self](rules::MonsterSection section) {
          if (self) self->addEntry(section);
        },
        [self](const MonsterEntryRef& reference, int to) {
          if (self) self->moveEntry(reference, to, false);
        },
        ground);
    page->setMaximumWidth(kPageWidth);
    row->addWidget(page, 1, Qt::AlignTop | Qt::AlignHCenter);
    _statBlock = page;
    _unreadable = nullptr;
  } else {
    QLabel* line = monsterMutedLabel(QStringLiteral("The stat block can't be read. Edit it as JSON to put it right."), ground);
    line->setObjectName(QStringLiteral("monster-unreadable"));
    line->setMinimumWidth(420);
    line->setMaximumWidth(kPageWidth);
    row->addWidget(line, 1, Qt::AlignTop | Qt::AlignHCenter);
    _statBlock = nullptr;
    _unreadable = line;
  }
  // The old widget is taken out before the new one is set, because QScrollArea deletes the widget
  // it holds when given another. The old page may be the very one whose click is being handled.
  retireMonsterView(_area->takeWidget());
  setClearScrollWidget(*_area, ground);
  _areaGeneration = _generation;
  _bodyRow->setEnabled(!_saving);
}

void MonsterEditorScreenState::refreshSide() {
  // The key joins the generation and the pick: generation 2 with nothing picked gives
  // "inspector-2-about". The same key means the widgets still fit and only their content is
  // refreshed, so typing in a field doesn't replace that field.
  const QString key = QStringLiteral("inspector-%1-%2").arg(_generation).arg(pickKey(_picked));
  if (key == _sideKey) {
    if (_about) {
      _about->refresh(aboutState());
    } else if (_inspector && _picked) {
      if (_partEditor) {
        _partEditor->setName(_name);
        _partEditor->refresh();
      }
      // Only entries have neighbours to move among, so a fixed part gets a count of 0.
      const int count = std::holds_alternative<MonsterEntryRef>(*_picked)
                            ? static_cast<int>(entries(std::get<MonsterEntryRef>(*_picked).section).size())
                            : 0;
      _inspector->setHeader(title(*_picked), contextLine(*_picked), count);
    }
    return;
  }
  _sideKey = key;
  auto* sideLayout = static_cast<QVBoxLayout*>(_side->layout());
  clearMonsterRows(sideLayout);
  // Cleared before anything new is made, since only one of the two panels exists at a time: a
  // leftover pointer would make the next refresh take the wrong branch, or reach a view that has
  // been removed.
  _about = nullptr;
  _inspector = nullptr;
  _partEditor = nullptr;
  auto* holder = new QWidget(_side);
  holder->setObjectName(key);
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, 0, 0, 0);
  const QPointer<MonsterEditorScreenState> self = this;
  if (!_picked) {
    MonsterAboutCallbacks callbacks{
        .open =
            [self](const std::optional<MonsterPick>& pick) {
              if (self) self->openPart(pick);
            },
        .setNpc =
            [self](bool on) {
              // Changes that arrive during a save are dropped, so the draft stays as it was sent.
              // Unlike `changedData`, these setters rebuild without working the numbers out again.
              if (!self || self->_saving) return;
              self->_draft->data()["npc"] = on;
              self->rebuild();
            },
        .setImage =
            [self](std::optional<QString> id) {
              if (!self || self->_saving) return;
              if (id) {
                self->_draft->data()["imageId"] = id->toStdString();
              } else {
                // No image is stored as a missing key, not as an empty text. The notes below
                // follow the same rule.
                self->_draft->data().erase("imageId");
              }
              self->rebuild();
            },
        .setNotes =
            [self](const QString& text) {
              if (!self || self->_saving) return;
              if (text.isEmpty()) {
                self->_draft->data().erase("notes");
              } else {
                self->_draft->data()["notes"] = text.toStdString();
              }
              self->rebuild();
            },
        .reset =
            [self](const rules::MonsterNumber& number) {
              if (!self || self->_saving) return;
              self->_draft->reset(number);
              self->rebuild();
            }};
    _about = new MonsterAboutPanel(_container, portraitCampaign(), std::move(callbacks), holder);
    holderColumn->addWidget(_about);
    _about->refresh(aboutState());
  } else {
    // The callbacks keep a copy of the pick, so they act on the part this inspector was built for
    // even if the page's pick has changed since. Moving, duplicating and removing read it as an
    // entry, and `std::get` throws for a fixed part, so those three are for entries only.
    const MonsterPick pick = *_picked;
    auto* editor = new MonsterPartEditor(pick, partContext());
    _partEditor = editor;
    MonsterInspectorCallbacks callbacks{
        .move =
            [self, pick](int to) {
              if (self) self->moveEntry(std::get<MonsterEntryRef>(pick), to, true);
            },
        .duplicate =
            [self, pick] {
              if (self) self->duplicateEntry(std::get<MonsterEntryRef>(pick));
            },
        .remove =
            [self, pick] {
              if (self) self->removeEntry(std::get<MonsterEntryRef>(pick));
            },
        .done =
            [self] {
              if (self) self->closePart();
            }};
    _inspector = new MonsterInspector(pick, editor, std::move(callbacks), holder);
    holderColumn->addWidget(_inspector);
    const int count = std::holds_alternative<MonsterEntryRef>(pick)
                          ? static_cast<int>(entries(std::get<MonsterEntryRef>(pick).section).size())
                          : 0;
    _inspector->setHeader(title(pick), contextLine(pick), count);
  }
  sideLayout->addWidget(holder);
  // Shown at once, not after the event loop's next turn: a key or a test that follows finds it.
  if (_side->isVisible()) holder->show();
}

void MonsterEditorScreenState::refreshFoot() {
  _errorLine->setText(_error.value_or(QString()));
  // The row keeps its room without an error, so the buttons stay at the end.
  _errorLine->setVisible(_error.has_value());
  _errorIcon->setVisible(_error.has_value());
  const QPointer<MonsterEditorScreenState> self = this;
  // During a save both buttons get an empty handler, so neither can start another sequence. They
  // get their handlers back at the next refresh if the save fails.
  _cancel->setOnPressed(_saving ? std::function<void()>() : std::function<void()>([self] {
    if (self) self->runTask(self->leave(), "Leaving the monster editor");
  }));
  // The label depends on the state: "Saving…" during a save, "Save" for a stored monster and
  // "Finish" for a new one.
  _primary->setLabel(_saving ? QStringLiteral("Saving…") : _entry ? QStringLiteral("Save") : QStringLiteral("Finish"));
  _primary->setOnPressed(_saving ? std::function<void()>() : std::function<void()>([self] {
    if (self) self->runTask(self->save(), "Storing a monster");
  }));
}

// ---- the sequences

QCoro::Task<> MonsterEditorScreenState::save() {
  if (_saving) co_return;
  closePart();
  // The trimmed name is both tested and stored, so a name of spaces counts as none, and " Ogre "
  // is stored as "Ogre".
  const QString name = _name.trimmed();
  if (name.isEmpty()) {
    _error = QStringLiteral("A monster needs a name.");
    openPart(MonsterPart::name);
    // `openPart` returns early when the name is already the open part, so the message needs a
    // rebuild of its own to appear.
    rebuild();
    co_return;
  }
  // A stored monster the rules can't read would break every stat block of the scope.
  if (!monster()) {
    _error = QStringLiteral("The stat block can't be read, so it can't be saved. Fix it in Edit as JSON.");
    rebuild();
    co_return;
  }
  // Set before the first wait, since events keep arriving while the entry is stored. From here on
  // picks, entry changes, Esc and a second save all return early.
  _saving = true;
  _error.reset();
  rebuild();
  const QPointer<MonsterEditorScreenState> self = this;
  ContentController& list = _container.read(contentProvider(_scope).notifier());
  try {
    base::Json data = _draft->writtenData();
    std::optional<QString> parentId;
    // A stored monster is saved over its entry and a new one is created. Only one branch runs, so
    // the data is moved once.
    auto storing = _entry ? list.save(*_entry, std::move(data), name, std::move(parentId))
                          : list.create(std::move(data), rules::ContentKind::monster, name, std::nullopt);
    rules::ContentEntry stored = co_await std::move(storing);
    // The page may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self) co_return;
    *_stored = std::move(stored);
    // `_saving` stays true after a success, so the page remains locked until it is gone. The
    // stored entry sits in a handle shared with `push`, which reads it after the page has closed.
    finishLeaving();
  } catch (...) {
    if (!self) co_return;
    // A failed save unlocks the page and leaves the draft untouched, so the user can read the
    // error and try again.
    _saving = false;
    _error = describeError(std::current_exception());
    rebuild();
  }
}

// Leaves at once when nothing changed, and otherwise only after the user agrees to discard.
// `_leaving` stops a second call from popping another route once this page is on its way out.
QCoro::Task<> MonsterEditorScreenState::leave() {
  if (_saving || _leaving) co_return;
  if (changed()) {
    const QPointer<MonsterEditorScreenState> self = this;
    const QString message = _entry ? QStringLiteral("The changes to ") + fromStd(_entry->name()) +
                                         QStringLiteral(" haven't been saved.")
                                   : QStringLiteral("The monster hasn't been saved.");
    auto asked = confirm(this, message, QStringLiteral("Discard this monster?"), QStringLiteral("Discard"),
                         QStringLiteral("Cancel"));
    const bool discard = co_await std::move(asked);
    // Checked again after the question, because a save may have begun while it was open; that save
    // then closes the page itself.
    if (!self || !discard || self->_saving) co_return;
  }
  finishLeaving();
}

// Hands out the written data and, if the dialog gives something back, replaces the whole draft
// with it. An empty result changes nothing. The monster's name isn't part of that data and stays
// as it is.
QCoro::Task<> MonsterEditorScreenState::editJson() {
  if (_saving) co_return;
  closePart();
  const QPointer<MonsterEditorScreenState> self = this;
  auto editing = editAsJson(this, _draft->writtenData(), QStringLiteral("monster-json"));
  std::optional<base::Json> edited = co_await std::move(editing);
  if (!self || !edited || _saving) co_return;
  // The old pick and its snapshot describe the data from before: an index might name another entry
  // in the new lists, and Esc would throw the JSON edit away.
  _picked.reset();
  _before.reset();
  replaceDraft(std::move(*edited));
}

void MonsterEditorScreenState::finishLeaving() {
  _leaving = true;
  rebuild();
  Route* route = Route::of(this);
  // Popped only while this page is the one on top. Otherwise the stack would close whatever lies
  // over it.
  if (route && route->isActive() && route->isCurrent()) route->stack()->pop();
}

// The task runs on its own with nobody waiting for it, so a failure goes to the app log together
// with the given description.
void MonsterEditorScreenState::runTask(QCoro::Task<> task, const char* what) {
  platform::detach(std::move(task), what, AppLog::shared().failureSink(QStringLiteral("content-editor")));
}

// ---- keys and placement

bool MonsterEditorScreenState::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Qt sends a ShortcutOverride before the KeyPress. Accepting it keeps Esc from being taken as a
  // shortcut elsewhere, so the press itself still arrives here.
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  if (!watched->isWidgetType() || !isVisible()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // The filter sees the key events of the whole application. Widgets outside this page, such as
  // those of a dialog in its own window, keep their Esc.
  if (widget != this && !isAncestorOf(widget)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Only a plain Esc counts. The keypad flag is ignored, since it says where the key sits and
  // isn't a modifier the user holds.
  if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  Route* route = Route::of(this);
  // With another route on top, Esc belongs to that one.
  if (route && !route->isCurrent()) return false;
  key->accept();
  // Both events are taken, but only the press acts; acting on each would undo a part and then
  // leave the page with one key. Returning true also stops the press from travelling up to the
  // parents and through this filter again.
  if (type == QEvent::KeyPress) escape();
  return true;
}

// The panel keeps 48 free in each direction, up to 1280 by 940, and is never lower than 420. A
// window of 1400 by 900 gives 1280 by 852; one of 1000 by 400 gives 952 by 420, taller than the
// window.
QSize MonsterEditorScreen::panelSize(QSize available) {
  return {std::max(0, std::min(available.width() - 48, 1280)), std::max(std::min(available.height() - 48, 940), 420)};
}

void MonsterEditorScreenState::placePanel() {
  const QSize panel = MonsterEditorScreen::panelSize(size());
  // The top never goes above 0, so a panel taller than the window is cut off at the bottom and
  // keeps its header and close button in view.
  const QPoint corner((width() - panel.width()) / 2, std::max(0, (height() - panel.height()) / 2));
  // The animated holder is taller than the panel by the distance the panel rises, which leaves
  // room for the movement.
  _settle->setGeometry(QRect(corner, QSize(panel.width(), panel.height() + TitleSettleIn::rise)));
}

void MonsterEditorScreenState::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePanel();
}

void MonsterEditorScreenState::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placePanel();
  settleTitleFocus(this);
}

// ---------------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<rules::ContentEntry>> MonsterEditorScreen::push(QWidget* context,
                                                                          std::unique_ptr<MonsterEditorScreenState> page) {
  // Both handles are taken before the page is moved into the route. The shared one outlives the
  // page, which is how its result can be read after the page is gone.
  const QPointer<MonsterEditorScreenState> self = page.get();
  const std::shared_ptr<std::optional<rules::ContentEntry>> stored = page->storedHandle();
  QPointer<Route> route = openTitlePage(context, std::move(page), QStringLiteral("monster-editor"));
  if (!route) co_return std::nullopt;
  // Only the page's own leave pops it; every other pop asks through `leave`.
  characters::popThroughClose(
      *route, QPointer<QWidget>(self.data()), [self] { return !self || self->mayLeave(); },
      [self] {
        if (self) platform::detach(self->leave(), "Leaving the monster editor",
                                   AppLog::shared().failureSink(QStringLiteral("content-editor")));
      });
  (void)co_await route->result();
  // Empty unless a save filled it, so a caller can tell a stored monster from a page that was left
  // or discarded.
  co_return *stored;
}

// Takes its starting data from the entry if there is one, then from the data passed in, and asks
// the user what to start from only when both are missing. The result is empty if the user backs
// out or nothing was stored.
QCoro::Task<std::optional<rules::ContentEntry>> MonsterEditorScreen::open(QWidget* context,
                                                                          platform::ProviderContainer& container,
                                                                          ContentScope scope,
                                                                          std::optional<rules::ContentEntry> entry,
                                                                          std::optional<base::Json> initialData) {
  const QPointer<QWidget> caller = context;
  std::optional<base::Json> data = entry ? std::optional<base::Json>(entry->data()) : std::move(initialData);
  QString label;
  if (!data) {
    auto asking = StartFromDialog::ask(context, container, scope);
    std::optional<StartFrom> start = co_await std::move(asking);
    // The widget that asked may be gone by the time the dialog is answered; there is then nothing
    // to open the page from.
    if (!start || !caller) co_return std::nullopt;
    data = std::move(start->data);
    label = start->name;
  }
  auto page = std::make_unique<MonsterEditorScreenState>(container, std::move(scope), std::move(entry), std::move(*data),
                                                         std::move(label));
  auto pushing = push(caller, std::move(page));
  co_return co_await std::move(pushing);
}

// Finds the full entry for a summary and opens it, loading the library a second time if the entry
// isn't in the first. When it still isn't there, or the calling widget is gone, nothing opens.
QCoro::Task<> MonsterEditorScreen::edit(QWidget* context, platform::ProviderContainer& container, ContentScope scope,
                                        rules::ContentSummary entry) {
  const QPointer<QWidget> caller = context;
  // Held while it loads; a copy made just before may need the library read afresh.
  platform::Subscription holding = container.listen(scopeLibraryProvider(scope), [](const auto&) {});
  rules::ContentLibrary library = co_await container.read(scopeLibraryProvider(scope).future());
  const rules::ContentEntry* found = library.ofKindById(rules::ContentKind::monster, entry.id());
  if (!found) {
    container.invalidate(scopeLibraryProvider(scope));
    library = co_await container.read(scopeLibraryProvider(scope).future());
    // Looked up again because the pointer refers into the library object, whose content was just
    // replaced.
    found = library.ofKindById(rules::ContentKind::monster, entry.id());
  }
  if (!found || !caller) co_return;
  const rules::ContentEntry stored = *found;
  auto opening = open(caller, container, std::move(scope), stored, std::nullopt);
  (void)co_await std::move(opening);
}

}  // namespace app::content_editors
