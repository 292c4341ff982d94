/*
 * Builds the page for one Pack: its facts, scenes and entries, then the actions that create a
 * campaign, save a copy or delete it. Provider changes and running tasks change fields such as
 * _jobId, _error, _starting and _copy, and redraw() then builds the widgets again from those
 * fields. Content is rebuilt only when stale, otherwise just the actions box is. Creating runs
 * from createTask(), which gets a job id, through followJob() and onJob(), which watch that job,
 * to madeTask(), which opens the campaign. After a wait, the tasks test a QPointer before they
 * touch the page again.
 */
#include "vtt_app/packs/pack_preview_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/early_access.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/packs/pack_actions.h"
#include "vtt_app/packs/pack_entry_rows.h"
#include "vtt_app/packs/pack_hooks.h"
#include "vtt_app/packs/pack_line_list.h"
#include "vtt_app/packs/pack_preview_seen.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/size_label.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// A key the preview doesn't carry counts as 0, so callers needn't test for it first.
std::int64_t packCount(const PackPreview& preview, const char* key) {
  const auto found = preview.counts.find(QString::fromLatin1(key));
  return found == preview.counts.end() ? 0 : found->second;
}

// Only exactly 1 takes the singular: 0 gives "0 sections", 1 gives "1 section" and 12 gives "12
// sections".
QString packCounted(std::int64_t count, const char* one, const char* many) {
  return count == 1 ? QStringLiteral("1 ") + QString::fromLatin1(one)
                    : QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(many);
}

// A compact text button, 28 high.
BrindleButton* packCompactButton(const QString& label, QWidget* parent) {
  auto* button = new BrindleButton(label, BrindleButtonKind::text, parent);
  button->setMinimumButtonHeight(28);
  return button;
}

QLabel* packPreviewHeading(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.titleMedium, parent);
  label->setWordWrap(true);
  return label;
}

QLabel* packPreviewLine(const QString& text, QWidget* parent, bool centred = false) {
  QLabel* label = titleText(text, appTheme().text.bodySmall.withColor(palette::secondary), parent, centred);
  return label;
}

// One fact: its label in a column 136 wide, its value beside it.
QWidget* packFactRow(const QString& label, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  // The label is part of the object name, as in "pack-fact-Scenes", so each row can be found by
  // its fact and the text beside it by "value".
  row->setObjectName(QStringLiteral("pack-fact-") + label);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(0);
  QLabel* name = styledLabel(label, appTheme().text.bodySmall.withColor(palette::secondary), row);
  name->setFixedWidth(136);
  line->addWidget(name);
  QLabel* shown = styledLabel(value, appTheme().text.bodyMedium, row);
  shown->setObjectName(QStringLiteral("value"));
  line->addWidget(shown, 1);
  return row;
}

// The range is left to the caller: 0 to 1000 when the total is known, 0 to 0 for Qt's moving busy
// bar when it isn't.
QProgressBar* packBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  return bar;
}

}  // namespace

// Sections win over chapters because they are the finer count: 3 chapters with 12 sections read
// "12 sections", while 3 chapters with none read "3 chapters". "Empty" means there is a book but
// both counts are below 1, and "None" means there is no book.
QString bookLabel(const PackPreview& preview) {
  if (!preview.book) return QStringLiteral("None");
  const std::int64_t sections = packCount(preview, "sections");
  if (sections > 0) return packCounted(sections, "section", "sections");
  const std::int64_t chapters = packCount(preview, "chapters");
  if (chapters < 1) return QStringLiteral("Empty");
  return packCounted(chapters, "chapter", "chapters");
}

// The order matters, since fillPage() puts the first five facts in the left column and the rest in
// the right. A Pack without a version reads as version 1, and walls and doors share one sum, so 40
// walls and 6 doors show "46".
std::vector<std::pair<QString, QString>> PackPreviewScreen::facts(const PackSummary& pack, const PackPreview& preview) {
  return {
      {QStringLiteral("Version"), QString::number(pack.version.value_or(1))},
      {QStringLiteral("Scenes"), QString::number(packCount(preview, "scenes"))},
      {QStringLiteral("Monsters and NPCs"), QString::number(packCount(preview, "monsters"))},
      {QStringLiteral("Walls and doors"), QString::number(packCount(preview, "walls") + packCount(preview, "doors"))},
      {QStringLiteral("Lights"), QString::number(packCount(preview, "lights"))},
      {QStringLiteral("Handouts"), QString::number(packCount(preview, "handouts"))},
      {QStringLiteral("Tables"), QString::number(packCount(preview, "tables"))},
      {QStringLiteral("Book"), bookLabel(preview)},
      {QStringLiteral("Size"), sizeLabel(pack.bytes)},
  };
}

// Sets up what outlives a redraw, then draws once by hand because the listeners are told not to
// fire at once. The name box and the seen watch must exist before that first redraw(), which uses
// both.
PackPreviewScreen::PackPreviewScreen(platform::ProviderContainer& container, QString packId, QWidget* parent)
    : QWidget(parent), _container(container), _packId(std::move(packId)) {
  setObjectName(QStringLiteral("pack"));
  // A plain QWidget takes no focus; with this, a click on the page lets it receive keys such as
  // Escape.
  setFocusPolicy(Qt::ClickFocus);
  _screen = new TitleScreen({}, pageWidth, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(_screen);
  TitlePanel* panel = _screen->panel();
  auto* back = new TitleBackLink(QStringLiteral("Adventure Packs"), panel);
  panel->column()->addWidget(back, 0, Qt::AlignLeft);
  panel->addSpace(12);

  // The name field lives across redraws, so its text, caret and focus stay.
  _nameBox = new QWidget(this);
  {
    auto* column = titleColumn(_nameBox);
    column->addWidget(titleText(QStringLiteral("Campaign name"), appTheme().text.labelMedium, _nameBox, false));
    column->addSpacing(6);
    _name = new QLineEdit(_nameBox);
    _name->setObjectName(QStringLiteral("pack-campaign-name"));
    _name->setAccessibleName(QStringLiteral("Campaign name"));
    _name->setMaxLength(nameLimit);
    column->addWidget(_name);
  }
  // The box is a child of the page that no layout holds yet, so it would show in the top corner.
  // fillActions() places and shows it.
  _nameBox->hide();

  _seenWatch = new PackSeenWatch(_screen->scrollArea(), [this] { redraw(); }, this);
  const platform::ListenOptions later{.fireImmediately = false};
  // A new Pack can change anything on the page, so the content is marked stale before the redraw
  // is asked for.
  _pack = container.listen(
      packProvider(_packId),
      [this](const auto&) {
        _contentStale = true;
        redrawSoon();
      },
      later);
  // Leaves _contentStale alone, so a change of access rebuilds only the actions.
  _access = container.listen(earlyAccessProvider, [this](const auto&) { redrawSoon(); }, later);
  redraw();
}

PackPreviewScreen::~PackPreviewScreen() = default;

Route* PackPreviewScreen::open(QWidget* context, platform::ProviderContainer& container, QString packId) {
  return openTitlePage(context, std::make_unique<PackPreviewScreen>(container, std::move(packId)),
                       QStringLiteral("pack"));
}

void PackPreviewScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  settleTitleFocus(this);
  // Waits until control is back in the event loop instead of checking in the middle of the show
  // event. Tying the timer to this page drops the call if the page is destroyed first.
  QTimer::singleShot(0, this, [this] { checkSeen(); });
}

// Only a bare Escape leaves the page; with a modifier held it goes on to QWidget like other keys.
// Escape is accepted even when the page is in no stack.
void PackPreviewScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool PackPreviewScreen::seen() const { return _seenWatch->seen(); }

void PackPreviewScreen::checkSeen() { _seenWatch->check(); }

// Joins several changes into one redraw and keeps the rebuild out of the listener's own call. If
// the Pack and the access change in the same turn, the second call finds the flag set and returns.
void PackPreviewScreen::redrawSoon() {
  if (_redrawPending) return;
  _redrawPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A direct redraw() may have run since this was queued. It clears the flag, so the queued
        // call then has nothing left to do.
        if (_redrawPending) redraw();
      },
      Qt::QueuedConnection);
}

// Takes one of two paths: with fresh content and an actions box in place, only that box is
// replaced, otherwise the whole body is. The loading and error pages leave _actions null, so they
// are always rebuilt in full. Both paths end in followJob(), so setting or clearing _jobId before
// a redraw is enough to start or stop the watch.
void PackPreviewScreen::redraw() {
  _redrawPending = false;
  const platform::AsyncValue<PackSummary>& read = _container.read(packProvider(_packId));
  // Only the actions follow the early access, a job, an error or a copy being saved: the Pack's own content
  // (hundreds of scenes, its entries) is built again only for a new Pack or "Show all".
  if (!_contentStale && _actions && read.hasValue() && read.value()->preview) {
    // Read before the box is moved, since hiding and reparenting take the focus away. It is given
    // back only if the field is visible again, which it isn't on a Pack whose sharing is blocked.
    const bool nameFocused = _name->hasFocus();
    fillActionsBox(*read.value(), *read.value()->preview);
    if (nameFocused && _name->isVisible()) _name->setFocus();
    followJob();
    return;
  }
  _contentStale = false;
  TitlePanel* panel = _screen->panel();
  const bool nameFocused = _name->hasFocus();
  // Must leave the old body before that is deleted, because Qt deletes children with their parent
  // and the typed name would go with it.
  _nameBox->setParent(this);
  _nameBox->hide();
  if (_body) {
    // Later, since a press on one of its buttons may be what redraws; out of the page at once.
    _body->hide();
    _body->setParent(nullptr);
    _body->deleteLater();
  }
  _body = new QWidget(panel);
  // These point into the old body. Clearing them lets a progress timer that fires later find null
  // in showCopyProgress() instead of a widget on its way out.
  _actions = nullptr;
  _create = nullptr;
  _nonSrdBlock = nullptr;
  _jobBar = nullptr;
  _copyLine = nullptr;
  _copyBar = nullptr;
  auto* column = titleColumn(_body);
  if (read.hasValue()) {
    const PackSummary& pack = *read.value();
    // Only the first Pack read fills the field, so a later refresh doesn't overwrite what the user
    // has typed.
    if (!_named) {
      _named = true;
      _name->setText(pack.name);
    }
    // Without a preview there is nothing to list, so the page shows the name and either the Pack's
    // own error or a not-ready line. No actions are offered in that state.
    if (pack.preview) {
      fillPage(column, pack, *pack.preview);
    } else {
      column->addWidget(new TitleHeading(pack.name, 30, palette::onSurface, _body));
      column->addWidget(new GiltRule(_body));
      column->addSpacing(16);
      auto* problem = new PanelProblem(
          pack.error ? packProblemText(*pack.error) : QStringLiteral("This Pack isn't ready yet."), true, _body);
      problem->setObjectName(QStringLiteral("pack-problem"));
      column->addWidget(problem);
    }
  } else if (read.hasError()) {
    auto* problem = new PanelProblem(describeError(read.exception()), true, _body);
    problem->setObjectName(QStringLiteral("pack-problem"));
    column->addWidget(problem);
    column->addSpacing(14);
    auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _body);
    again->setObjectName(QStringLiteral("pack-try-again"));
    // Nothing is redrawn here: the listener on the same provider does that when its state changes.
    again->setOnPressed([this] { _container.invalidate(packProvider(_packId)); });
    column->addWidget(again, 0, Qt::AlignHCenter);
  } else {
    auto* loading = titleProgressLine(QStringLiteral("Reading the Pack…"), _body);
    loading->setObjectName(QStringLiteral("pack-loading"));
    column->addWidget(loading);
  }
  panel->addWidget(_body);
  // Must come before the focus test below, as isVisible() is false while a parent is still hidden.
  _body->show();
  if (nameFocused && _name->isVisible()) _name->setFocus();
  // The old block went with the old body, so the watch needs the new one after each full rebuild.
  // It gets null on pages that show no Pack content.
  _seenWatch->setBlock(_nonSrdBlock);
  followJob();
}

// Used by fillPage() for a new body and by redraw() for replacing the actions alone. The box is
// appended to the body's layout, so it stays at the bottom only as long as fillPage() adds it
// last.
void PackPreviewScreen::fillActionsBox(const PackSummary& pack, const PackPreview& preview) {
  _nameBox->setParent(this);
  _nameBox->hide();
  if (_actions) {
    _actions->hide();
    _actions->setParent(nullptr);
    _actions->deleteLater();
  }
  _create = nullptr;
  _jobBar = nullptr;
  _copyLine = nullptr;
  _copyBar = nullptr;
  _actions = new QWidget(_body);
  _actions->setObjectName(QStringLiteral("pack-actions"));
  auto* column = titleColumn(_actions);
  fillActions(column, pack, preview);
  column->addSpacing(16);
  fillFileButtons(column, pack);
  _body->layout()->addWidget(_actions);
  _actions->show();
}

// Expects _body to be new with column as its layout. The calls run in the order the page reads,
// from top to bottom.
void PackPreviewScreen::fillPage(QVBoxLayout* column, const PackSummary& pack, const PackPreview& preview) {
  const TextTheme& text = appTheme().text;
  QWidget* body = _body;
  auto* heading = new TitleHeading(pack.name, 30, palette::onSurface, body);
  // The text comes from the Pack, and a QLabel left to itself would render anything that looks
  // like HTML. This shows it as written.
  heading->setTextFormat(Qt::PlainText);
  heading->setWordWrap(true);
  column->addWidget(heading);
  column->addWidget(new GiltRule(body));
  column->addSpacing(12);
  if (!preview.summary.isEmpty()) {
    QLabel* summary = titleText(preview.summary, text.bodyMedium, body);
    summary->setTextFormat(Qt::PlainText);
    summary->setObjectName(QStringLiteral("pack-summary"));
    column->addWidget(summary);
    column->addSpacing(12);
  }
  if (preview.verified) {
    auto* official = new QWidget(body);
    official->setObjectName(QStringLiteral("pack-official"));
    auto* line = new QHBoxLayout(official);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addStretch(1);
    auto* mark = new BrindleIconMark(icons::book, palette::primary, 18, official);
    line->addWidget(mark);
    line->addWidget(styledLabel(QStringLiteral("Official Brindlemoor Pack"), text.labelLarge.withColor(palette::primary), official));
    line->addStretch(1);
    column->addWidget(official);
    column->addSpacing(12);
  }

  const std::vector<std::pair<QString, QString>> shownFacts = facts(pack, preview);
  auto* factBox = new QWidget(body);
  factBox->setObjectName(QStringLiteral("pack-facts"));
  auto* grid = new QGridLayout(factBox);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(0);
  for (int index = 0; index < static_cast<int>(shownFacts.size()); ++index) {
    const bool left = index < 5;
    // Indexes 0 to 4 fill the left column; from 5 on they start again at the top of the right one.
    // "Book" has index 7, so it lands in row 2, column 1.
    grid->addWidget(packFactRow(shownFacts[index].first, shownFacts[index].second, factBox), left ? index : index - 5,
                    left ? 0 : 1, Qt::AlignTop);
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  column->addWidget(factBox);
  column->addSpacing(16);
  column->addWidget(packPreviewLine(
      QStringLiteral("Creating a campaign makes a copy: new scenes, monsters, handouts and the book, all hidden from "
                     "players until you show them. This Pack stays in your library."),
      body, false));
  column->addSpacing(20);

  column->addWidget(packPreviewHeading(QStringLiteral("Scenes"), body));
  column->addSpacing(6);
  auto* scenes = new PackLineList(preview.scenes, text.bodyMedium, body);
  scenes->setObjectName(QStringLiteral("pack-scenes"));
  scenes->setAccessibleName(QStringLiteral("Scenes"));
  column->addWidget(scenes);
  column->addSpacing(20);

  // Kept in a field because redraw() hands it to the seen watch. It is built even when there are
  // no such entries, and then holds one line saying the Pack may be shared.
  _nonSrdBlock = new QWidget(body);
  _nonSrdBlock->setObjectName(QStringLiteral("pack-non-srd"));
  {
    auto* block = titleColumn(_nonSrdBlock);
    if (!preview.nonSrd.empty()) {
      const int count = static_cast<int>(preview.nonSrd.size());
      block->addWidget(packPreviewHeading(QStringLiteral("Not from the SRD · ") + QString::number(count), _nonSrdBlock));
      block->addSpacing(4);
      block->addWidget(packPreviewLine(
          QStringLiteral("These were typed in by someone rather than coming from the free SRD. You can use them "
                         "yourself. A Pack with any of them can't be given to another GM."),
          _nonSrdBlock, false));
      block->addSpacing(8);
      // The heading gives the full count even when the rows are cut short. If shownNonSrd were 20,
      // then 50 entries would give 20 rows and a "Show all 50" button, while exactly 20 would give
      // every row and no button.
      const int shown = _showAll ? count : std::min(count, shownNonSrd);
      for (int index = 0; index < shown; ++index) block->addWidget(new PackEntryRow(preview.nonSrd[index], _nonSrdBlock));
      if (count > shownNonSrd && !_showAll) {
        auto* all = packCompactButton(QStringLiteral("Show all ") + QString::number(count), _nonSrdBlock);
        all->setObjectName(QStringLiteral("pack-show-all"));
        all->setOnPressed([this] {
          _showAll = true;
          // The entries lie outside the actions box, so without this redraw() would take its short
          // path and the list would stay cut. _showAll stays set, so later rebuilds keep the list
          // open.
          _contentStale = true;
          redraw();
        });
        block->addWidget(all, 0, Qt::AlignLeft);
      }
    } else {
      block->addWidget(packPreviewLine(
          QStringLiteral("Everything here is SRD or homebrew, so you can give this Pack to another GM."), _nonSrdBlock,
          false));
    }
  }
  column->addWidget(_nonSrdBlock);
  column->addSpacing(20);

  if (!preview.changedSrd.empty()) {
    auto* changed = new QWidget(body);
    changed->setObjectName(QStringLiteral("pack-changed-srd"));
    auto* block = titleColumn(changed);
    block->addWidget(packPreviewHeading(QStringLiteral("Changed in the SRD"), changed));
    block->addSpacing(4);
    block->addWidget(packPreviewLine(
        QStringLiteral("The SRD has been updated since this Pack was made. These use today's version."), changed, false));
    block->addSpacing(8);
    for (const PackEntry& entry : preview.changedSrd) block->addWidget(new PackEntryRow(entry, changed));
    column->addWidget(changed);
    column->addSpacing(20);
  }

  fillActionsBox(pack, preview);
}

void PackPreviewScreen::fillActions(QVBoxLayout* column, const PackSummary& pack, const PackPreview& preview) {
  QWidget* body = _actions;
  // Returns early, so a blocked Pack gets no name field, Create button or job bar; the name box
  // stays hidden as fillActionsBox() left it. Download and Delete still follow, since they are
  // added by the caller.
  if (pack.shareBlocked) {
    auto* blocked = new PanelProblem(
        QStringLiteral("This Pack has entries that aren't from the SRD, so only the account that exported it can use it."),
        false, body);
    blocked->setObjectName(QStringLiteral("pack-share-blocked"));
    column->addWidget(blocked);
    QStringList names;
    for (const PackEntry& entry : preview.nonSrd) names << entry.name;
    if (!names.isEmpty()) {
      column->addSpacing(6);
      QLabel* list = styledLabel(names.join(QStringLiteral(", ")), appTheme().text.bodySmall, body);
      list->setObjectName(QStringLiteral("pack-share-blocked-names"));
      list->setWordWrap(true);
      column->addWidget(list);
    }
    return;
  }
  _nameBox->setParent(body);
  // Locked while busy, because createTask() sends this text and madeTask() reads it again for the
  // closing message, and the two should agree.
  _name->setEnabled(!busy());
  column->addWidget(_nameBox);
  // Needed because setParent() hides a widget, and fillActionsBox() has hidden the box as well.
  _nameBox->show();
  column->addSpacing(16);

  const platform::AsyncValue<EarlyAccess>& access = _container.read(earlyAccessProvider);
  // Access that is still loading or failed to load counts as not needed, so Create is offered. If
  // the server then refuses, describeFailure() handles the EARLY_ACCESS answer.
  const bool needsAccess = access.hasValue() && access.value()->required() && !access.value()->granted();
  if (needsAccess) {
    column->addWidget(titleText(QStringLiteral("Creating campaigns needs early access."), appTheme().text.bodyMedium, body));
    auto* request = packCompactButton(QStringLiteral("Request access"), body);
    request->setObjectName(QStringLiteral("pack-request-access"));
    // Copied for the handler, since the provider's value may have changed by the time the button
    // is pressed.
    const EarlyAccess record = *access.value();
    request->setOnPressed([this, record] {
      const auto& hook = _container.read(packHooksProvider).requestEarlyAccess;
      if (hook) platform::detach(hook(this, _container, record), "Asking for early access", AppLog::shared().failureSink("packs"));
    });
    column->addWidget(request, 0, Qt::AlignHCenter);
  } else {
    _create = new TitlePrimaryButton(busy() ? QStringLiteral("Creating your campaign…") : QStringLiteral("Create campaign"));
    _create->setParent(body);
    _create->setObjectName(QStringLiteral("pack-create"));
    // Entries from outside the SRD must have been scrolled through before Create gets its handler;
    // a Pack without any is ready at once. The tooltip below appears only when scrolling is what
    // is missing, not while a campaign is being made.
    const bool ready = !busy() && (seen() || preview.nonSrd.empty());
    if (ready) {
      _create->setOnPressed([this] { create(); });
    } else {
      _create->setOnPressed({});
    }
    if (!busy() && !ready) _create->setToolTip(QStringLiteral("Scroll down to read what isn't from the SRD first"));
    column->addWidget(_create);
  }
  if (_jobId) {
    column->addSpacing(12);
    _jobBar = packBar(body);
    _jobBar->setObjectName(QStringLiteral("pack-job-bar"));
    const platform::AsyncValue<PackJob>& job = _container.read(packJobProvider(*_jobId));
    std::optional<QString> label;
    // A total of 0 means there is nothing to measure against yet, so the bar only shows that work
    // goes on, and the division is avoided. With 3 of 8 done the fraction is 0.375 and the bar
    // stands at 375 of 1000.
    if (job.value() && job.value()->total != 0) {
      const double fraction = std::clamp(double(job.value()->done) / double(job.value()->total), 0.0, 1.0);
      _jobBar->setRange(0, 1000);
      _jobBar->setValue(static_cast<int>(fraction * 1000));
    } else {
      _jobBar->setRange(0, 0);
    }
    if (job.value()) label = job.value()->label;
    column->addWidget(_jobBar);
    if (label) {
      column->addSpacing(6);
      QLabel* line = titleText(*label, appTheme().text.bodySmall.withColor(palette::secondary), body);
      line->setObjectName(QStringLiteral("pack-job-label"));
      column->addWidget(line);
    }
  }
  if (_error) {
    column->addSpacing(12);
    auto* problem = new PanelProblem(*_error, true, body);
    problem->setObjectName(QStringLiteral("pack-create-problem"));
    column->addWidget(problem);
    column->addSpacing(10);
    auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, body);
    again->setObjectName(QStringLiteral("pack-create-again"));
    // Leads back through createTask(), which clears _error before it redraws, so this whole block
    // disappears as the new attempt starts.
    if (!busy()) again->setOnPressed([this] { create(); });
    column->addWidget(again, 0, Qt::AlignHCenter);
  }
}

// Each button loses its handler while its action would clash: Download while a copy is being
// saved, Delete while a campaign is being made. The bar and its line exist only while _copy is
// set.
void PackPreviewScreen::fillFileButtons(QVBoxLayout* column, const PackSummary& pack) {
  QWidget* body = _actions;
  auto* row = new QWidget(body);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addStretch(1);
  auto* download = packCompactButton(QStringLiteral("Download"), row);
  download->setObjectName(QStringLiteral("pack-download"));
  if (!_copy) {
    // The Pack is captured by value, so the press acts on the one this button was drawn for.
    download->setOnPressed([this, pack] {
      platform::detach(saveCopyTask(pack), "Saving a copy of a Pack", AppLog::shared().failureSink("packs"));
    });
  }
  line->addWidget(download);
  auto* remove = packCompactButton(QStringLiteral("Delete"), row);
  remove->setObjectName(QStringLiteral("pack-delete"));
  if (!busy()) {
    remove->setOnPressed([this, pack] {
      platform::detach(deleteTask(pack), "Deleting a Pack", AppLog::shared().failureSink("packs"));
    });
  }
  line->addWidget(remove);
  line->addStretch(1);
  column->addWidget(row);
  if (_copy) {
    column->addSpacing(8);
    _copyBar = packBar(body);
    _copyBar->setObjectName(QStringLiteral("pack-copy-bar"));
    column->addWidget(_copyBar);
    column->addSpacing(6);
    _copyLine = titleText({}, appTheme().text.bodySmall.withColor(palette::secondary), body);
    _copyLine->setObjectName(QStringLiteral("pack-copy-line"));
    column->addWidget(_copyLine);
    // A rebuild makes an empty bar, so it is filled at once from the last report instead of
    // waiting for the next.
    showCopyProgress();
  }
}

// The pending flag is cleared before the early return, otherwise a call that finds no bar would
// block later repaints. With 512 of 2048 bytes written the bar stands at 250 of 1000; a total of 0
// or less gives the busy bar.
void PackPreviewScreen::showCopyProgress() {
  _copyShowPending = false;
  if (!_copy || !_copyBar || !_copyLine) return;
  const auto [written, total] = *_copy;
  if (total > 0) {
    _copyBar->setRange(0, 1000);
    _copyBar->setValue(static_cast<int>(std::clamp(double(written) / double(total), 0.0, 1.0) * 1000));
  } else {
    _copyBar->setRange(0, 0);
  }
  _copyLine->setText(QStringLiteral("Saving a copy… ") + packTransferLine(written, total));
}

// Progress reports drive the display: _copy stays empty until the first one arrives and is cleared
// when the save ends, whichever way it ended. The Pack is taken by value so that the coroutine
// keeps its own across the wait.
QCoro::Task<> PackPreviewScreen::saveCopyTask(PackSummary pack) {
  QPointer<PackPreviewScreen> self = this;
  // Named, not a temporary of the co_await expression, which g++ 12 may destroy twice.
  PackCopyProgress progress = [self](qint64 written, qint64 total) {
    if (!self) return;
    const bool first = !self->_copy;
    self->_copy = std::pair<qint64, qint64>{written, total};
    // The first report needs a redraw, because the bar and its line are built only once _copy is
    // set. That redraw also takes the handler off Download, so a second copy can't start from it.
    if (first) return self->redraw();
    // At most one repaint a frame, always of the latest report.
    if (self->_copyShowPending) return;
    self->_copyShowPending = true;
    QTimer::singleShot(16, self.data(), [self] {
      if (self) self->showCopyProgress();
    });
  };
  co_await savePackCopy(this, _container, pack, std::move(progress));
  // The page may have been closed during the save. An empty _copy means no report came, so there
  // is no bar to take away.
  if (!self || !_copy) co_return;
  _copy.reset();
  redraw();
}

QCoro::Task<> PackPreviewScreen::deleteTask(PackSummary pack) {
  QPointer<PackPreviewScreen> self = this;
  const bool deleted = co_await deletePack(this, _container, pack);
  if (!self || !deleted) co_return;
  // The user may have moved on while the deletion ran. Popping only when this page is still on top
  // avoids closing a different one.
  if (Route* route = Route::of(this)) {
    if (PageStack* stack = PageStack::of(this); stack && stack->current() == route) stack->pop();
  }
}

// Stops a second press from starting another campaign while one is being made.
void PackPreviewScreen::create() {
  if (busy()) return;
  platform::detach(createTask(), "Creating a campaign from a Pack", AppLog::shared().failureSink("packs"));
}

// Asks the server to start the job and stores its id; the redraw at the end then starts the watch
// through followJob(). _starting covers the time before an id is known, and it is set before the
// first redraw so that the page shows the work at once.
QCoro::Task<> PackPreviewScreen::createTask() {
  const platform::AsyncValue<PackSummary>& read = _container.read(packProvider(_packId));
  if (!read.hasValue()) co_return;
  QPointer<PackPreviewScreen> self = this;
  _starting = true;
  _error.reset();
  redraw();
  // Holding the shared pointer keeps the repository alive across the wait, even if the page closes
  // meanwhile.
  const std::shared_ptr<const PackRepository> repository = _container.read(packRepositoryProvider);
  std::optional<QString> jobId;
  std::exception_ptr failure;
  try {
    // May be empty, and is sent that way; madeTask() uses the Pack's own name in its message in
    // that case.
    QString name = _name->text().trimmed();
    const PackJob job = co_await repository->createCampaign(_packId, std::move(name));
    jobId = job.id;
  } catch (...) {
    // Kept instead of handled here, because describeFailure() uses the page's container and the
    // check that the page still exists comes first.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (jobId) _jobId = jobId;
  if (failure) _error = describeFailure(failure);
  _starting = false;
  redraw();
}

// Runs after every redraw, so calling it again must do no harm: with no job it stops the watch,
// and with one already followed it leaves it alone.
void PackPreviewScreen::followJob() {
  if (!_jobId) {
    _jobWatch.stop();
    return;
  }
  // _finishing matters once onJob() has stopped the watch but _jobId is still set. Without it, a
  // redraw during the campaign refresh would follow the ended job again and could open the
  // campaign twice.
  if (_jobWatch.following() || _finishing) return;
  _jobWatch.follow(_container, *_jobId, this, [this] { onJob(); });
}

// Sorts each change of the job into three cases: the watch reports a failure, the job has ended,
// or it is still running and only the bar needs a redraw. A call that arrives after the job was
// dropped is ignored.
void PackPreviewScreen::onJob() {
  if (!_jobId || !_jobWatch.following()) return;
  const platform::AsyncValue<PackJob>& job = _container.read(packJobProvider(*_jobId));
  const platform::AsyncValue<PackSummary>& pack = _container.read(packProvider(_packId));
  if (const std::optional<QString> failure = _jobWatch.failed(job)) {
    // Cleared before the redraw, so that fillActions() leaves out the bar and followJob() stops
    // the watch.
    _jobId.reset();
    _error = *failure;
    redraw();
    return;
  }
  if (job.hasValue() && job.value()->ended() && pack.hasValue()) {
    // Copied before the watch stops, so that nothing below depends on the provider still holding
    // this job.
    const PackJob ended = *job.value();
    _jobWatch.stop();
    if (ended.state == PackJobState::failed) {
      _jobId.reset();
      // Wrapped as an exception so that a job's error goes through the same code-to-text mapping
      // as one thrown by the request. A failed job that brings no error gets the general message.
      _error = ended.error ? describeFailure(std::make_exception_ptr(*ended.error))
                           : QStringLiteral("Something went wrong. Try again.");
      redraw();
      return;
    }
    // Finished once: redraws while the campaign list refreshes follow nothing more.
    _finishing = true;
    platform::detach(madeTask(ended, *pack.value()), "Opening the new campaign", AppLog::shared().failureSink("packs"));
    return;
  }
  redraw();
}

// Refreshes the campaign list first, so that it is up to date when the new campaign opens, then
// goes back to the first page and opens from there.
QCoro::Task<> PackPreviewScreen::madeTask(PackJob job, PackSummary pack) {
  QPointer<PackPreviewScreen> self = this;
  if (!job.campaignId) {
    // A job that made no campaign ends the following; the page stays usable.
    _finishing = false;
    _jobId.reset();
    _error = QStringLiteral("Something went wrong. Try again.");
    redraw();
    co_return;
  }
  // Read before the wait, since the field is gone if the page closes. Spaces alone count as empty:
  // "  " falls back to the Pack's name.
  const QString typed = _name->text().trimmed();
  const QString name = typed.isEmpty() ? pack.name : typed;
  // popToFirst() may destroy this page, so what is needed after it is held in locals: the
  // container, the hook, the name and the job.
  platform::ProviderContainer& container = _container;
  co_await container.read(campaignsProvider.notifier()).refresh();
  if (!self) co_return;
  PageStack* stack = PageStack::of(this);
  const auto open = container.read(packHooksProvider).openCampaign;
  _jobId.reset();
  if (!stack) co_return;
  stack->popToFirst();
  Route* first = stack->current();
  // The first page serves as the context because this one has just been taken off the stack.
  // Without a hook or a first page, the user is simply left where the stack ended up.
  if (open && first && first->page()) {
    open(first->page(), container, *job.campaignId,
         QStringLiteral("Created ") + name + QStringLiteral(" from the Pack. Everything starts hidden from players."));
  }
}

// Throws the stored exception again to sort it by type, so it must not be null. Known API codes
// get their own text, other API problems go to packProblemText(), and anything else falls out of
// the empty catch to describeError().
QString PackPreviewScreen::describeFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    if (problem.code() == QLatin1String("EARLY_ACCESS")) {
      // The answer shows that the access record held here may be out of date. Reading it again
      // lets the listener redraw, with the request button in place of Create if access is needed.
      _container.invalidate(earlyAccessProvider);
      return QStringLiteral("Creating campaigns needs early access.");
    }
    if (problem.code() == QLatin1String("PACK_SHARE_BLOCKED")) {
      return QStringLiteral("This Pack has entries that aren't from the SRD, so only the account that exported it can use it.");
    }
    if (problem.code() == QLatin1String("PACK_BUSY")) return QStringLiteral("Wait for your other Pack to finish, then try again.");
    return packProblemText(problem);
  } catch (...) {
  }
  return describeError(error);
}

}  // namespace app
