/*
 * Builds the body of the book details dialog, keeps the edited values in `_values`, checks them
 * and saves them. A change from a control goes through `pick` or `setAdvancement` into `_values`,
 * and `refresh` then writes the whole state back: chosen entries, help line, message and which
 * controls have a handler. `submit` sets `_saving`, awaits the caller's save function, and then
 * closes the dialog or keeps its error for `refresh` to show. `showBookDetailsDialog` puts the
 * body in a route and holds that route open while `_saving` is set.
 */
#include "vtt_app/book_pages/book_details_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Also used for the help line's indent, so the help text starts where the controls do.
constexpr int bookDetailsLabelWidth = 120;
constexpr int bookDetailsSelectWidth = 72;

// A filled select of the whole numbers 1 to `most`.
BrindleSelect* bookDetailsNumber(int most, const QString& key, QWidget* parent) {
  // Each entry's value is the number itself, which lets `refresh` choose an entry by the header's
  // value and `pick` read it back with `toInt()`.
  std::vector<BrindleMenuItem> items;
  items.reserve(static_cast<std::size_t>(most));
  for (int value = 1; value <= most; ++value) items.push_back({.value = value, .label = QString::number(value)});
  auto* select = new BrindleSelect(std::move(items), parent);
  select->setObjectName(key);
  select->setLook(BrindleSelectLook::filled);
  select->setFixedWidth(bookDetailsSelectWidth);
  return select;
}

}  // namespace

// Works on a copy of the header's fields, so closing without saving leaves the caller's header as
// it was. `hasLevelUps` is taken once here and not looked up again while the dialog is open.
BookDetailsDialog::BookDetailsDialog(const BookHeader& header, bool hasLevelUps, SaveBookHeader onSave, QWidget* parent)
    : QWidget(parent), _values(header.fields()), _hasLevelUps(hasLevelUps), _onSave(std::move(onSave)) {
  const TextTheme& text = appTheme().text;
  setFixedWidth(contentWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Adds one line to the column: a label of fixed width, the controls from left to right, and a
  // stretch that takes the spare width and keeps them at the left.
  const auto row = [&](const QString& label, std::initializer_list<QWidget*> controls) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel* name = styledLabel(label, text.bodyMedium.withColor(palette::onSurface), this);
    name->setFixedWidth(bookDetailsLabelWidth);
    line->addWidget(name);
    for (QWidget* control : controls) line->addWidget(control);
    line->addStretch(1);
    column->addLayout(line);
  };
  const auto word = [&](const char* label) { return styledLabel(QString::fromUtf8(label), text.bodyMedium, this); };

  _levelMin = bookDetailsNumber(20, QStringLiteral("book-details-level-min"), this);
  _levelMax = bookDetailsNumber(20, QStringLiteral("book-details-level-max"), this);
  _playersMin = bookDetailsNumber(12, QStringLiteral("book-details-players-min"), this);
  _playersMax = bookDetailsNumber(12, QStringLiteral("book-details-players-max"), this);
  _playersRecommended = bookDetailsNumber(12, QStringLiteral("book-details-players-recommended"), this);
  row(QStringLiteral("Levels"), {_levelMin, word("to"), _levelMax});
  column->addSpacing(12);
  row(QStringLiteral("Players"), {_playersMin, word("to"), _playersMax});
  column->addSpacing(12);
  row(QStringLiteral("Best with"), {_playersRecommended, word("players")});
  column->addSpacing(18);
  // The segments carry the enum as an int; `refresh` casts the same way to select one and casts
  // back when one is pressed.
  _advancement = new BrindleSegmented(
      {{.value = static_cast<int>(Advancement::milestone), .label = QStringLiteral("Milestone"),
        .key = QStringLiteral("book-details-milestone")},
       {.value = static_cast<int>(Advancement::xp), .label = QStringLiteral("XP"), .key = QStringLiteral("book-details-xp")}},
      this);
  _advancement->setFixedWidth(200);
  row(QStringLiteral("Advancement"), {_advancement});
  auto* help = new QHBoxLayout;
  // 120 for the label plus the row's spacing of 8 gives a left margin of 128, the x at which the
  // rows' controls begin.
  help->setContentsMargins(bookDetailsLabelWidth + 8, 6, 0, 0);
  _help = styledLabel({}, text.bodySmall.withColor(palette::secondary), this);
  _help->setWordWrap(true);
  help->addWidget(_help, 1);
  column->addLayout(help);
  column->addSpacing(14);
  _message = styledLabel({}, text.bodySmall.withColor(palette::error), this);
  _message->setObjectName(QStringLiteral("book-details-message"));
  _message->setWordWrap(true);
  column->addWidget(_message);

  // Both buttons are made without a parent and are not in this layout: `showBookDetailsDialog`
  // passes them to the `BrindleDialog` as its actions.
  _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  _cancel->setObjectName(QStringLiteral("book-details-cancel"));
  _save = new BrindleButton(QStringLiteral("Save"), BrindleButtonKind::primary);
  _save->setObjectName(QStringLiteral("book-details-save"));
  // Has to come last, because `refresh` uses every control made above, the two buttons included.
  refresh();
}

BookHeader BookDetailsDialog::edited() const { return BookHeader(_values); }

// The order of the checks decides which sentence shows when several apply. Levels 5 to 3 with
// players 5 to 3 reports the levels. Equal ends are fine: players 4 to 4, best with 4, has no
// problem.
std::optional<QString> BookDetailsDialog::problem() const {
  if (_values.levelMax < _values.levelMin) return QStringLiteral("The highest level is below the lowest.");
  if (_values.playersMax < _values.playersMin) return QStringLiteral("The most players is below the fewest.");
  if (_values.playersRecommended < _values.playersMin || _values.playersRecommended > _values.playersMax)
    return QStringLiteral("The recommended players must be between the fewest and the most.");
  if (_values.advancement == Advancement::xp && _hasLevelUps)
    return QStringLiteral("Take the chapters' level-ups off first: they need milestone advancement.");
  return std::nullopt;
}

// Finds the field by comparing pointers, so a select that is not one of the five changes no value.
// A value that causes a problem is stored all the same, which lets the user pass through a wrong
// range on the way to a right one. Does nothing during a save.
void BookDetailsDialog::pick(BrindleSelect* select, int value) {
  if (_saving) return;
  if (select == _levelMin) _values.levelMin = value;
  if (select == _levelMax) _values.levelMax = value;
  if (select == _playersMin) _values.playersMin = value;
  if (select == _playersMax) _values.playersMax = value;
  if (select == _playersRecommended) _values.playersRecommended = value;
  refresh();
}

void BookDetailsDialog::setAdvancement(Advancement advancement) {
  if (_saving) return;
  _values.advancement = advancement;
  refresh();
}

// Runs up to the save's first suspension with the controls already locked. A call during a save,
// or with a problem in the values, returns without sending anything.
QCoro::Task<> BookDetailsDialog::submit() {
  if (_saving || problem()) co_return;
  QPointer<BookDetailsDialog> self = this;
  _saving = true;
  // The sentence of an earlier failed try goes away here, when the next one starts; changing a
  // value does not clear it.
  _error.reset();
  refresh();
  std::exception_ptr failure;
  try {
    // A copy: the dialog may go while the save is in flight.
    const SaveBookHeader save = _onSave;
    // The returned `Book` is not used; that the save did not throw is what counts.
    co_await save(edited());
  } catch (...) {
    // Held rather than handled here, so that success and failure both pass the check of `self`
    // before a member is touched.
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Reset before the dialog is closed, since the route's pop guard refuses while `isSaving()` is
  // true.
  _saving = false;
  if (!failure) {
    closeBrindleDialog(this);
    co_return;
  }
  _error = describeError(failure);
  refresh();
}

// Brings every control in line with `_values`, `_saving` and `_error`; call it after changing one
// of them. Locking works through the handlers: a control given an empty one is disabled.
void BookDetailsDialog::refresh() {
  const std::pair<BrindleSelect*, int> numbers[] = {{_levelMin, _values.levelMin},
                                                    {_levelMax, _values.levelMax},
                                                    {_playersMin, _values.playersMin},
                                                    {_playersMax, _values.playersMax},
                                                    {_playersRecommended, _values.playersRecommended}};
  for (const auto& [select, value] : numbers) {
    // A value outside the select's range (an imported book's) chooses none and stays as it is.
    select->setValue(value);
    // A plain pointer for the lambda to copy: the loop's names refer into `numbers`, which is gone
    // once `refresh` returns.
    BrindleSelect* self = select;
    if (_saving) {
      select->setOnChanged({});
    } else {
      select->setOnChanged([this, self](const QVariant& picked) { pick(self, picked.toInt()); });
    }
  }
  _advancement->setSelected(static_cast<int>(_values.advancement));
  if (_saving) {
    _advancement->setOnChanged({});
  } else {
    // A chosen segment stays chosen: pressing it again reports it again.
    _advancement->setOnChanged([this](std::optional<QVariant> value) {
      if (value) setAdvancement(static_cast<Advancement>(value->toInt()));
    });
  }
  _help->setText(_values.advancement == Advancement::milestone
                     ? QStringLiteral("Chapters can level characters up when they end.")
                     : QStringLiteral("XP is a label for now: the book keeps no awards."));
  // A failed save's sentence goes before a problem with the values and stays until the next
  // submit.
  const std::optional<QString> shown = _error ? _error : problem();
  _message->setText(shown.value_or(QString()));
  _message->setVisible(shown.has_value());
  _cancel->setOnPressed(_saving ? std::function<void()>() : [this] { closeBrindleDialog(this); });
  // `_error` plays no part here, so after a failed save the same values can be sent again.
  _save->setOnPressed(_saving || problem() ? std::function<void()>() : [this] {
    platform::detach(submit(), "Saving the book details", AppLog::shared().failureSink("book"));
  });
}

QCoro::Task<> showBookDetailsDialog(QWidget* context, BookHeader header, bool hasLevelUps, SaveBookHeader onSave) {
  auto* body = new BookDetailsDialog(header, hasLevelUps, std::move(onSave));
  auto* dialog = new BrindleDialog(QStringLiteral("Book details"), body, {body->cancelButton(), body->saveButton()});
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog));
  if (!route) co_return;
  // Cleared by Qt when the body is destroyed; the pop guard then allows the pop instead of reading
  // a dead dialog.
  QPointer<BookDetailsDialog> guard = body;
  // Neither Esc, the back key nor a click beside it closes the dialog while its save is in flight.
  route->setPopGuard([guard] { return !guard || !guard->isSaving(); });
  co_await route->result();
}

}  // namespace app
