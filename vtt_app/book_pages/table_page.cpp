/*
 * Edits one roll table: its name and its weighted rows, with a saved trial roll. The widgets hold
 * the working state, and `current()` builds a fresh `RollTable` from them whenever one is needed.
 * Each edit goes through `changed()`, which updates the total and buttons and sets a delayed save;
 * the destructor starts a save that is still waiting. A trial roll saves first, because the roll
 * request names the table only by its id. Saves and rolls may outlast the page, so they work on
 * their own copies and on the container, which must live longer than they do.
 */
#include "vtt_app/book_pages/table_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QValidator>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/book_pages/extra_page_parts.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/handouts/handout_repository.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/guide_note.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Digits only, and never a number past the table's largest weight: an edit that would pass it is refused.
class TableWeightValidator final : public QValidator {
 public:
  explicit TableWeightValidator(QObject* parent) : QValidator(parent) {}
  // `Invalid`, unlike `Intermediate`, makes the line edit refuse the keystroke. An empty field is
  // `Acceptable` so that a weight can be cleared and retyped; `currentRows()` reads it as 0.
  State validate(QString& input, int&) const override {
    for (const QChar c : input) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
    }
    // Keeps the conversion below within an `int`. It counts characters, not value, so "00012" is
    // refused although it means 12.
    if (input.size() > 4) return Invalid;
    return input.isEmpty() || input.toInt() <= TablePage::maxWeight ? Acceptable : Invalid;
  }
};

// A row's text: several lines, as tall as its text, at most `TablePage::maxRowText` characters.
class TableRowTextField final : public QPlainTextEdit {
 public:
  explicit TableRowTextField(const QString& text, QWidget* parent) : QPlainTextEdit(parent) {
    // Set before `textChanged` is connected, so filling in a loaded row doesn't count as an edit.
    setPlainText(text.left(TablePage::maxRowText));
    setPlaceholderText(QStringLiteral("1d4 ghouls rise from the water"));
    // Tab moves on to the next field instead of typing a tab character.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
      // Counted in UTF-16 units, as every length limit of the app.
      const QString now = toPlainText();
      if (now.size() > TablePage::maxRowText) {
        // Without the blocker, `setPlainText` would emit `textChanged` again from inside its own
        // handler. The page's handler is connected later and so runs after this one, and it reads
        // the text already cut.
        const QSignalBlocker quiet(this);
        setPlainText(now.left(TablePage::maxRowText));
        moveCursor(QTextCursor::End);
      }
      fit();
    });
    fit();
  }

 protected:
  // A new width can wrap the text differently, which changes the number of lines.
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    fit();
  }

 private:
  // Sets the height from the laid-out lines, so wrapped lines count too. With 3 lines, a line
  // spacing of 16 and a document margin of 4, the height is 3 * 16 + 8 + 6 = 62.
  void fit() {
    const QFontMetrics metrics(font());
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      // A block that has no laid-out lines yet still counts as one line.
      lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    }
    const int height = std::max(1, lines) * metrics.lineSpacing() + static_cast<int>(2 * document()->documentMargin()) + 6;
    // `setFixedHeight` can cause another `resizeEvent`, which calls `fit()` again; the comparison
    // ends that loop once the height is right.
    if (height != this->height()) setFixedHeight(height);
  }
};

// A free function with by-value parameters, so the coroutine owns the id and the table and never
// touches the page. The container is a plain pointer and must outlive the task.
QCoro::Task<> saveTableTo(platform::ProviderContainer* container, QString campaignId, RollTable table) {
  // Keeps the provider listened to until the save has finished, even if the page drops its own
  // subscription meanwhile.
  const platform::Subscription holding = container->listen(rollTablesProvider(campaignId), [](const auto&) {});
  co_await container->read(rollTablesProvider(campaignId).notifier()).save(std::move(table));
}

}  // namespace

// Plain pointers to one row's widgets. Qt's parent chain owns the widgets, so destroying this
// struct deletes none of them.
struct TablePage::RowFields {
  QWidget* line = nullptr;
  QLineEdit* weight = nullptr;
  QPlainTextEdit* text = nullptr;
  BrindleIconButton* remove = nullptr;
};

TablePage::TablePage(platform::ProviderContainer& container, QString campaignId, RollTable table,
                     std::function<void(QCoro::Task<>)> track, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)), _table(std::move(table)),
      _track(std::move(track)) {
  setObjectName(QStringLiteral("table-page-") + _table.id());
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _name = new ExtraPageTitle(QStringLiteral("Untitled table"), _table.name(), [this](const QString&) { changed(); }, this);
  _name->field()->setObjectName(QStringLiteral("table-name"));
  column->addWidget(_name);
  column->addSpacing(18);
  column->addWidget(new GuideNote(container, {.area = QStringLiteral("book-editor"),
                                              .note = QStringLiteral("tables"),
                                              .title = QStringLiteral("Tables"),
                                              .body = QStringLiteral("Weights make rows more likely: a row with weight 2 "
                                                                     "comes up twice as often as one with weight 1. Your "
                                                                     "players see only what's rolled, never the table."),
                                              .padding = QMargins(0, 0, 0, 16)},
                              this));
  _rowsColumn = new QVBoxLayout;
  _rowsColumn->setContentsMargins(0, 0, 0, 0);
  _rowsColumn->setSpacing(8);
  column->addLayout(_rowsColumn);
  for (const RollTableRow& row : _table.rows()) {
    // The page holds at most `maxRows` rows, the same limit that `addRow()` keeps.
    if (static_cast<int>(_rows.size()) >= maxRows) break;
    _rows.push_back(std::unique_ptr<RowFields>(makeRow(row)));
  }
  renumber();
  column->addSpacing(10);

  auto* adding = new QHBoxLayout;
  adding->setSpacing(12);
  _addRow = new BrindleButton(QStringLiteral("Row"), BrindleButtonKind::text, this);
  _addRow->setObjectName(QStringLiteral("table-add-row"));
  _addRow->setIcon(icons::add);
  adding->addWidget(_addRow);
  _total = styledLabel(QString(), text.bodyMedium.withColor(palette::secondary), this);
  _total->setObjectName(QStringLiteral("table-total"));
  adding->addWidget(_total, 0, Qt::AlignVCenter);
  adding->addStretch(1);
  column->addLayout(adding);
  column->addSpacing(16);

  auto* trying = new QHBoxLayout;
  trying->setSpacing(12);
  _try = new BrindleButton(QStringLiteral("Try a roll"), BrindleButtonKind::tonal, this);
  _try->setObjectName(QStringLiteral("table-try-roll"));
  _try->setIcon(icons::dice);
  _try->setToolTip(QStringLiteral("Rolled for GMs only, so it never reaches players"));
  trying->addWidget(_try, 0, Qt::AlignTop);
  _result = styledLabel(QString(), text.bodyMedium, this);
  _result->setObjectName(QStringLiteral("table-try-result"));
  _result->setWordWrap(true);
  _result->hide();
  trying->addWidget(_result, 1, Qt::AlignVCenter);
  _problem = new ExtraPageProblem(this);
  _problem->setObjectName(QStringLiteral("table-try-problem"));
  trying->addWidget(_problem, 1, Qt::AlignVCenter);
  column->addLayout(trying);

  // Does nothing on a change; it only keeps the list's provider listened to for as long as the
  // page holds the subscription.
  _listHeld = _container.listen(rollTablesProvider(_campaignId), [](const auto&) {});
  // `refresh()` and not `changed()`: opening a page mustn't set a save going.
  refresh();
}

// An active timer means an edit is still waiting to be saved. The child widgets are deleted only
// later, in the `QWidget` destructor, so `current()` can still read them here.
TablePage::~TablePage() {
  if (!_timer.isActive()) return;
  _timer.cancel();
  try {
    saveNow();
  } catch (...) {
    // Nothing may leave a destructor; the save's own failure shows in the status line.
  }
}

// Appends the row's widgets to the layout and returns a raw pointer that the caller must take into
// `_rows`, in the same order.
TablePage::RowFields* TablePage::makeRow(const RollTableRow& row) {
  auto* fields = new RowFields;
  fields->line = new QWidget(this);
  auto* line = new QHBoxLayout(fields->line);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  fields->weight = new QLineEdit(fields->line);
  fields->weight->setValidator(new TableWeightValidator(fields->weight));
  // A stored weight outside the range is pulled to its nearest end: -3 shows as 0. `setText`
  // doesn't emit `textEdited`, so this doesn't start a save.
  fields->weight->setText(QString::number(std::clamp<std::int64_t>(row.weight, 0, maxWeight)));
  fields->weight->setFixedWidth(64);
  fields->weight->setAlignment(Qt::AlignCenter);
  fields->weight->setToolTip(QStringLiteral("How likely this row is, against the others"));
  connect(fields->weight, &QLineEdit::textEdited, this, [this] { changed(); });
  line->addWidget(fields->weight, 0, Qt::AlignTop);
  fields->text = new TableRowTextField(row.text, fields->line);
  connect(fields->text, &QPlainTextEdit::textChanged, this, [this] { changed(); });
  line->addWidget(fields->text, 1, Qt::AlignTop);
  fields->remove = new BrindleIconButton(icons::trash, fields->line);
  fields->remove->setTooltip(QStringLiteral("Remove this row"));
  // The row is found by its widget because indices shift: once row 0 of three is removed, the old
  // row 2 is row 1. An index captured here would then remove the wrong row or none.
  const QPointer<QWidget> key = fields->line;
  fields->remove->setOnPressed([this, key] {
    for (int at = 0; at < rowCount(); ++at) {
      if (_rows[static_cast<std::size_t>(at)]->line == key) return removeRow(at);
    }
  });
  line->addWidget(fields->remove, 0, Qt::AlignTop);
  _rowsColumn->addWidget(fields->line);
  return fields;
}

// Object names follow the current positions, so this has to run after each change to the order or
// number of rows.
void TablePage::renumber() {
  for (int at = 0; at < rowCount(); ++at) {
    RowFields& fields = *_rows[static_cast<std::size_t>(at)];
    fields.weight->setObjectName(QStringLiteral("table-row-weight-%1").arg(at));
    fields.text->setObjectName(QStringLiteral("table-row-text-%1").arg(at));
    fields.remove->setObjectName(QStringLiteral("table-row-remove-%1").arg(at));
  }
}

// Reads the rows from the fields in display order. An empty weight fails to parse and becomes 0,
// which in turn keeps the trial roll unavailable.
std::vector<RollTableRow> TablePage::currentRows() const {
  std::vector<RollTableRow> rows;
  rows.reserve(_rows.size());
  for (const auto& fields : _rows) {
    bool number = false;
    const int weight = fields->weight->text().toInt(&number);
    rows.push_back(RollTableRow{.weight = number ? weight : 0, .text = fields->text->toPlainText()});
  }
  return rows;
}

RollTable TablePage::current() const { return _table.copyWith(_name->field()->text(), currentRows()); }

QLineEdit* TablePage::nameField() const { return _name->field(); }
// `at` throws for a row that doesn't exist; a negative one turns into a huge `size_t` and throws
// as well.
QLineEdit* TablePage::weightField(int row) const { return _rows.at(static_cast<std::size_t>(row))->weight; }
QPlainTextEdit* TablePage::textField(int row) const { return _rows.at(static_cast<std::size_t>(row))->text; }
BrindleIconButton* TablePage::removeButton(int row) const { return _rows.at(static_cast<std::size_t>(row))->remove; }

void TablePage::addRow() {
  if (rowCount() >= maxRows) return;
  _rows.push_back(std::unique_ptr<RowFields>(makeRow(RollTableRow{.weight = 1, .text = {}})));
  renumber();
  changed();
}

void TablePage::removeRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  // Moved out first because `gone->line` is still needed after the entry has been erased.
  std::unique_ptr<RowFields> gone = std::move(_rows[static_cast<std::size_t>(row)]);
  _rows.erase(_rows.begin() + row);
  // Later: the press that asked for it is still running inside the line.
  gone->line->hide();
  gone->line->deleteLater();
  renumber();
  changed();
}

// Each edit puts a new timer in `_timer`, and the save takes the fields as they are when it fires.
// The `QPointer` makes a timer that fires after the page has gone do nothing.
void TablePage::changed() {
  refresh();
  const QPointer<TablePage> self = this;
  _timer = _container.read(platform::clockProvider)->singleShot(saveDelay, [self] {
    if (self) self->saveNow();
  });
}

// Cancelling first leaves `_timer` inactive, so the destructor won't save the same edits again.
// The task goes to `_track`; without one, no save is started.
void TablePage::saveNow() {
  _timer.cancel();
  if (_track) _track(saveTableTo(&_container, _campaignId, current()));
}

// Brings the total and both buttons in line with the fields. A button whose action isn't possible
// now gets an empty handler.
void TablePage::refresh() {
  const std::vector<RollTableRow> rows = currentRows();
  _total->setText(RollTable::rowsLine(rows));
  _addRow->setOnPressed(rowCount() < maxRows ? std::function<void()>([this] { addRow(); }) : std::function<void()>());
  // A roll needs at least one row, no roll already running, and a weight above 0 in every row:
  // weights 2 and 0 don't qualify.
  const bool rollable = !rows.empty() && !_rolling &&
                        std::all_of(rows.begin(), rows.end(), [](const RollTableRow& row) { return row.weight > 0; });
  _try->setOnPressed(rollable ? std::function<void()>([this] {
    platform::detach(tryRoll(), "A trial roll", AppLog::shared().failureSink("app"));
  })
                              : std::function<void()>());
}

// The page may be deleted during either wait, so the container, id and table are kept as locals,
// and no member is used after a wait until `self` has been checked.
QCoro::Task<> TablePage::tryRoll() {
  const QPointer<TablePage> self = this;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  // Set before `refresh()`, which then takes the button's handler away. Edits made during the roll
  // call `refresh()` too, and the flag keeps the button off until the roll ends.
  _rolling = true;
  _result->hide();
  _result->clear();
  _problem->setProblem(std::nullopt);
  refresh();
  // The save below covers the waiting edits. Edits made after this point set a timer of their own
  // through `changed()`.
  _timer.cancel();
  const RollTable table = current();
  std::optional<QString> outcome;
  std::optional<QString> problem;
  try {
    co_await saveTableTo(&container, campaignId, table);
    const protocol::DiceRoll roll =
        co_await container.read(handoutRepositoryProvider)->roll(campaignId, table.id(), protocol::RollVisibility::gm);
    // A roll that carries no table row leaves the text after the colon empty.
    const QString rowText = roll.tableRoll() ? QString::fromStdString(roll.tableRoll()->rowText()) : QString();
    outcome = QStringLiteral("Rolled %1: %2").arg(QString::number(roll.result().total()), rowText);
  } catch (...) {
    // The error is only stored here, as the page may have gone; it is shown after the check below.
    problem = describeError(std::current_exception());
  }
  if (!self) co_return;
  if (outcome) {
    _result->setText(*outcome);
    _result->show();
  }
  // After a successful roll `problem` is empty, which clears the message.
  _problem->setProblem(problem);
  _rolling = false;
  refresh();
}

}  // namespace app
