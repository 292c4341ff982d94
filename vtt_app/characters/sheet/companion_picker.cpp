/*
 * Lets the user search a list of monsters, narrow it by source and pick one with the mouse or the
 * keyboard. The picker keeps the entries in a fixed order and filters by building `_shown`, a list
 * of indices into them; the painted list, the highlight and the reasons all work in rows of
 * `_shown`. After a change of `_shown` the list's height, the highlight and the scroll position
 * have to be set again, which `refilter` does in one place. A pick reports the index of the entry,
 * and `showCompanionPicker` turns that into the entry once the dialog has closed.
 */
#include "vtt_app/characters/sheet/companion_picker.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "vtt_app/content/entry_summary.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/monster_data.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString pickerText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The shown rows, painted: only those in view cost anything.
class CompanionPickerList final : public QWidget {
 public:
  explicit CompanionPickerList(CompanionPicker& picker, QWidget* parent) : QWidget(parent), _picker(picker) {
    setObjectName(QStringLiteral("companion-picker-list"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // move the highlight.
    setMouseTracking(true);
  }

  // Hides `QWidget::resize`. It has to follow each change of `_shown`, because the scroll range
  // comes from this height.
  void resize() { setFixedHeight(static_cast<int>(_picker._shown.size()) * CompanionPicker::kRowHeight); }

 protected:
  // Paints the rows that the dirty rectangle touches: one reaching from 2.5 to 4.2 row heights
  // gives rows 2 to 4. With no rows `last` is -1 and the loop does not run.
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextTheme& text = appTheme().text;
    const QFont nameFont = text.bodyMedium.font();
    const QFont smallFont = text.bodySmall.font();
    const int first = std::max(0, event->rect().top() / CompanionPicker::kRowHeight);
    const int last = std::min(static_cast<int>(_picker._shown.size()) - 1, event->rect().bottom() / CompanionPicker::kRowHeight);
    for (int row = first; row <= last; ++row) {
      const rules::ContentEntry& entry = _picker._entries[_picker._shown[static_cast<std::size_t>(row)]];
      const std::optional<QString> reason = _picker.reasonOf(row);
      const QRectF box(0, row * CompanionPicker::kRowHeight, width(), CompanionPicker::kRowHeight);
      if (row == _picker._highlight) {
        QPainterPath wash;
        wash.addRoundedRect(box, 6, 6);
        painter.fillPath(wash, argb(0x2EC9AA71));
      }
      const QRectF inner = box.adjusted(10, 0, -10, 0);
      // The reason, else the entry's source chip.
      const QString end = reason ? *reason : sourceChipText(entry);
      QColor endColor = palette::secondary;
      // A reason gets this colour when it also blocks the pick; otherwise it is a mere remark in
      // the secondary colour.
      if (reason && _picker._options.reasonsRefuse) endColor = argb(0xFFF6C9C4);
      painter.setFont(smallFont);
      const double textWidth = QFontMetricsF(smallFont).horizontalAdvance(end);
      // The chip has 8 pixels of padding on both sides, so a text 50 wide takes 66. A reason is
      // drawn without a frame and needs none.
      const double endWidth = reason ? textWidth : textWidth + 16;
      const QRectF endBox(inner.right() - endWidth, inner.top(), endWidth, inner.height());
      if (!reason) {
        const QRectF chip(endBox.left(), endBox.center().y() - 10, endWidth, 20);
        painter.setPen(QPen(palette::outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards, so that the one-pixel pen covers whole pixels and stays sharp.
        painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      }
      painter.setPen(endColor);
      painter.drawText(endBox, Qt::AlignVCenter | (reason ? Qt::AlignRight : Qt::AlignHCenter), end);
      // The name gets what the right end leaves, less a gap of 12: of 280 pixels with an end of 80
      // it gets 188. Held at 0 for a very narrow list.
      const double room = std::max(0.0, inner.width() - endWidth - 12);
      const QString summary = entry.parsedAs<rules::MonsterData>() ? CompanionPicker::summary(entry) : QString();
      painter.setFont(nameFont);
      painter.setPen(reason ? palette::secondary : palette::onSurface);
      const QString name = QFontMetricsF(nameFont).elidedText(pickerText(entry.name()), Qt::ElideRight, room);
      // An entry that does not parse as a monster has no summary, so its name is centred in the
      // full row height.
      if (summary.isEmpty()) {
        painter.drawText(QRectF(inner.left(), inner.top(), room, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        continue;
      }
      painter.drawText(QRectF(inner.left(), inner.top() + 2, room, 18), Qt::AlignVCenter | Qt::AlignLeft, name);
      painter.setFont(smallFont);
      painter.setPen(palette::secondary);
      painter.drawText(QRectF(inner.left(), inner.top() + 19, room, 15), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(smallFont).elidedText(summary, Qt::ElideRight, room));
    }
  }
  // Sets the highlight directly instead of through `setHighlight`, which could scroll the list
  // under the pointer. Below the last row the old highlight stays.
  void mouseMoveEvent(QMouseEvent* event) override {
    const int row = static_cast<int>(event->position().y()) / CompanionPicker::kRowHeight;
    if (row >= 0 && row < static_cast<int>(_picker._shown.size()) && row != _picker._highlight) {
      _picker._highlight = row;
      update();
    }
  }
  // Picks on release of the left button. Refused rows are not tested here, since `pick` turns them
  // away.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const int row = static_cast<int>(event->position().y()) / CompanionPicker::kRowHeight;
    if (row >= 0 && row < static_cast<int>(_picker._shown.size())) _picker.pick(row);
  }

 private:
  CompanionPicker& _picker;
};

// Works out the lowercase name and the reason of each entry once, in vectors that share the index
// of `_entries`. Filtering and painting then just look them up, and a reason does not change while
// the picker is open.
CompanionPicker::CompanionPicker(std::vector<rules::ContentEntry> entries, CompanionPickerOptions options,
                                 std::function<void(std::size_t)> onPicked, QWidget* parent)
    : QWidget(parent), _entries(std::move(entries)), _options(std::move(options)), _onPicked(std::move(onPicked)) {
  setObjectName(QStringLiteral("companion-picker-body"));
  _names.reserve(_entries.size());
  _reasons.reserve(_entries.size());
  for (const rules::ContentEntry& entry : _entries) {
    _names.push_back(pickerText(entry.name()).toLower());
    _reasons.push_back(_options.reason ? _options.reason(entry) : std::nullopt);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  _search = new QLineEdit(this);
  _search->setObjectName(QStringLiteral("companion-picker-search"));
  _search->setPlaceholderText(QStringLiteral("Search monsters"));
  _search->setClearButtonEnabled(true);
  // Lets the arrow keys and Enter work on the list while the focus stays in the search field.
  _search->installEventFilter(this);
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
  column->addWidget(_search);
  _sourceSelect = new BrindleSelect({{.value = static_cast<int>(CompanionSource::all), .label = QStringLiteral("All sources")},
                                     {.value = static_cast<int>(CompanionSource::srd), .label = QStringLiteral("SRD")},
                                     {.value = static_cast<int>(CompanionSource::homebrew), .label = QStringLiteral("Your homebrew")}},
                                    this);
  _sourceSelect->setObjectName(QStringLiteral("companion-picker-source"));
  _sourceSelect->setLook(BrindleSelectLook::bare);
  // Set before the callback is attached, so the first value cannot reach `refilter` while the
  // list, the scroll area and the label do not exist yet.
  _sourceSelect->setValue(static_cast<int>(CompanionSource::all));
  // Keeps the keyboard in the search field after the source was changed.
  _sourceSelect->setFocusPolicy(Qt::NoFocus);
  _sourceSelect->setOnChanged([this](const QVariant& value) { setSource(static_cast<CompanionSource>(value.toInt())); });
  column->addWidget(_sourceSelect, 0, Qt::AlignLeft);
  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("companion-picker-scroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  // The list takes the viewport's width, while its fixed height still decides how far it scrolls.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list = new CompanionPickerList(*this, _scroll);
  _scroll->setWidget(_list);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  column->addWidget(_scroll);
  _empty = new QLabel(this);
  _empty->setObjectName(QStringLiteral("companion-picker-empty"));
  _empty->setTextFormat(Qt::PlainText);
  _empty->setWordWrap(true);
  _empty->setStyleSheet(QStringLiteral("color: %1;").arg(palette::secondary.name(QColor::HexArgb)));
  column->addWidget(_empty);
  // Comes last because it uses the widgets made above; it fills `_shown` and decides whether the
  // list or the message is visible.
  refilter();
}

CompanionPicker::~CompanionPicker() = default;

// A rating of 1/4 and the type "beast" give "CR 1/4 · Beast". Empty when the entry holds no
// monster data.
QString CompanionPicker::summary(const rules::ContentEntry& monster) {
  const auto* data = monster.parsedAs<rules::MonsterData>();
  if (!data) return {};
  QString type = pickerText(data->type());
  // The check is needed because an empty string has no first character to change.
  if (!type.isEmpty()) type[0] = type[0].toUpper();
  return QStringLiteral("CR ") + pickerText(data->challengeRating()) + QStringLiteral(" · ") + type;
}

// Serves both typing and calls from code. When the field differs, `setText` emits `textChanged`
// and enters here again with the same text; the inner call filters, and the outer one then finds
// the search unchanged.
void CompanionPicker::setSearch(const QString& text) {
  const QString next = text.trimmed().toLower();
  if (_search->text() != text) _search->setText(text);
  // The same search just goes back to the top. With nothing shown it filters again, because the
  // message quotes the field and "Xyz" may have become "XYZ".
  if (next == _searchText && !_shown.empty()) {
    _highlight = 0;
    _scroll->verticalScrollBar()->setValue(0);
    _list->update();
    return;
  }
  _searchText = next;
  refilter();
}

void CompanionPicker::setSource(CompanionSource source) {
  _source = source;
  _sourceSelect->setValue(static_cast<int>(source));
  refilter();
}

// Keeps the entries that pass both the source and the search, in their given order. With Hawk, an
// owned Moss Sprite and Wolf, the search "w" leaves indices 0 and 2; choosing homebrew as well
// leaves none, and the message takes the list's place.
void CompanionPicker::refilter() {
  _shown.clear();
  for (std::size_t i = 0; i < _entries.size(); ++i) {
    const rules::ContentEntry& entry = _entries[i];
    if (_source == CompanionSource::srd && entry.source() != rules::ContentSource::srd) continue;
    // Homebrew is told by having an owner, not by its source value. An entry that is neither SRD
    // nor owned shows up under all sources alone.
    if (_source == CompanionSource::homebrew && !entry.ownerId()) continue;
    if (!_searchText.isEmpty() && !_names[i].contains(_searchText)) continue;
    _shown.push_back(i);
  }
  _highlight = 0;
  const bool any = !_shown.empty();
  _list->resize();
  // A short list takes just the height of its rows; a longer one stops at `kListHeight` and
  // scrolls.
  _scroll->setFixedHeight(std::min(kListHeight, static_cast<int>(_shown.size()) * kRowHeight));
  _scroll->setVisible(any);
  _scroll->verticalScrollBar()->setValue(0);
  _list->update();
  if (!any) {
    _empty->setText(_searchText.isEmpty() ? QStringLiteral("There are no monsters here yet.")
                                          : QStringLiteral("Nothing matches “%1”.").arg(_search->text().trimmed()));
  }
  _empty->setVisible(!any);
}

// Clamps instead of wrapping round, then scrolls just far enough to show the row whole. With a
// view of five rows scrolled to the top, row 5 ends at six row heights, so the bar moves down by
// one.
void CompanionPicker::setHighlight(int row) {
  if (_shown.empty()) return;
  _highlight = std::clamp(row, 0, static_cast<int>(_shown.size()) - 1);
  QScrollBar& bar = *_scroll->verticalScrollBar();
  const int top = _highlight * kRowHeight;
  const int bottom = top + kRowHeight;
  // The viewport may have no height before the first layout; the full list height then stands in.
  const int view = std::min(kListHeight, _scroll->viewport()->height() > 0 ? _scroll->viewport()->height() : kListHeight);
  if (top < bar.value()) {
    bar.setValue(top);
  } else if (bottom > bar.value() + view) {
    bar.setValue(bottom - view);
  }
  _list->update();
}

void CompanionPicker::move(int by) {
  if (!_shown.empty()) setHighlight(_highlight + by);
}

// Takes a row of the filtered list, not an index into the entries. None for a row out of range as
// well as for one without a reason.
std::optional<QString> CompanionPicker::reasonOf(int row) const {
  if (row < 0 || row >= static_cast<int>(_shown.size())) return std::nullopt;
  return _reasons[_shown[static_cast<std::size_t>(row)]];
}

bool CompanionPicker::refused(int row) const { return _options.reasonsRefuse && reasonOf(row).has_value(); }

// Hands on the index into `_entries`, which stays right whatever the filter is: row 1 of the shown
// indices 0 and 2 reports 2. Refused rows and rows out of range do nothing.
void CompanionPicker::pick(int row) {
  if (row < 0 || row >= static_cast<int>(_shown.size()) || refused(row)) return;
  if (_onPicked) _onPicked(_shown[static_cast<std::size_t>(row)]);
}

void CompanionPicker::pickHighlighted() { pick(_highlight); }

int CompanionPicker::scrollTop() const { return _scroll->verticalScrollBar()->value(); }

// Returning true stops the key at this point. Enter is swallowed even when there are no rows or
// the row is refused, so it does not travel on to the dialog.
bool CompanionPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _search && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Down:
        move(1);
        return true;
      case Qt::Key_Up:
        move(-1);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!_shown.empty()) pickHighlighted();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Shows the picker in a dialog and waits for its result. Gives the picked entry, or none when the
// dialog was cancelled, dismissed or could not be opened.
QCoro::Task<std::optional<rules::ContentEntry>> showCompanionPicker(QWidget* context, std::vector<rules::ContentEntry> entries,
                                                                    CompanionPickerOptions options) {
  // A copy, because the entries are moved into the picker, and the index is looked up after the
  // dialog has closed. The title is copied for the same reason: the options are moved too.
  const std::vector<rules::ContentEntry> offered = entries;
  const QString title = options.title;
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("companion-picker-cancel"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel, QVariant()); });
  // Made without a callback, since the callback needs the picker's own pointer and can be set only
  // afterwards.
  auto* picker = new CompanionPicker(std::move(entries), std::move(options), {});
  auto* dialog = new BrindleDialog(title, picker, {cancel});
  dialog->setObjectName(QStringLiteral("companion-picker"));
  dialog->setFixedWidth(480);
  // The picker closes the dialog it sits in with the index of the entry.
  QPointer<CompanionPicker> inside = picker;
  picker->setOnPicked([inside](std::size_t index) {
    if (inside) closeBrindleDialog(inside, static_cast<qulonglong>(index));
  });
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, picker->searchField());
  if (!route) co_return std::nullopt;
  const QVariant result = co_await route->result();
  // Cancel closes with an invalid value, which ends here as none; a pick carries the index as
  // `qulonglong`.
  if (!result.isValid() || !result.canConvert<qulonglong>()) co_return std::nullopt;
  const auto index = static_cast<std::size_t>(result.toULongLong());
  if (index >= offered.size()) co_return std::nullopt;
  co_return offered[index];
}

}  // namespace app::characters
