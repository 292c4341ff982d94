/*
 * Builds the widgets of the feedback inbox with Qt: the filter selects, a centred message column,
 * the list of reports and the pane for one open report. The list keeps one custom-painted row per
 * item and remembers the ids it last built, so a refresh with the same ids in the same order only
 * refills the rows, while other ids rebuild them. Taps, keys, status changes and copy requests
 * leave through callbacks given by the owner; nothing here loads or saves a report. The report
 * pane is filled once, in its constructor, so showing a changed report means building a new one.
 * Row text, spoken labels and headings all draw on the same kind and time helpers, which keeps
 * them in step.
 */
#include "vtt_app/feedback/feedback_inbox_views.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/feedback/feedback_inbox_screen.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/log_block.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QLabel* inboxLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  // Plain text is forced because QLabel otherwise guesses the format, and a report that looks like
  // HTML would be rendered as markup instead of shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  // HexArgb keeps the alpha channel of the colour, which the default name() would drop.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
  return label;
}

// Text without a line break comes back whole; "It crashed\nafter login" gives "It crashed", and
// text that starts with a break gives an empty line.
QString inboxFirstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

// Only a missing name counts as a deleted account; a name that is present but empty is shown as it
// is.
QString inboxReporter(const FeedbackItem& item) { return item.reporterName.value_or(QStringLiteral("Deleted account")); }

// A small diamond, the mark of a new report.
class FeedbackNewMark : public QWidget {
 public:
  explicit FeedbackNewMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inbox.row.new"));
    setFixedSize(8, 8);
    // Presses on the mark go through to the row beneath it, so the mark leaves no dead spot.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre of the 8 by 8 widget before the rotation, so the square turns
    // about its own middle. Its diagonal is 5 times the square root of 2, about 7.1, so the
    // corners stay inside the widget.
    painter.translate(4, 4);
    painter.rotate(45);
    painter.fillRect(QRectF(-2.5, -2.5, 5, 5), palette::primary);
  }
};

// A row of the list, painted by hand on top of the press behaviour of its base. The constructor
// only fixes the name, height and mark; the row has no content until setItem is called, and
// setItem may be called again to refill it.
class FeedbackInboxRow : public BrindlePress {
 public:
  FeedbackInboxRow(const QString& id, QWidget* parent) : BrindlePress(parent) {
    setObjectName(QStringLiteral("inbox.row.") + id);
    setFixedHeight(FeedbackInboxScreen::rowHeight);
    _mark = new FeedbackNewMark(this);
    // The mark covers x 12 to 20, clear of the text, which starts at x 26 in each row whether or
    // not the mark is visible.
    _mark->move(12, 13);
  }

  // Replaces the item, the selection, the tap handler and the spoken label together, so what is
  // painted and what is announced describe the same report.
  void setItem(const FeedbackItem& item, bool selected, std::function<void()> onTap) {
    _item = item;
    _selected = selected;
    setOnTap(std::move(onTap));
    // Applied again after the handler is set, so that NoFocus holds even if installing a handler
    // touches the policy. The list must keep the focus for its key handler to see the keys.
    setFocusPolicy(Qt::NoFocus);
    _mark->setVisible(item.status == FeedbackStatus::newReport);
    setSemantics(BrindleSemantics{.label = feedbackRowLabel(item), .selected = selected, .button = false});
    update();
  }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    // The one pixel taken off the top and bottom leaves a gap of two pixels between neighbouring
    // rows, since the layout itself has no spacing.
    const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(palette::focus);
      painter.drawRoundedRect(box, 6, 6);
    }
    // The wash is painted over the selection fill, not instead of it, so a selected row still
    // shows its press state.
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.wash());
    painter.drawRoundedRect(box, 6, 6);

    const TextTheme& text = appTheme().text;
    const bool isNew = _item.status == FeedbackStatus::newReport;
    const QColor bright = _selected ? palette::onPrimaryContainer : palette::onSurface;
    const QColor muted = _selected ? palette::onSurface : palette::secondary;
    // The first line is laid out from both ends: the age is measured and placed at the right, kind
    // and dot at the left, and the name gets what remains. With a width of 300, an age of 20, a
    // kind of 25 and a dot of 14, the name starts at 65 and has 288 - 20 - 8 - 65 = 195 pixels.
    const int left = 26;
    const int right = width() - 12;
    const QString age = feedbackRelativeTime(_item.createdAt);
    QFont small = text.bodySmall.font();
    painter.setFont(small);
    const int ageWidth = QFontMetrics(small).horizontalAdvance(age);
    painter.setPen(muted);
    painter.drawText(QRect(right - ageWidth, 8, ageWidth, 20), Qt::AlignVCenter | Qt::AlignRight, age);

    QFont kind = text.bodyMedium.font();
    // The weight is set before the label is measured, because the bolder text is wider and the dot
    // and name are placed by that width.
    if (isNew) kind.setWeight(QFont::DemiBold);
    painter.setFont(kind);
    painter.setPen(bright);
    const QString kindLabel = feedbackKindLabel(_item.kind);
    const int kindWidth = QFontMetrics(kind).horizontalAdvance(kindLabel);
    painter.drawText(QRect(left, 8, kindWidth, 20), Qt::AlignVCenter, kindLabel);
    const QFont plain = text.bodyMedium.font();
    painter.setFont(plain);
    painter.setPen(muted);
    const QString dot = QStringLiteral("  ·  ");
    const int dotWidth = QFontMetrics(plain).horizontalAdvance(dot);
    painter.drawText(QRect(left + kindWidth, 8, dotWidth, 20), Qt::AlignVCenter, dot);
    painter.setPen(bright);
    const int nameLeft = left + kindWidth + dotWidth;
    // In a very narrow row the remainder can fall below zero; the clamp keeps the rectangle and
    // the elision width valid.
    const int nameWidth = std::max(0, right - ageWidth - 8 - nameLeft);
    painter.drawText(QRect(nameLeft, 8, nameWidth, 20), Qt::AlignVCenter,
                     QFontMetrics(plain).elidedText(inboxReporter(_item), Qt::ElideRight, nameWidth));

    painter.setFont(small);
    painter.setPen(muted);
    // No age stands on the second line, so the excerpt may use the full text width and is elided
    // only at the right margin.
    const int excerptWidth = std::max(0, right - left);
    painter.drawText(QRect(left, 30, excerptWidth, 18), Qt::AlignVCenter,
                     QFontMetrics(small).elidedText(inboxFirstLine(_item.excerpt), Qt::ElideRight, excerptWidth));
  }

 private:
  FeedbackItem _item;
  bool _selected = false;
  // Owned by the row as its Qt child.
  FeedbackNewMark* _mark;
};

}  // namespace

// The widgets are created without a parent, in the order they should stand; the caller has to
// place them in a layout or give them a parent, or they are never freed.
std::vector<QWidget*> feedbackInboxFilters() {
  // The value -1 cannot clash with a kind, since the enum values start at 0. A reader of the
  // select must test for it before casting the value back to FeedbackKind.
  std::vector<BrindleMenuItem> kinds{{.value = -1, .label = QStringLiteral("All kinds")}};
  for (const FeedbackKind kind : feedbackKinds) {
    kinds.push_back({.value = static_cast<int>(kind), .label = feedbackKindLabel(kind)});
  }
  auto* kind = new BrindleSelect(std::move(kinds));
  kind->setObjectName(QStringLiteral("inbox.filter.kind"));
  kind->setLook(BrindleSelectLook::bare);
  std::vector<BrindleMenuItem> statuses;
  for (const InboxStatusFilter filter : inboxStatusFilters) {
    statuses.push_back({.value = static_cast<int>(filter), .label = inboxFilterLabel(filter)});
  }
  auto* status = new BrindleSelect(std::move(statuses));
  status->setObjectName(QStringLiteral("inbox.filter.status"));
  status->setLook(BrindleSelectLook::bare);
  auto* divider = new QWidget;
  divider->setFixedSize(1, 20);
  divider->setAutoFillBackground(true);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(palette::outlineVariant.name()));
  return {kind, divider, status};
}

// Each part whose text is empty is left out altogether, and onPressed is dropped when there is no
// button text. The view is returned without a parent, so the caller takes it over.
QWidget* feedbackInboxCentred(const QString& main, const QString& muted, const QString& button,
                              const QString& buttonKey, std::function<void()> onPressed) {
  const TextTheme& text = appTheme().text;
  auto* view = new QWidget;
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  // This stretch and the equal one at the end share the spare height, which holds the block in the
  // vertical middle.
  column->addStretch(1);
  if (!main.isEmpty()) {
    QLabel* line = inboxLabel(main, text.bodyLarge.withColor(palette::onSurface));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
  }
  if (!muted.isEmpty()) {
    QLabel* line = inboxLabel(muted, text.bodyMedium.withColor(palette::secondary));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
  }
  if (!button.isEmpty()) {
    auto* press = new BrindleButton(button, BrindleButtonKind::outlined);
    press->setObjectName(buttonKey);
    press->setOnPressed(std::move(onPressed));
    column->addSpacing(8);
    column->addWidget(press, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return view;
}

// Only a new report gets a prefix; the other statuses are not spoken. The current time is a
// parameter, so a fixed value gives a repeatable label.
QString feedbackRowLabel(const FeedbackItem& item, const QDateTime& now) {
  return (item.status == FeedbackStatus::newReport ? QStringLiteral("New ") : QString()) +
         feedbackKindLabel(item.kind) + QStringLiteral(" from ") + inboxReporter(item) + QStringLiteral(", ") +
         feedbackRelativeTime(item.createdAt, now) + QStringLiteral(": ") + inboxFirstLine(item.excerpt);
}

FeedbackInboxList::FeedbackInboxList(KeyHandler onKey, QWidget* parent) : QScrollArea(parent), _onKey(std::move(onKey)) {
  setObjectName(QStringLiteral("inbox.list"));
  setAccessibleName(QStringLiteral("Reports"));
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // The row container follows the width of the viewport, so rows elide their text to fit and no
  // horizontal scrolling is needed.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  _rows = new QWidget;
  _rows->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(_rows);
  column->setContentsMargins(FeedbackInboxScreen::listPadding, FeedbackInboxScreen::listPadding,
                             FeedbackInboxScreen::listPadding, FeedbackInboxScreen::listPadding);
  column->setSpacing(0);
  // This stretch stays the last layout item for good. It keeps a short list at the top, and
  // showItems inserts everything before it.
  column->addStretch(1);
  setWidget(_rows);
  // Repeated because QScrollArea::setWidget switches autoFillBackground on for the widget it
  // receives.
  _rows->setAutoFillBackground(false);
}

// Works in two steps: rebuild the rows if the sequence of ids differs, then fill each row by
// looking it up by name. Ids must be unique, as a look-up finds only the first row of a given
// name. A changed order counts as a difference and also rebuilds.
void FeedbackInboxList::showItems(const std::vector<FeedbackItem>& items, const std::optional<QString>& selected,
                                  const QString& countLine, std::function<void(const QString&)> onTap) {
  auto* column = static_cast<QVBoxLayout*>(_rows->layout());
  std::vector<QString> ids;
  for (const FeedbackItem& item : items) ids.push_back(item.id);
  if (ids != _ids) {
    // Only direct children are collected; the mark inside a row goes when its row is deleted.
    for (QWidget* child : _rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Unnamed at once, so the look-ups below find only the new rows.
      column->removeWidget(child);
      child->setObjectName(QString());
      child->hide();
      // Deletion waits for the event loop, so a row whose own handler led here is not destroyed
      // while that handler still runs.
      child->deleteLater();
    }
    // The index count() - 1 is the place just before the stretch. For two ids the rows land at 0
    // and 1, the count line at 2, and the stretch ends at 3.
    for (const QString& id : ids) column->insertWidget(column->count() - 1, new FeedbackInboxRow(id, _rows));
    QLabel* count = inboxLabel({}, appTheme().text.bodySmall.withColor(palette::secondary), _rows);
    count->setObjectName(QStringLiteral("inbox.count"));
    count->setContentsMargins(12, 8, 12, 8);
    column->insertWidget(column->count() - 1, count);
    _ids = ids;
  }
  for (const FeedbackItem& item : items) {
    // Searching direct children only keeps the marks out, whose object name shares the prefix of
    // the rows.
    auto* row = _rows->findChild<FeedbackInboxRow*>(QStringLiteral("inbox.row.") + item.id, Qt::FindDirectChildrenOnly);
    // An empty selection equals no id, so no row is then marked. The id is captured by value
    // because the items belong to the caller and may be gone when the tap comes.
    if (row) row->setItem(item, selected == item.id, [onTap, id = item.id] { onTap(id); });
  }
  // If the very first call has no items, the ids match the empty initial list, nothing is built
  // and there is no count line to find.
  if (auto* count = _rows->findChild<QLabel*>(QStringLiteral("inbox.count"), Qt::FindDirectChildrenOnly)) {
    count->setText(countLine);
    count->setVisible(!items.empty());
  }
}

// The page's handler sees each key first, and its true result means the key is used up.
void FeedbackInboxList::keyPressEvent(QKeyEvent* event) {
  if (_onKey && _onKey(event)) {
    event->accept();
    return;
  }
  // Not the scroll area's own scrolling keys: what the page does not take travels on.
  event->ignore();
}

// The viewport is a widget of its own, so a change of focus has to ask for its repaint explicitly;
// focusOutEvent does the same.
void FeedbackInboxList::focusInEvent(QFocusEvent* event) {
  QScrollArea::focusInEvent(event);
  viewport()->update();
}

void FeedbackInboxList::focusOutEvent(QFocusEvent* event) {
  QScrollArea::focusOutEvent(event);
  viewport()->update();
}

// Lays out the report from top to bottom: header with status control, sender line, message,
// details. Optional fields decide which widgets exist at all. The callbacks copy the text they
// need, because the report is only a reference and may not outlive the constructor.
FeedbackReportView::FeedbackReportView(const FeedbackReport& report, FeedbackReportActions actions, QWidget* parent)
    : QWidget(parent) {
  setObjectName(report.id);
  const TextTheme& text = appTheme().text;
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 24);
  auto* content = new QWidget(this);
  content->setMaximumWidth(maxWidth);
  outer->addWidget(content, 1);
  // The content grows to maxWidth; the width beyond that goes to this stretch, so the report stays
  // at the left edge.
  outer->addStretch(0);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  TextStyle title = text.titleLarge.withSize(20).withColor(palette::onSurface);
  title.family = AppFonts::titleFamily();
  QLabel* kind = inboxLabel(feedbackKindLabel(report.kind), title, content);
  kind->setObjectName(QStringLiteral("inbox.kind"));
  // The visible label shows just the kind; the spoken name adds the reporter, as the heading is
  // what a screen reader announces for the report.
  kind->setAccessibleName(feedbackKindLabel(report.kind) + QStringLiteral(" from ") +
                          report.reporterName.value_or(QStringLiteral("a deleted account")));
  markAsHeading(kind);
  header->addWidget(kind, 1);
  std::vector<BrindleSegment> statuses;
  for (const FeedbackStatus status : feedbackStatuses) {
    statuses.push_back({.value = static_cast<int>(status),
                        .label = feedbackStatusLabel(status),
                        .key = QStringLiteral("inbox.status.") + feedbackStatusName(status)});
  }
  auto* status = new BrindleSegmented(std::move(statuses), content);
  status->setFixedWidth(240);
  // The current status is selected before the change handler is attached, so the initial selection
  // cannot be reported as a change by the user.
  status->setSelected(static_cast<int>(report.status));
  // Only setStatus is copied into the handler; a cleared selection or an unset callback does
  // nothing.
  status->setOnChanged([setStatus = actions.setStatus](std::optional<QVariant> value) {
    if (value && setStatus) setStatus(static_cast<FeedbackStatus>(value->toInt()));
  });
  header->addWidget(status, 0, Qt::AlignVCenter);
  column->addLayout(header);

  auto* from = new QHBoxLayout;
  // The texts on this line carry their own spaces, so the layout adds none.
  from->setSpacing(0);
  const TextStyle mutedStyle = text.bodySmall.withColor(palette::secondary);
  QLabel* sender = inboxLabel(report.reporterName ? QStringLiteral("From ") + *report.reporterName
                                                  : QStringLiteral("From a deleted account"),
                              mutedStyle, content);
  sender->setObjectName(QStringLiteral("inbox.from"));
  from->addWidget(sender);
  // The name on Discord and its copy button appear only when the display name is there too; for a
  // deleted account both are left out.
  if (report.reporterName && report.reporterProviderName) {
    from->addWidget(inboxLabel(QStringLiteral("  (") + *report.reporterProviderName + QStringLiteral(" on Discord)"),
                               text.bodySmall.withColor(palette::onSurface), content));
    auto* copyName = new BrindleIconButton(icons::duplicate, content);
    copyName->setObjectName(QStringLiteral("inbox.copyDiscord"));
    copyName->setTooltip(QStringLiteral("Copy Discord name"));
    copyName->setIconSize(16);
    copyName->setBoxSize(28);
    const QString name = *report.reporterProviderName;
    copyName->setOnPressed([copy = actions.copy, name] {
      if (copy) copy(name, QStringLiteral("Copied ") + name + QStringLiteral("."));
    });
    from->addWidget(copyName);
  }
  // The time is always present, version and system only when known. The separator is also put in
  // front, so a time and a version read " · time · version" and are set off from the sender.
  QStringList facts{feedbackLongTime(report.createdAt)};
  if (report.clientVersion) facts << QStringLiteral("Brindlemoor ") + *report.clientVersion;
  if (const std::optional<QString> system = feedbackReportSystem(report.details)) facts << *system;
  QLabel* factLine = inboxLabel(QStringLiteral(" · ") + facts.join(QStringLiteral(" · ")), mutedStyle, content);
  factLine->setObjectName(QStringLiteral("inbox.facts"));
  factLine->setMinimumWidth(0);
  from->addWidget(factLine, 1);
  column->addLayout(from);
  column->addWidget(brindleDivider(content));

  QLabel* message = inboxLabel(report.message, text.bodyMedium.withColor(palette::onSurface), content);
  message->setObjectName(QStringLiteral("inbox.message"));
  message->setWordWrap(true);
  message->setMaximumWidth(640);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(message);

  auto* detailsHead = new QHBoxLayout;
  detailsHead->addWidget(inboxLabel(QStringLiteral("Details"), text.titleSmall.withColor(palette::onSurface), content));
  detailsHead->addStretch(1);
  if (report.details) {
    auto* copyDetails = new BrindleButton(QStringLiteral("Copy"), BrindleButtonKind::text, content);
    copyDetails->setObjectName(QStringLiteral("inbox.copyDetails"));
    copyDetails->setIcon(icons::duplicate);
    const QString details = *report.details;
    copyDetails->setOnPressed([copy = actions.copy, details] {
      if (copy) copy(details, QStringLiteral("Copied the details."));
    });
    detailsHead->addWidget(copyDetails);
  }
  column->addSpacing(8);
  column->addLayout(detailsHead);
  column->addWidget(brindleDivider(content));
  // Details that are present but empty still get a block; only absent details lead to the line
  // below, whose wording depends on detailsTrimmed.
  if (report.details) {
    auto* block = new LogBlock(*report.details, palette::surfaceContainerLowest, content);
    block->setObjectName(QStringLiteral("inbox.details"));
    column->addWidget(block);
  } else {
    QLabel* none = inboxLabel(report.detailsTrimmed ? QStringLiteral("Details trimmed after 180 days.")
                                                    : QStringLiteral("No details attached."),
                              mutedStyle, content);
    none->setObjectName(QStringLiteral("inbox.noDetails"));
    column->addWidget(none);
  }
  column->addStretch(1);
  // A newly opened report is announced by its header.
  QAccessibleEvent shown(kind, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&shown);
}

}  // namespace app
