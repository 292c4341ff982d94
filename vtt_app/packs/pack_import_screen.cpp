/*
 * Lets a GM bring a Pack's parts into a campaign, either as a new copy or as an update of an
 * earlier import. Provider changes enter through `redraw`, which picks a frame and, for a Pack it
 * can show, builds kept widgets a step at a time. The GM's moves change the choice fields and then
 * call `sync`, which sets those widgets from the fields. The plan's functions hold no state: they
 * derive what is shown, sent and said from the preview and the ticks. `importTask` sends the
 * choices and gets a job id, the page follows that job, and `finish` either leaves the page with a
 * message or shows the failure.
 */
#include "vtt_app/packs/pack_import_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/state/clock.h"
#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/packs/pack_actions.h"
#include "vtt_app/packs/pack_entry_rows.h"
#include "vtt_app/packs/pack_preview_seen.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/packs/pack_row_steps.h"
#include "vtt_app/packs/pack_wrapped_label.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/next_pass.h"
#include "vtt_app/ui/text_style.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Used in two places: in the actions, when the Pack is known to be blocked, and in `describe`,
// when the refusal comes back as a problem. The GM reads the same words either way.
constexpr const char* packImportShareBlocked =
    "This Pack has entries that aren't from the SRD, so only the account that exported it can use it.";
// The wording for a job that ends without carrying an error of its own.
constexpr const char* packImportFailedBare = "Something went wrong. Try again.";

// True when at least one ticked scene uses the part. With `usedBy` {a, b} and only b ticked it is
// true; an empty `usedBy` gives false, so a part no scene uses isn't taken for one that comes with
// a scene.
bool packImportUsedByAny(const std::vector<QString>& usedBy, const std::set<QString>& scenes) {
  if (scenes.empty()) return false;
  return std::any_of(usedBy.begin(), usedBy.end(), [&scenes](const QString& id) { return scenes.count(id) > 0; });
}

QLabel* packImportHeading(const QString& text, QWidget* parent) {
  return new PackWrappedLabel(appTheme().text.titleMedium, parent, text);
}

// A plain wrapped text of the page, as the title pages' text, its heights kept.
QLabel* packImportText(const QString& text, const TextStyle& style, QWidget* parent, bool centred = false) {
  auto* label = new PackWrappedLabel(style, parent, text);
  if (centred) label->setAlignment(Qt::AlignHCenter);
  return label;
}

QLabel* packImportLine(const QString& text, QWidget* parent, bool centred = false) {
  return packImportText(text, appTheme().text.bodySmall.withColor(palette::secondary), parent, centred);
}

// Made lower than a normal button so that All and None sit in the heading's row without stretching
// it.
BrindleButton* packImportCompact(const QString& label, QWidget* parent) {
  auto* button = new BrindleButton(label, BrindleButtonKind::text, parent);
  button->setMinimumButtonHeight(28);
  return button;
}

QProgressBar* packImportBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  return bar;
}

// A job's report on its bar: the fraction done, or a bar without one while the job has no count.
void packImportShowJob(QProgressBar& bar, const PackJob* latest) {
  // A total of 0 is treated as no count, which also keeps the division away from zero. With 3 done
  // of 8 the fraction is 0.375 and the bar stands at 375 of 1000; a count past its total is held
  // at full.
  if (latest && latest->total != 0) {
    const double fraction = std::clamp(double(latest->done) / double(latest->total), 0.0, 1.0);
    bar.setRange(0, 1000);
    bar.setValue(static_cast<int>(fraction * 1000));
  } else {
    // A range from 0 to 0 is Qt's way to show a bar that moves without telling a fraction.
    bar.setRange(0, 0);
  }
}

// A widget out of the page at once, deleted once the event that replaced it has run.
void packImportDrop(QWidget* widget) {
  // Null is let through because callers pass on what `item->widget()` gives, and that is null for
  // a layout's gaps.
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  // Deletion has to wait: pressing the import button runs `sync`, which replaces the actions that
  // hold this very button, while its press handler is still on the call stack.
  widget->deleteLater();
}

// A tick row whose name and caption never change: its heights are worked out once per width, since a Pack's
// thousands of rows are asked again at every layout of the page.
class PackTickRow final : public BrindleToggleRow {
 public:
  PackTickRow(const QString& title, const QString& subtitle, QWidget* parent)
      : BrindleToggleRow(BrindleToggleLook::checkbox, title, false, {}, parent) {
    if (!subtitle.isEmpty()) setSubtitle(subtitle);
    setDense(true);
  }

  int heightForWidth(int width) const override {
    // Nested layouts ask at several widths in a pass, more than a few kept last ones hold: keep every one.
    if (const auto found = _heights.find(width); found != _heights.end()) return found->second;
    const int height = BrindleToggleRow::heightForWidth(width);
    // Dragging the window's edge asks at many widths: forget them now and then.
    if (_heights.size() > 64) _heights.clear();
    _heights.emplace(width, height);
    return height;
  }
  QSize sizeHint() const override {
    // A default `QSize` is invalid, which marks the hint as not yet worked out.
    if (!_hint.isValid()) _hint = BrindleToggleRow::sizeHint();
    return _hint;
  }

 protected:
  void changeEvent(QEvent* event) override {
    // Both kept measures depend on the font and style. They are forgotten before the base class
    // handles the event, so if it asks for a size meanwhile, it gets a fresh one.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
      _heights.clear();
      _hint = QSize();
    }
    BrindleToggleRow::changeEvent(event);
  }

 private:
  mutable std::unordered_map<int, int> _heights;
  mutable QSize _hint;
};

}  // namespace

// ---- the plan ----

std::vector<const PackPart*> PackImportPlan::extrasShown(const PackInto& into, const std::set<QString>& scenes) {
  // Leaves out the extras that a ticked scene uses, as they come in with it. With a goblin used by
  // scene a and an ogre used by scene b, ticking a leaves just the ogre. The result points into
  // `into.extras`, so `into` must outlive it unchanged.
  std::vector<const PackPart*> shown;
  shown.reserve(into.extras.size());
  for (const PackPart& extra : into.extras) {
    if (!packImportUsedByAny(extra.usedBy, scenes)) shown.push_back(&extra);
  }
  return shown;
}

// Keeps the clashes whose part would really come in: one that a ticked scene uses, or one that is
// itself a ticked extra. `shown` must be the result of `extrasShown` for the same scenes, and the
// pointers returned point into `into.conflicts`.
std::vector<const PackConflict*> PackImportPlan::conflictsShown(const PackInto& into, const std::set<QString>& scenes,
                                                                const std::vector<const PackPart*>& shown,
                                                                const std::set<QString>& extras) {
  // The ticked ids are narrowed to the extras on show. A tick remembered for an extra that is now
  // hidden doesn't bring up its clash by itself; the scene that hid it has to be among the clash's
  // users.
  std::set<QString> tickedShown;
  for (const PackPart* extra : shown) {
    if (extras.count(extra->id)) tickedShown.insert(extra->id);
  }
  std::vector<const PackConflict*> kept;
  for (const PackConflict& conflict : into.conflicts) {
    if (packImportUsedByAny(conflict.usedBy, scenes) || tickedShown.count(conflict.id)) kept.push_back(&conflict);
  }
  return kept;
}

// Counts the pictures of the ticked parts that the campaign has already. They are gathered in a
// set, so a shared picture counts once: a scene with p1 and p2 and an extra with p2 and p3,
// against a campaign holding p2 and p9, give 1.
int PackImportPlan::picturesPresent(const PackInto& into, const std::set<QString>& scenes,
                                    const std::vector<const PackPart*>& shown, const std::set<QString>& extras) {
  if (into.existingAssets.empty()) return 0;
  std::set<QString> pictures;
  for (const PackPart& scene : into.scenes) {
    if (scenes.count(scene.id)) pictures.insert(scene.assets.begin(), scene.assets.end());
  }
  for (const PackPart* extra : shown) {
    if (extras.count(extra->id)) pictures.insert(extra->assets.begin(), extra->assets.end());
  }
  return static_cast<int>(std::count_if(pictures.begin(), pictures.end(),
                                        [&into](const QString& id) { return into.existingAssets.count(id) > 0; }));
}

// No line at all for a count of zero, which tells `syncParts` to hide the label instead of showing
// an empty one.
std::optional<QString> PackImportPlan::pictureLine(int present) {
  if (present <= 0) return std::nullopt;
  if (present == 1) return QStringLiteral("One picture is already in this campaign, so it isn't copied again.");
  return QString::number(present) + QStringLiteral(" pictures are already in this campaign, so they aren't copied again.");
}

// Builds one sentence from the clauses that apply. With 3 updated, 1 added and none edited it
// reads "3 things you haven't changed take the Pack's copy; 1 new thing comes in."
QString PackImportPlan::updateSummary(const PackEdition& edition) {
  QStringList parts;
  if (edition.updated == 1) {
    parts << QStringLiteral("1 thing you haven't changed takes the Pack's copy");
  } else if (edition.updated > 1) {
    parts << QString::number(edition.updated) + QStringLiteral(" things you haven't changed take the Pack's copy");
  }
  if (edition.added == 1) {
    parts << QStringLiteral("1 new thing comes in");
  } else if (edition.added > 1) {
    parts << QString::number(edition.added) + QStringLiteral(" new things come in");
  }
  if (!edition.edited.empty()) parts << packKeptLine(static_cast<std::int64_t>(edition.edited.size()));
  // None of the three counts gave a clause, so the GM is told so in place of a lone full stop.
  if (parts.isEmpty()) return QStringLiteral("Nothing changes: this edition is the same as yours.");
  return parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

QString PackImportPlan::editionLine(const PackEdition& edition, std::int64_t packVersion, base::Timestamp now,
                                    const LocalZone& zone) {
  QString when;
  // Without a date `when` stays empty and the sentence ends at "imported."
  if (edition.importedAt) {
    const int days = daysBetween(*edition.importedAt, now, zone);
    // A negative count, from an import time ahead of this clock, also reads as today.
    if (days <= 0) {
      when = QStringLiteral(" today");
    } else if (days == 1) {
      when = QStringLiteral(" yesterday");
    } else {
      when = QLatin1Char(' ') + QString::number(days) + QStringLiteral(" days ago");
    }
  }
  QString line = QStringLiteral("This campaign has version ") + QString::number(edition.version) +
                 QStringLiteral(" of this Pack, imported") + when + QLatin1Char('.');
  // With version 4 in the campaign and a Pack at 2, imported a day ago, the whole line is "This
  // campaign has version 4 of this Pack, imported yesterday. Version 2 is older: updating goes
  // back to it."
  if (edition.downgrade) {
    line += QStringLiteral(" Version ") + QString::number(packVersion) +
            QStringLiteral(" is older: updating goes back to it.");
  }
  return line;
}

QString PackImportPlan::modeLabel(const PackEdition& edition, std::int64_t packVersion) {
  const QString pack = QString::number(packVersion);
  // Going back is tested first, then the same version, and what is left is an update: "Go back
  // from version 4 to 2", "Import version 3 again", "Update version 2 to 3".
  if (edition.downgrade) {
    return QStringLiteral("Go back from version ") + QString::number(edition.version) + QStringLiteral(" to ") + pack;
  }
  if (edition.same) return QStringLiteral("Import version ") + pack + QStringLiteral(" again");
  return QStringLiteral("Update version ") + QString::number(edition.version) + QStringLiteral(" to ") + pack;
}

// Turns the ticks into the request for a new copy. It walks the Pack's own lists and not the sets
// of ids, so the parts go out in the Pack's order and an id the Pack doesn't hold is left behind.
// `fillActions` calls it too, to see whether there is anything to import.
PackImportChoices PackImportPlan::newCopy(const PackInto& into, const std::set<QString>& scenes,
                                          const std::set<QString>& extras,
                                          const std::map<QString, ConflictChoice>& choices) {
  PackImportChoices body;
  for (const PackPart& scene : into.scenes) {
    if (scenes.count(scene.id)) body.scenes << scene.id;
  }
  // Only extras on show are sent. A remembered tick on an extra that a ticked scene brings along
  // is left out, so it isn't asked for twice.
  const std::vector<const PackPart*> shown = extrasShown(into, scenes);
  for (const PackPart* extra : shown) {
    if (extras.count(extra->id)) body.extras << extra->id;
  }
  // Each clash on show gets an answer, and one the GM hasn't touched keeps the campaign's copy, as
  // the row shows it. Choices made for clashes that have since gone from view are not sent.
  for (const PackConflict* conflict : conflictsShown(into, scenes, shown, extras)) {
    const auto chosen = choices.find(conflict->id);
    body.conflicts[conflict->id] = chosen == choices.end() ? ConflictChoice::keepCampaign : chosen->second;
  }
  return body;
}

// The message handed to the opener once a job has ended well. `edition` is null for a new copy;
// otherwise it is the earlier import that was updated or taken back.
QString PackImportPlan::importedMessage(const PackSummary& pack, const PackEdition* edition, const PackJob& job) {
  // A Pack without a version counts as version 1, here and wherever the page names its version.
  const std::int64_t version = pack.version.value_or(1);
  QStringList lines;
  if (!edition) {
    lines << QStringLiteral("Imported from ") + pack.name + QStringLiteral(". Everything new starts hidden from players.");
  } else if (edition->downgrade) {
    lines << QStringLiteral("Went back to version ") + QString::number(version) + QStringLiteral(" of ") + pack.name +
                 QLatin1Char('.');
  } else {
    lines << QStringLiteral("Updated ") + pack.name + QStringLiteral(" to version ") + QString::number(version) +
                 QLatin1Char('.');
  }
  // A job can end well and still have turned some parts away, so each of those is named with its
  // reason after the first sentence.
  for (const PackRefused& refused : job.refused) {
    lines << refused.name + QStringLiteral(" couldn't come in: ") + refused.detail;
  }
  if (!job.dropped.empty()) lines << packDroppedLine(job.dropped, version);
  return lines.join(QLatin1Char(' '));
}

// Rethrows the error to tell its type: an `ApiProblem` is worded by its code, and anything else
// passes through the empty handler to `describeError`. `error` must not be null, since rethrowing
// a null pointer is undefined; `importTask` checks for that before calling.
QString PackImportPlan::describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    if (problem.code() == QLatin1String("PACK_SHARE_BLOCKED")) return QString::fromUtf8(packImportShareBlocked);
    if (problem.code() == QLatin1String("PACK_BUSY")) {
      // The problem's own detail is preferred, unless it is empty or holds only spaces.
      if (!problem.detail().trimmed().isEmpty()) return problem.detail();
      return QStringLiteral("Wait for your other Pack to finish, then try again.");
    }
    return packProblemText(problem);
  } catch (...) {
  }
  return describeError(error);
}

QString PackImportPlan::jobFailure(const PackJob& job) {
  // A job that failed without a problem still ends the following, with the page usable.
  if (!job.error) return QString::fromUtf8(packImportFailedBare);
  // Wrapped as an exception so that a job's error goes through the same wording by code as a
  // refused request.
  return describe(std::make_exception_ptr(*job.error));
}

// ---- the page ----

// The kept views of the shown Pack, made once per import view.
struct PackImportScreen::PackRows {
  // The page's own copy. `redraw` compares it with each new reading to decide whether the widgets
  // can stay, and `selectedEdition` hands out pointers into it, which end with these rows.
  PackSummary pack;
  QWidget* body = nullptr;
  QLabel* editionLine = nullptr;
  QWidget* parts = nullptr;
  BrindleButton* all = nullptr;
  BrindleButton* none = nullptr;
  // Its size is also the index of the next scene to make.
  std::vector<std::pair<QString, BrindleToggleRow*>> scenes;  // in the Pack's order, those made so far
  std::map<QString, BrindleToggleRow*> sceneById;
  QWidget* sceneList = nullptr;
  QVBoxLayout* sceneColumn = nullptr;
  QVBoxLayout* entryColumn = nullptr;  // the non-SRD block's, with entries
  int entryRowsFrom = 0;               // where in `entryColumn` the steps of rows begin
  std::size_t entriesMade = 0;         // of the non-SRD entries, in order
  int generation = 0;                  // which build the rows are, for the steps still to come
  QWidget* also = nullptr;
  PackTickList* extras = nullptr;
  QWidget* clashes = nullptr;
  PackConflictList* conflicts = nullptr;
  QLabel* pictures = nullptr;
  QWidget* update = nullptr;  // rebuilt by `fillUpdate`
  QWidget* updateSlot = nullptr;
  QVBoxLayout* updateColumn = nullptr;
  QWidget* actions = nullptr;  // rebuilt by `fillActions`
  QLabel* jobLine = nullptr;   // the running job's step, among the actions
  QVBoxLayout* actionsColumn = nullptr;
  // Empty until `syncParts` first runs, which makes that run differ from both busy and idle and so
  // set all the handlers.
  std::optional<bool> rowsBusy;  // the busy state the rows were last set for
};

// Builds the parts of the page that stay whatever the Packs are: the way back, the heading and the
// watch on what has been read. The rest hangs below them in a frame that `redraw` makes.
PackImportScreen::PackImportScreen(platform::ProviderContainer& container, QString campaignId, QString campaignName,
                                   OnImported onImported, LocalZone zone, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _campaignName(std::move(campaignName)),
      _onImported(std::move(onImported)),
      _zone(std::move(zone)) {
  setObjectName(QStringLiteral("pack-import"));
  setFocusPolicy(Qt::StrongFocus);
  _screen = new TitleScreen({}, pageWidth, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(_screen);
  TitlePanel* panel = _screen->panel();
  auto* back = new TitleBackLink(_campaignName, panel);
  back->setObjectName(QStringLiteral("pack-import-back"));
  panel->column()->addWidget(back, 0, Qt::AlignLeft);
  panel->addSpace(12);
  auto* heading = new TitleHeading(QStringLiteral("Import from a Pack"), 30, palette::onSurface, panel);
  panel->addWidget(heading);
  panel->addWidget(new GiltRule(panel));
  panel->addSpace(12);

  // Must exist before the first `redraw`, which already tells it which block to watch. Its
  // callback runs `sync` so that the import button is made again with the new answer of `seen`.
  _seenWatch = new PackSeenWatch(_screen->scrollArea(), [this] { sync(); }, this);
  const platform::ListenOptions later{.fireImmediately = false};
  // Listens without an immediate call, since the `redraw` that follows draws the first frame
  // itself.
  _packs = container.listen(packsProvider, [this](const auto&) { redraw(); }, later);
  redraw();
}

PackImportScreen::~PackImportScreen() = default;

Route* PackImportScreen::open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                              QString campaignName, OnImported onImported) {
  return openTitlePage(context,
                       std::make_unique<PackImportScreen>(container, std::move(campaignId), std::move(campaignName),
                                                          std::move(onImported)),
                       QStringLiteral("pack-import"));
}

// Null also for a scene whose row is still to come in a later step, not just for an unknown id.
BrindleToggleRow* PackImportScreen::sceneRow(const QString& id) const {
  if (!_rows) return nullptr;
  const auto found = _rows->sceneById.find(id);
  return found == _rows->sceneById.end() ? nullptr : found->second;
}

PackTickList* PackImportScreen::extrasList() const { return _rows ? _rows->extras : nullptr; }

PackConflictList* PackImportScreen::conflictList() const { return _rows ? _rows->conflicts : nullptr; }

void PackImportScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Esc works at once: the page holds the focus until the GM moves it.
  setFocus(Qt::OtherFocusReason);
  // Put off to the next turn of the event loop, as the page's children may not have their final
  // places during the show event. With the page as the timer's context, nothing runs if it is gone
  // by then.
  QTimer::singleShot(0, this, [this] { checkSeen(); });
}

void PackImportScreen::keyPressEvent(QKeyEvent* event) {
  // Only Esc by itself leaves the page; with a modifier held it goes on to the base class like
  // other keys.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool PackImportScreen::seen() const { return _seenWatch->seen(); }

void PackImportScreen::checkSeen() { _seenWatch->check(); }

const PackSummary* PackImportScreen::shownPack() const { return _rows ? &_rows->pack : nullptr; }

// The earlier import chosen for updating, or null when parts come in as a new copy. Null too when
// there is no Pack on show or the remembered id isn't among its editions. The pointer leads into
// the kept Pack, so it must not be held across a rebuild of the rows.
const PackEdition* PackImportScreen::selectedEdition() const {
  const PackSummary* pack = shownPack();
  if (!pack || !_again || !pack->preview || !pack->preview->into) return nullptr;
  for (const PackEdition& edition : pack->preview->into->editions) {
    if (edition.importId == *_again) return &edition;
  }
  return nullptr;
}

void PackImportScreen::redraw() {
  // `ready` collects pointers into this list, so they are good for this call only and nothing
  // keeps them.
  const platform::AsyncValue<std::vector<PackSummary>>& list = _container.read(packsProvider);
  std::vector<const PackSummary*> ready;
  if (list.hasValue()) {
    for (const PackSummary& pack : *list.value()) {
      if (pack.state == PackState::ready) ready.push_back(&pack);
    }
  }
  // 0 loading, 1 failed, 2 no ready pack, 3 ready packs.
  const int state = list.hasValue() ? (ready.empty() ? 2 : 3) : (list.hasError() && !list.isLoading() ? 1 : 0);
  TitlePanel* panel = _screen->panel();
  // The frame is made again only when the kind of page changes. A new list that still has ready
  // Packs keeps the select and the rows.
  if (state != _frameState) {
    _frameState = state;
    packImportDrop(_frame);
    // The rows and the pointers after them lead into the dropped frame, so they are all let go
    // before a new one is made.
    _rows.reset();
    _listFrame = nullptr;
    _packSelect = nullptr;
    _packArea = nullptr;
    _modeSelect = nullptr;
    _nonSrdBlock = nullptr;
    _button = nullptr;
    _jobBar = nullptr;
    _frame = new QWidget(panel);
    auto* column = titleColumn(_frame);
    if (state == 0) {
      auto* loading = titleProgressLine(QStringLiteral("Gathering your Packs…"), _frame);
      loading->setObjectName(QStringLiteral("pack-import-loading"));
      column->addWidget(loading);
    } else if (state == 1) {
      auto* problem = new PanelProblem(describeError(list.exception()), true, _frame);
      problem->setObjectName(QStringLiteral("pack-import-problem"));
      column->addWidget(problem);
      column->addSpacing(14);
      auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _frame);
      again->setObjectName(QStringLiteral("pack-import-retry"));
      // Invalidating sets off a new reading, and the listener from the constructor then draws
      // whatever comes of it.
      again->setOnPressed([this] { _container.invalidate(packsProvider); });
      column->addWidget(again, 0, Qt::AlignHCenter);
    } else if (state == 2) {
      QLabel* empty = titleText(QStringLiteral("No Packs yet."), appTheme().text.bodyLarge, _frame);
      empty->setObjectName(QStringLiteral("pack-import-empty"));
      column->addWidget(empty);
      column->addSpacing(4);
      column->addWidget(packImportLine(
          QStringLiteral("Export one from another campaign (Export Pack, in its ⋯ menu), or upload one in Adventure Packs."),
          _frame, true));
    } else {
      column->addWidget(packImportText(
          QStringLiteral("Bring scenes, stat blocks, handouts and tables from one of your Packs into this campaign."),
          appTheme().text.bodyMedium, _frame));
      column->addSpacing(16);
      _packSelect = new BrindleSelect({}, _frame);
      _packSelect->setObjectName(QStringLiteral("pack-import-pack"));
      _packSelect->setDecoration(BrindleFieldDecoration{QStringLiteral("Pack")});
      _packSelect->setExpand(true);
      _packSelect->setOnChanged([this](const QVariant& value) { pick(value.toString()); });
      column->addWidget(_packSelect);
      column->addSpacing(20);
      _packArea = new QWidget(_frame);
      titleColumn(_packArea);
      column->addWidget(_packArea);
    }
    panel->addWidget(_frame);
    _frame->show();
  }
  // One failure can follow another without the frame being made again, so the text is brought up
  // to date here.
  if (state == 1) {
    if (auto* problem = _frame->findChild<PanelProblem*>(QStringLiteral("pack-import-problem"))) {
      problem->setText(describeError(list.exception()));
    }
  }
  if (state != 3) {
    _into = {};
    // The block that was watched belonged to the dropped frame, so the watch has to let go of it.
    _seenWatch->setBlock(nullptr);
    return;
  }

  // The select lists the ready packs by name; the first is chosen on arrival.
  if (!_packId) _packId = ready.front()->id;
  std::vector<BrindleMenuItem> items;
  items.reserve(ready.size());
  for (const PackSummary* pack : ready) items.push_back(BrindleMenuItem{.value = pack->id, .label = pack->name});
  _packSelect->setItems(std::move(items));
  _packSelect->setValue(*_packId);
  _packSelect->setEnabled(!_jobId.has_value());

  const std::pair<QString, QString> key{*_packId, _campaignId};
  // The new subscription is taken before the assignment lets go of the old one, so drawing the
  // same Pack again doesn't leave its provider without a listener in between.
  _into = _container.listen(packIntoProvider(key), [this](const auto&) { redraw(); }, {.fireImmediately = false});
  const platform::AsyncValue<PackSummary>& read = _container.read(packIntoProvider(key));
  // All three must hold, because `buildPackRows` and `sync` use the preview and its campaign part
  // without asking again.
  const bool viewable = read.hasValue() && read.value()->preview && read.value()->preview->into;
  if (viewable) {
    const PackSummary& pack = *read.value();
    // The starting mode is set once per Pack: updating the first edition listed, or a new copy if
    // there are none. `_modeFor` remembers that it was done, so a later reading of the same Pack
    // doesn't undo the GM's own choice.
    if (pack.id != _modeFor) {
      _modeFor = pack.id;
      const std::vector<PackEdition>& editions = pack.preview->into->editions;
      _again = editions.empty() ? std::nullopt : std::optional<QString>(editions.front().importId);
    }
    // A reading equal to the kept Pack leaves the widgets alone. `sync` comes after the build
    // because it fills in what the build leaves open.
    if (!_rows || !(_rows->pack == pack)) buildPackRows(pack);
    sync();
    return;
  }
  // Not (yet) viewable: a problem line or the reading line in place of the body.
  _rows.reset();
  _modeSelect = nullptr;
  _nonSrdBlock = nullptr;
  _button = nullptr;
  _jobBar = nullptr;
  QVBoxLayout* area = qobject_cast<QVBoxLayout*>(_packArea->layout());
  // `takeAt` gives over the layout item but not its widget, so the two are disposed of separately.
  while (QLayoutItem* item = area->takeAt(0)) {
    packImportDrop(item->widget());
    delete item;
  }
  if (read.hasError() && !read.isLoading()) {
    auto* problem = new PanelProblem(describeError(read.exception()), true, _packArea);
    problem->setObjectName(QStringLiteral("pack-import-view-problem"));
    area->addWidget(problem);
  } else {
    auto* reading = titleProgressLine(QStringLiteral("Reading the Pack…"), _packArea);
    reading->setObjectName(QStringLiteral("pack-import-reading"));
    area->addWidget(reading);
  }
  _seenWatch->setBlock(nullptr);
}

// Puts the widgets of one Pack in place of whatever `_packArea` holds. What depends on the GM's
// choices or the job, such as texts, ticks and visibility, is left open, so `sync` must follow, as
// it does in `redraw`.
void PackImportScreen::buildPackRows(const PackSummary& pack) {
  const TextTheme& text = appTheme().text;
  QVBoxLayout* area = qobject_cast<QVBoxLayout*>(_packArea->layout());
  while (QLayoutItem* item = area->takeAt(0)) {
    packImportDrop(item->widget());
    delete item;
  }
  _rows = std::make_unique<PackRows>();
  PackRows& rows = *_rows;
  rows.pack = pack;
  // The rows point into the kept copy, which `syncParts` reads too.
  const PackPreview& preview = *rows.pack.preview;
  const PackInto& into = *preview.into;
  const std::int64_t version = rows.pack.version.value_or(1);
  rows.body = new QWidget(_packArea);
  rows.body->setObjectName(QStringLiteral("pack-import-body"));
  auto* column = titleColumn(rows.body);
  _modeSelect = nullptr;

  if (!into.editions.empty()) {
    column->addWidget(packImportHeading(QStringLiteral("You've imported this Pack before"), rows.body));
    column->addSpacing(4);
    // Empty for now; `sync` writes the line, as it depends on the day it is read.
    rows.editionLine = packImportLine({}, rows.body);
    rows.editionLine->setObjectName(QStringLiteral("pack-import-edition"));
    column->addWidget(rows.editionLine);
    column->addSpacing(10);
    // Valued by the edition's place, -1 for a new copy.
    std::vector<BrindleMenuItem> modes;
    // With two earlier imports the values are 0 and 1, followed by -1 for the new copy. `sync`
    // sets the select by the same numbers.
    for (std::size_t index = 0; index < into.editions.size(); ++index) {
      modes.push_back(BrindleMenuItem{.value = static_cast<int>(index),
                                      .label = PackImportPlan::modeLabel(into.editions[index], version)});
    }
    modes.push_back(BrindleMenuItem{.value = -1, .label = QStringLiteral("Bring parts in as a new copy")});
    _modeSelect = new BrindleSelect(std::move(modes), rows.body);
    _modeSelect->setObjectName(QStringLiteral("pack-import-mode"));
    _modeSelect->setDecoration(BrindleFieldDecoration{QStringLiteral("What to do")});
    _modeSelect->setExpand(true);
    // Looks the editions up when called instead of holding on to one, so it reads the rows as they
    // are then. Any index outside the list, -1 among them, means a new copy.
    _modeSelect->setOnChanged([this](const QVariant& value) {
      const int index = value.toInt();
      const std::vector<PackEdition>& editions = _rows->pack.preview->into->editions;
      setMode(index >= 0 && index < static_cast<int>(editions.size()) ? std::optional<QString>(editions[index].importId)
                                                                      : std::nullopt);
    });
    column->addWidget(_modeSelect);
    column->addSpacing(20);
  }

  // The parts view: every row made now, shown or hidden by `syncParts`.
  rows.parts = new QWidget(rows.body);
  rows.parts->setObjectName(QStringLiteral("pack-import-parts"));
  {
    auto* parts = titleColumn(rows.parts);
    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(4);
    headingRow->addWidget(packImportHeading(QStringLiteral("Scenes"), rows.parts), 1);
    rows.all = packImportCompact(QStringLiteral("All"), rows.parts);
    rows.all->setObjectName(QStringLiteral("pack-import-all"));
    headingRow->addWidget(rows.all);
    rows.none = packImportCompact(QStringLiteral("None"), rows.parts);
    rows.none->setObjectName(QStringLiteral("pack-import-none"));
    headingRow->addWidget(rows.none);
    parts->addLayout(headingRow);
    parts->addSpacing(2);
    parts->addWidget(packImportLine(
        QStringLiteral("Each comes with its walls, lights, notes and monsters, and the stat blocks they use."), rows.parts));
    parts->addSpacing(6);
    if (into.scenes.empty()) {
      parts->addWidget(packImportText(QStringLiteral("This Pack has no scenes."), text.bodyMedium, rows.parts));
    }
    // The scene rows, made a step at a time by `buildRowsStep`.
    rows.sceneList = new QWidget(rows.parts);
    rows.sceneColumn = titleColumn(rows.sceneList);
    parts->addWidget(rows.sceneList);

    rows.also = new QWidget(rows.parts);
    {
      auto* also = titleColumn(rows.also);
      // The gap is inside the widget that gets hidden, so no empty space is left when there are no
      // extras to show. The clashes below do the same.
      also->addSpacing(20);
      also->addWidget(packImportHeading(QStringLiteral("Also"), rows.also));
      also->addSpacing(2);
      also->addWidget(packImportLine(
          QStringLiteral("Stat blocks, handouts and tables that don't come with the scenes you ticked."), rows.also));
      also->addSpacing(6);
      std::vector<PackTickList::Item> items;
      items.reserve(into.extras.size());
      for (const PackPart& extra : into.extras) {
        items.push_back(PackTickList::Item{.id = extra.id, .title = packShownName(extra.type, extra.name), .caption = packPartType(extra)});
      }
      rows.extras = new PackTickList(std::move(items), rows.also);
      rows.extras->setObjectName(QStringLiteral("pack-import-extras"));
      also->addWidget(rows.extras);
    }
    parts->addWidget(rows.also);

    rows.clashes = new QWidget(rows.parts);
    {
      auto* clashes = titleColumn(rows.clashes);
      clashes->addSpacing(20);
      clashes->addWidget(packImportHeading(QStringLiteral("Already in this campaign"), rows.clashes));
      clashes->addSpacing(2);
      clashes->addWidget(packImportLine(QStringLiteral("These are already in this campaign. Pick what to keep for each."),
                                        rows.clashes));
      clashes->addSpacing(6);
      rows.conflicts = new PackConflictList(into.conflicts, rows.clashes);
      rows.conflicts->setObjectName(QStringLiteral("pack-import-conflicts"));
      clashes->addWidget(rows.conflicts);
    }
    parts->addWidget(rows.clashes);

    parts->addSpacing(12);
    rows.pictures = packImportLine({}, rows.parts);
    rows.pictures->setObjectName(QStringLiteral("pack-import-pictures"));
    parts->addWidget(rows.pictures);
  }
  column->addWidget(rows.parts);

  // A lasting place in the column for the update view. Its content is thrown away and made again,
  // but it keeps its position between the parts and the non-SRD block.
  rows.updateSlot = new QWidget(rows.body);
  rows.updateSlot->setObjectName(QStringLiteral("pack-import-update"));
  rows.updateColumn = titleColumn(rows.updateSlot);
  column->addWidget(rows.updateSlot);
  column->addSpacing(20);

  _nonSrdBlock = new QWidget(rows.body);
  _nonSrdBlock->setObjectName(QStringLiteral("pack-import-non-srd"));
  {
    auto* block = titleColumn(_nonSrdBlock);
    if (!preview.nonSrd.empty()) {
      block->addWidget(packImportHeading(
          QStringLiteral("Not from the SRD · ") + QString::number(preview.nonSrd.size()), _nonSrdBlock));
      block->addSpacing(4);
      block->addWidget(packImportLine(
          QStringLiteral("These were typed in by someone rather than coming from the free SRD. You can use them "
                         "yourself. A Pack with any of them can't be given to another GM."),
          _nonSrdBlock));
      block->addSpacing(8);
      // Its rows come a step at a time after the scenes' (`buildRowsStep`).
      rows.entryColumn = block;
      // `count` takes in the gaps as well as the widgets, so the steps of rows begin right after
      // the heading, the text and their gaps.
      rows.entryRowsFrom = block->count();
    } else {
      block->addWidget(packImportLine(QStringLiteral("Everything here is SRD or homebrew."), _nonSrdBlock));
    }
  }
  column->addWidget(_nonSrdBlock);
  column->addSpacing(20);

  auto* actions = new QWidget(rows.body);
  rows.actionsColumn = titleColumn(actions);
  column->addWidget(actions);

  area->addWidget(rows.body);
  // Numbered before the first step, which hands the number on. A step still waiting from an
  // earlier build finds another number and does nothing.
  rows.generation = ++_rowsGeneration;
  // The first step runs at once, so the body already has rows when it is shown.
  buildRowsStep();
  rows.body->show();
}

// Whether all the scene and entry rows are made. Empty lists count as complete, so a Pack without
// scenes waits for its entries alone.
bool PackImportScreen::rowsWhole() const {
  if (!_rows) return false;
  const PackPreview& preview = *_rows->pack.preview;
  return _rows->scenes.size() == preview.into->scenes.size() && _rows->entriesMade == preview.nonSrd.size();
}

void PackImportScreen::buildRowsStep() {
  PackRows& rows = *_rows;
  const PackPreview& preview = *rows.pack.preview;
  const PackInto& into = *preview.into;
  // A step's rows go into a widget of their own, shown once when it is full: a row shown by itself in a
  // shown page lays the whole page out again at once.
  QWidget* scenes = nullptr;
  QWidget* entries = nullptr;
  // One budget covers both lists, scenes first. If a step held 40 rows, 30 scenes and 25 entries
  // would take two steps: 30 scenes with 10 entries, then the other 15 entries.
  int budget = rowsPerStep;
  for (; budget > 0 && rows.scenes.size() < into.scenes.size(); --budget) {
    if (!scenes) {
      scenes = new QWidget(rows.sceneList);
      titleColumn(scenes);
    }
    const PackPart& scene = into.scenes[rows.scenes.size()];
    const QString id = scene.id;
    auto* row = new PackTickRow(scene.name, {}, scenes);
    row->setObjectName(QStringLiteral("pack-import-scene-") + id);
    scenes->layout()->addWidget(row);
    rows.scenes.emplace_back(id, row);
    rows.sceneById[id] = row;
    // The rows of the first step are set by the first `syncParts`; later ones take what the others show.
    if (rows.rowsBusy) {
      row->setValue(_scenes.count(id) > 0);
      // No handler while the page is busy; `syncParts` gives the row one when the busy state
      // changes.
      if (!*rows.rowsBusy) row->setOnChanged([this, id](bool on) { tickScene(id, on); });
    }
  }
  for (; budget > 0 && rows.entriesMade < preview.nonSrd.size(); --budget) {
    if (!entries) {
      entries = new QWidget(_nonSrdBlock);
      titleColumn(entries);
    }
    entries->layout()->addWidget(new PackEntryRow(preview.nonSrd[rows.entriesMade++], entries));
  }
  if (scenes) {
    rows.sceneColumn->addWidget(scenes);
    scenes->show();
  }
  if (entries) {
    rows.entryColumn->addWidget(entries);
    entries->show();
  }
  // After the new rows are in their columns, since the average is taken from them.
  holdRowsHeight();
  if (rowsWhole()) {
    // Only the whole block's end counts as read.
    _seenWatch->setBlock(_nonSrdBlock);
    measureClashesStep(rows.generation);
    return;
  }
  // Returns to the event loop between steps so the page stays responsive. Before the next step
  // runs the rows may have been dropped or built anew, so both are checked first.
  onNextPass(this, [this, generation = rows.generation] {
    if (_rows && _rows->generation == generation) buildRowsStep();
  });
}

namespace {

// Holds `area` at the height its rows will end at, `made` of `total` made so far (its layout's items from
// `first` on are the steps of rows), the rest taken as tall as those made on average, or as `sample` before
// any is made; lets go once all are made. At `width` until the area is on show and laid out.
void packHoldRows(QWidget* area, QVBoxLayout* column, int first, std::size_t made, std::size_t total, int width,
                  const std::function<int(int)>& sample) {
  if (area->isVisible()) width = area->width();
  // Once all rows are made the true height takes over. Without a usable width nothing can be
  // measured, so no height is held either.
  if (made >= total || width <= 0) {
    area->setMinimumHeight(0);
    return;
  }
  double each = 0;
  if (made > 0) {
    int rowsHeight = 0;
    // Starts at `first` so that a heading and its text don't count towards the height of a row.
    for (int index = first; index < column->count(); ++index) {
      if (QWidget* step = column->itemAt(index)->widget()) rowsHeight += packHeightAt(*step, width);
    }
    each = double(rowsHeight) / double(made);
  } else {
    each = sample(width);
  }
  // What stands now plus the rows to come, rounded to the nearest pixel. With 40 of 100 rows made,
  // 1200 high together, each counts as 30; a column now 1250 high is held at 1250 + 60 × 30 =
  // 3050.
  area->setMinimumHeight(column->totalHeightForWidth(width) + static_cast<int>(each * double(total - made) + 0.5));
}

}  // namespace

// While rows come in, their areas are held at the height they will end at, so a step leaves the page's
// height as it was: a changed height paints the whole panel, its shadow and the map under it again.
void PackImportScreen::holdRowsHeight() {
  PackRows& rows = *_rows;
  const PackPreview& preview = *rows.pack.preview;
  // The first step's rows are not laid out yet: at the width of the panel's column, inside its padding.
  TitlePanel* panel = _screen->panel();
  const QMargins padding = panel->column()->contentsMargins();
  const int width = panel->minimumWidth() - padding.left() - padding.right();
  // Each step makes scene rows before entries, so by now a Pack with scenes has some to average
  // and needs no sample.
  const std::function<int(int)> none = [](int) { return 0; };
  packHoldRows(rows.sceneList, rows.sceneColumn, 0, rows.scenes.size(), preview.into->scenes.size(), width, none);
  if (rows.entryColumn) {
    // Before its first step, a row of the first entry, made to be measured, stands for them all.
    const std::function<int(int)> entry = [this, &preview](int at) {
      // Lives only for the measurement: it is never put in the layout, and its destructor takes it
      // off the block again.
      PackEntryRow sample(preview.nonSrd.front(), _nonSrdBlock);
      return packHeightAt(sample, at);
    };
    packHoldRows(_nonSrdBlock, rows.entryColumn, rows.entryRowsFrom, rows.entriesMade, preview.nonSrd.size(), width,
                 entry);
  }
}

// Measures the clash rows ahead of need, a limited number per pass, so that showing them later
// costs less. It starts when the last row is made, goes on until `measureAhead` returns true, and
// ends early if the rows have been replaced.
void PackImportScreen::measureClashesStep(int generation) {
  if (!_rows || _rows->generation != generation) return;
  // The clashes sit in the same column as the scene rows, at their width; a page not on show measures them
  // when they show, as before.
  if (!_rows->sceneList->isVisible()) return;
  if (_rows->conflicts->measureAhead(_rows->sceneList->width(), rowsPerStep)) return;
  onNextPass(this, [this, generation] { measureClashesStep(generation); });
}

// Brings the kept widgets in line with the choice fields, the busy state and the job. It holds
// nothing of its own, so it can run after any change and as often as needed; without rows it does
// nothing.
void PackImportScreen::sync() {
  if (!_rows) return;
  PackRows& rows = *_rows;
  const PackSummary& pack = rows.pack;
  const PackInto& into = *pack.preview->into;
  const PackEdition* edition = selectedEdition();
  if (_packSelect) _packSelect->setEnabled(!_jobId.has_value());
  if (rows.editionLine) {
    const base::Timestamp now = _container.read(platform::clockProvider)->now();
    // Speaks of the first edition listed, whichever one the select stands at.
    rows.editionLine->setText(
        PackImportPlan::editionLine(into.editions.front(), pack.version.value_or(1), now, _zone));
  }
  if (_modeSelect) {
    // The edition's place in the list, worked out from its address. This holds because
    // `selectedEdition` points into this same vector: the second edition gives 1, and none gives
    // -1, the value of the new copy.
    _modeSelect->setValue(edition ? static_cast<int>(edition - into.editions.data()) : -1);
    _modeSelect->setEnabled(!busy());
  }
  // Parts and update exclude each other: the parts are only hidden, so they are quick to bring
  // back, while the update view is made again at each `sync`.
  rows.parts->setVisible(edition == nullptr);
  if (!edition) syncParts(into);
  if (rows.update) {
    packImportDrop(rows.update);
    rows.update = nullptr;
  }
  if (edition) fillUpdate(pack, *edition);
  rows.updateSlot->setVisible(edition != nullptr);
  fillActions(pack);
  // While rows are still to come the block's end isn't its real end, so reaching it must not count
  // as having read everything.
  _seenWatch->setBlock(rowsWhole() ? _nonSrdBlock : nullptr);
  followJob();
}

void PackImportScreen::syncParts(const PackInto& into) {
  PackRows& rows = *_rows;
  const bool busyNow = busy();
  // An empty `rowsBusy` differs from both true and false, so the first call sets all handlers.
  // After that they are touched only when the state turns, which spares thousands of rows new
  // closures at every tick.
  const bool busyChanged = rows.rowsBusy != busyNow;
  rows.rowsBusy = busyNow;
  if (busyChanged) {
    if (busyNow) {
      rows.all->setOnPressed({});
      rows.none->setOnPressed({});
    } else {
      rows.all->setOnPressed([this] { tickAllScenes(true); });
      rows.none->setOnPressed([this] { tickAllScenes(false); });
    }
  }
  for (const auto& [id, row] : rows.scenes) {
    // Set on every call, as All and None change many ticks at once.
    row->setValue(_scenes.count(id) > 0);
    if (busyChanged) {
      if (busyNow) {
        row->setOnChanged({});
      } else {
        // A copy of the id for the handler to own, apart from the loop's binding.
        const QString sceneId = id;
        row->setOnChanged([this, sceneId](bool on) { tickScene(sceneId, on); });
      }
    }
  }
  // Worked out once and handed on, so the extras, the clashes and the picture count all go by the
  // same list.
  const std::vector<const PackPart*> shown = PackImportPlan::extrasShown(into, _scenes);
  // Hashed: the lists ask for each of their thousands of rows at every tick.
  QSet<QString> shownIds;
  shownIds.reserve(static_cast<qsizetype>(shown.size()));
  for (const PackPart* part : shown) shownIds.insert(part->id);
  if (busyChanged) {
    if (busyNow) {
      rows.extras->setOnToggled({});
    } else {
      rows.extras->setOnToggled([this](const QString& id, bool on) { tickExtra(id, on); });
    }
  }
  // Both functions are for use within the call only: the first one borrows `shownIds`, which ends
  // with this method.
  rows.extras->setRows([&shownIds](const QString& id) { return shownIds.contains(id); },
                       [this](const QString& id) { return _extras.count(id) > 0; });
  rows.also->setVisible(!shown.empty());

  const std::vector<const PackConflict*> clashes = PackImportPlan::conflictsShown(into, _scenes, shown, _extras);
  QSet<QString> clashIds;
  clashIds.reserve(static_cast<qsizetype>(clashes.size()));
  for (const PackConflict* conflict : clashes) clashIds.insert(conflict->id);
  if (busyChanged) {
    if (busyNow) {
      rows.conflicts->setOnChosen({});
    } else {
      rows.conflicts->setOnChosen([this](const QString& id, ConflictChoice choice) { choose(id, choice); });
    }
  }
  rows.conflicts->setRows([&clashIds](const QString& id) { return clashIds.contains(id); },
                          [this](const QString& id) {
                            const auto chosen = _choices.find(id);
                            // The same default as in `newCopy`, so the row shows what would be
                            // sent.
                            return chosen == _choices.end() ? ConflictChoice::keepCampaign : chosen->second;
                          });
  rows.clashes->setVisible(!clashes.empty());

  const std::optional<QString> pictures =
      PackImportPlan::pictureLine(PackImportPlan::picturesPresent(into, _scenes, shown, _extras));
  rows.pictures->setText(pictures.value_or(QString()));
  rows.pictures->setVisible(pictures.has_value());
}

// Makes the view of an update: its summary, the things the GM changed with a choice for each, and
// what the Pack no longer holds. `sync` must have dropped the earlier view, since `rows.update` is
// overwritten here.
void PackImportScreen::fillUpdate(const PackSummary& pack, const PackEdition& edition) {
  PackRows& rows = *_rows;
  rows.update = new QWidget(rows.updateSlot);
  auto* column = titleColumn(rows.update);
  QLabel* summary = packImportText(PackImportPlan::updateSummary(edition), appTheme().text.bodyMedium, rows.update);
  summary->setObjectName(QStringLiteral("pack-import-summary"));
  column->addWidget(summary);
  const bool busyNow = busy();
  if (!edition.edited.empty()) {
    column->addSpacing(20);
    column->addWidget(packImportHeading(QStringLiteral("You changed these"), rows.update));
    column->addSpacing(2);
    column->addWidget(packImportLine(
        QStringLiteral("You've changed these since you imported them. Pick what to keep for each."), rows.update));
    column->addSpacing(6);
    for (const PackEdited& edited : edition.edited) {
      // `_take` lists only the things that are to take the Pack's copy, so whatever isn't in it
      // shows as kept.
      const bool taken = std::find(_take.begin(), _take.end(), edited.id) != _take.end();
      std::function<void(PackEdit)> onChanged;
      if (!busyNow) {
        const QString id = edited.id;
        onChanged = [this, id](PackEdit picked) {
          // Looked up before adding or erasing, so choosing the same side twice neither doubles an
          // id nor erases a missing one. The `sync` after it replaces the row whose handler is
          // running, which is why the handler has its own copy of the id.
          const auto at = std::find(_take.begin(), _take.end(), id);
          if (picked == PackEdit::take && at == _take.end()) _take.push_back(id);
          if (picked == PackEdit::keep && at != _take.end()) _take.erase(at);
          sync();
        };
      }
      auto* row = new PackEditedRow(edited, taken ? PackEdit::take : PackEdit::keep, std::move(onChanged), rows.update);
      row->setObjectName(QStringLiteral("pack-import-edited-") + edited.id);
      column->addWidget(row);
    }
  }
  if (!edition.dropped.empty()) {
    column->addSpacing(20);
    column->addWidget(packImportHeading(
        QStringLiteral("Not in version ") + QString::number(pack.version.value_or(1)), rows.update));
    column->addSpacing(2);
    column->addWidget(packImportLine(
        QStringLiteral("These stay in your campaign. Delete them yourself if you no longer want them."), rows.update));
    column->addSpacing(6);
    for (const PackEntry& entry : edition.dropped) column->addWidget(new PackEntryRow(entry, rows.update));
  }
  rows.updateColumn->addWidget(rows.update);
  rows.update->show();
}

// Makes everything below the rows again at each `sync`: the button, the job's bar and any problem.
// Plain progress reports avoid this through `showJobInPlace`.
void PackImportScreen::fillActions(const PackSummary& pack) {
  PackRows& rows = *_rows;
  if (rows.actions) packImportDrop(rows.actions);
  rows.actions = new QWidget(rows.actionsColumn->parentWidget());
  auto* column = titleColumn(rows.actions);
  // These led into the actions just dropped. For a blocked Pack they stay null, which shows that
  // there is no button or bar.
  _button = nullptr;
  _jobBar = nullptr;
  rows.jobLine = nullptr;
  const PackPreview& preview = *pack.preview;
  if (pack.shareBlocked) {
    auto* blocked = new PanelProblem(QString::fromUtf8(packImportShareBlocked), false, rows.actions);
    blocked->setObjectName(QStringLiteral("pack-import-share-blocked"));
    column->addWidget(blocked);
    QStringList names;
    for (const PackEntry& entry : preview.nonSrd) names << entry.name;
    if (!names.isEmpty()) {
      column->addSpacing(6);
      QLabel* list = styledLabel(names.join(QStringLiteral(", ")), appTheme().text.bodySmall, rows.actions);
      // Names come from the Pack, and a label would otherwise take text that looks like markup for
      // rich text.
      list->setTextFormat(Qt::PlainText);
      list->setObjectName(QStringLiteral("pack-import-share-blocked-names"));
      list->setWordWrap(true);
      column->addWidget(list);
    }
  } else {
    const PackEdition* edition = selectedEdition();
    const std::int64_t version = pack.version.value_or(1);
    QString label;
    if (busy()) {
      label = edition ? QStringLiteral("Updating…") : QStringLiteral("Importing…");
    } else if (!edition) {
      label = QStringLiteral("Import");
    } else if (edition->downgrade) {
      label = QStringLiteral("Go back to version ") + QString::number(version);
    } else {
      label = QStringLiteral("Update to version ") + QString::number(version);
    }
    // An update can go ahead with nothing chosen, while a new copy needs at least one scene or
    // extra. That is asked of the very body that would be sent.
    bool something = edition != nullptr;
    if (!something) {
      const PackImportChoices body = PackImportPlan::newCopy(*preview.into, _scenes, _extras, _choices);
      something = !body.scenes.isEmpty() || !body.extras.isEmpty();
    }
    // A Pack without non-SRD entries has nothing that must be read first.
    const bool read = seen() || preview.nonSrd.empty();
    _button = new TitlePrimaryButton(label, false, rows.actions);
    _button->setObjectName(QStringLiteral("pack-import-go"));
    if (!busy() && something && read) {
      _button->setOnPressed([this] { startImport(); });
    } else {
      _button->setOnPressed({});
    }
    if (!something) {
      // Shown ahead of the scrolling hint when both apply, so the GM gets one reason at a time.
      _button->setToolTip(QStringLiteral("Pick at least one scene or entry"));
    } else if (!read) {
      _button->setToolTip(QStringLiteral("Scroll down to read what isn't from the SRD first"));
    }
    column->addWidget(_button);
    if (_jobId) {
      column->addSpacing(12);
      _jobBar = packImportBar(rows.actions);
      _jobBar->setObjectName(QStringLiteral("pack-import-bar"));
      const platform::AsyncValue<PackJob>& job = _container.read(packJobProvider(*_jobId));
      // Null until the job's first report is in, which gives a bar without a fraction.
      const PackJob* latest = job.value() ? &*job.value() : nullptr;
      packImportShowJob(*_jobBar, latest);
      column->addWidget(_jobBar);
      if (latest && latest->label) {
        column->addSpacing(6);
        rows.jobLine = packImportLine(*latest->label, rows.actions, true);
        rows.jobLine->setObjectName(QStringLiteral("pack-import-job-label"));
        column->addWidget(rows.jobLine);
      }
    }
    if (_error) {
      column->addSpacing(12);
      auto* problem = new PanelProblem(*_error, true, rows.actions);
      problem->setObjectName(QStringLiteral("pack-import-error"));
      column->addWidget(problem);
      column->addSpacing(10);
      auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, rows.actions);
      again->setObjectName(QStringLiteral("pack-import-again"));
      // Sends the choices as they stand now, not those of the failed try.
      if (!busy()) again->setOnPressed([this] { startImport(); });
      column->addWidget(again, 0, Qt::AlignHCenter);
    }
  }
  rows.actionsColumn->addWidget(rows.actions);
  rows.actions->show();
}

// Puts a job's report on the bar and line already there, without making the actions again. False
// means they would need another shape, and then `onJob` falls back to `sync`.
bool PackImportScreen::showJobInPlace() {
  if (!_rows || !_rows->actions || !_jobBar || !_jobId || _error) return false;
  const platform::AsyncValue<PackJob>& job = _container.read(packJobProvider(*_jobId));
  const PackJob* latest = job.value() ? &*job.value() : nullptr;
  const bool labelled = latest && latest->label;
  // A label that has appeared or gone adds or removes a line, which only a rebuild does.
  if (labelled != (_rows->jobLine != nullptr)) return false;
  packImportShowJob(*_jobBar, latest);
  if (labelled && _rows->jobLine->text() != *latest->label) _rows->jobLine->setText(*latest->label);
  return true;
}

// ---- the GM's moves ----

void PackImportScreen::pick(const QString& packId) {
  // Choosing the Pack already on show must not wipe the GM's ticks.
  if (_packId == packId) return;
  _packId = packId;
  // All the choices below are ids of the earlier Pack and mean nothing for another. Clearing
  // `_modeFor` lets `redraw` pick a starting mode again, and resetting the watch makes the new
  // Pack's entries unread.
  _again.reset();
  _modeFor.reset();
  _scenes.clear();
  _extras.clear();
  _choices.clear();
  _take.clear();
  _seenWatch->reset();
  _error.reset();
  _rows.reset();
  redraw();
}

void PackImportScreen::setMode(std::optional<QString> importId) {
  // The ticks are left as they are, so going to an update and back to a new copy finds them again.
  if (busy() || _again == importId) return;
  _again = std::move(importId);
  sync();
}

void PackImportScreen::tickScene(const QString& id, bool on) {
  if (busy()) return;
  if (on) {
    _scenes.insert(id);
  } else {
    _scenes.erase(id);
  }
  // Ticks on extras are not touched: one that this scene now brings along only goes from view, and
  // comes back ticked when the scene is unticked.
  sync();
}

void PackImportScreen::tickAllScenes(bool on) {
  if (busy() || !_rows) return;
  if (on) {
    // Takes the ids from the Pack and not from the rows, so scenes whose rows are still to come
    // are ticked too; `buildRowsStep` reads them from `_scenes`.
    for (const PackPart& scene : _rows->pack.preview->into->scenes) _scenes.insert(scene.id);
  } else {
    _scenes.clear();
  }
  sync();
}

void PackImportScreen::tickExtra(const QString& id, bool on) {
  if (busy()) return;
  if (on) {
    _extras.insert(id);
  } else {
    _extras.erase(id);
  }
  sync();
}

void PackImportScreen::choose(const QString& conflictId, ConflictChoice choice) {
  if (busy()) return;
  _choices[conflictId] = choice;
  sync();
}

void PackImportScreen::startImport() {
  // `importTask` reads `_rows` straight away, so it must exist, and the busy check keeps a second
  // import from starting beside the first.
  if (busy() || !_rows) return;
  platform::detach(importTask(), "Importing from a Pack", AppLog::shared().failureSink("packs"));
}

QCoro::Task<> PackImportScreen::importTask() {
  // The page may be closed while the request is under way. This pointer turns null then, and no
  // member may be touched after the wait until it has been checked.
  QPointer<PackImportScreen> self = this;
  // A copy, since a new reading may replace the rows during the wait.
  const PackSummary pack = _rows->pack;
  PackImportChoices body;
  // The request is put together before the page turns busy and before any wait, so it holds just
  // what the GM saw when pressing the button.
  if (const PackEdition* edition = selectedEdition()) {
    body.again = edition->importId;
    for (const QString& id : _take) body.take << id;
  } else {
    body = PackImportPlan::newCopy(*pack.preview->into, _scenes, _extras, _choices);
  }
  // Set before `sync` so that the page locks its choices at once, ahead of any job id.
  _starting = true;
  _error.reset();
  sync();
  // Held here as a shared pointer, so the repository outlives the request even if the page
  // doesn't.
  const std::shared_ptr<const PackRepository> repository = _container.read(packRepositoryProvider);
  std::optional<QString> jobId;
  std::exception_ptr failure;
  try {
    const PackJob job = co_await repository->importInto(_campaignId, pack.id, std::move(body));
    jobId = job.id;
  } catch (...) {
    // Only kept for now: wording it sets a member, which has to wait for the check that the page
    // still exists.
    failure = std::current_exception();
  }
  if (!self) co_return;
  // The job id or the error is set together with the end of `_starting`, so the one `sync` below
  // shows the page going straight to following the job or to the problem.
  if (jobId) _jobId = jobId;
  if (failure) _error = PackImportPlan::describe(failure);
  _starting = false;
  // `sync` returns early when there are no rows, and the select must follow the job even then.
  if (_packSelect) _packSelect->setEnabled(!_jobId.has_value());
  sync();
}

void PackImportScreen::followJob() {
  // Run at the end of each `sync`, so clearing `_jobId` there is enough to end the following.
  if (!_jobId) {
    _jobWatch.stop();
    return;
  }
  // Starts once per job however often `sync` runs. `_jobId` stays set after a good end, so
  // `_finished` is what keeps the watch from starting again.
  if (_jobWatch.following() || _finished) return;
  _jobWatch.follow(_container, *_jobId, this, [this] { onJob(); });
}

void PackImportScreen::onJob() {
  // A call that comes after the watch has stopped is ignored.
  if (!_jobId || !_jobWatch.following()) return;
  const platform::AsyncValue<PackJob>& job = _container.read(packJobProvider(*_jobId));
  if (const std::optional<QString> failure = _jobWatch.failed(job)) {
    // Cleared before `sync`, so that its `followJob` stops the watch and the import can be tried
    // again.
    _jobId.reset();
    _error = *failure;
    sync();
    return;
  }
  if (job.hasValue() && job.value()->ended()) {
    // Copied because `job` refers to the container's value, which need not last once the watch has
    // let go.
    const PackJob ended = *job.value();
    _jobWatch.stop();
    finish(ended);
    return;
  }
  // Most reports only move the bar; the whole page is brought up to date only when that isn't
  // enough.
  if (!showJobInPlace()) sync();
}

void PackImportScreen::finish(const PackJob& job) {
  if (job.state == PackJobState::failed || !_rows) {
    _jobId.reset();
    _error = PackImportPlan::jobFailure(job);
    sync();
    return;
  }
  // Set before the page leaves, so a `sync` on its way out doesn't follow the ended job again.
  _finished = true;
  // The message and the callback are both taken into locals here, because the page may be gone by
  // the time the callback runs.
  const QString message = PackImportPlan::importedMessage(_rows->pack, selectedEdition(), job);
  const OnImported onImported = _onImported;
  // What the campaign holds of the Pack has changed: a page opened again, even while this one still leaves,
  // reads it afresh (an update of this import is offered).
  _into = {};
  // This page's own subscription was dropped just before, so the new reading doesn't draw it again
  // on its way out.
  if (_packId) _container.invalidate(packIntoProvider(std::make_pair(*_packId, _campaignId)));
  if (Route* route = Route::of(this)) {
    if (PageStack* stack = PageStack::of(this)) {
      // If another page has been opened on top, popping would close that one, so this page's route
      // is taken out from beneath it instead.
      if (stack->current() == route) {
        stack->pop();
      } else {
        stack->removeRoute(*route);
      }
    }
  }
  // Comes last, once the page has left the stack, and uses only locals. The callback may be empty.
  if (onImported) onImported(message);
}

}  // namespace app
