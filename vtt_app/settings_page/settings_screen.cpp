/*
 * Shows the list of settings sections beside the view of the current one, with the app settings as
 * the place where the choice is kept. A tapped row, an arrow key, Ctrl with a digit and open()
 * with a section all go through pick(), which stores the section's name. The page itself changes
 * in follow(), which runs when the settings or the sign-in change, works out the visible sections
 * and the current one, and rebuilds the list and, if the section is another, its view. Pages open
 * on the same container therefore stay in step.
 */
#include "vtt_app/settings_page/settings_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/settings_page/about_section.h"
#include "vtt_app/settings_page/account_section.h"
#include "vtt_app/settings_page/display_sections.h"
#include "vtt_app/settings_page/notifications_section.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int sectionListWidth = 220;
constexpr int sectionContentWidth = 640;
constexpr QMargins sectionMargins(32, 24, 32, 32);

// The section list's panel: a shade lighter than the page, with a line along its end.
class SettingsListPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette::surfaceContainerLow);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), palette::outlineVariant);
  }
};

}  // namespace

// The view comes back without a parent, so the caller must give it one or delete it.
QWidget* makeSettingsSectionView(SettingsSection section, platform::ProviderContainer& container) {
  switch (section) {
    case SettingsSection::display:
      return new DisplaySection(container);
    case SettingsSection::accessibility:
      return new AccessibilitySection(container);
    case SettingsSection::notifications:
      return new NotificationsSection(container);
    case SettingsSection::shortcuts:
      return new ShortcutsSection(container, nullptr, ShortcutsSection::Build::inSteps);
    case SettingsSection::account:
      return new AccountSection(container);
    case SettingsSection::about:
      return new AboutSection(container);
  }
  // Reached just for a value outside the enumerators; the caller gets an empty widget then, not
  // null.
  return new QWidget;
}

// The selected state is fixed for the row's life: when the current section changes, rebuildList()
// makes new rows.
SettingsSectionRow::SettingsSectionRow(SettingsSection section, bool selected, std::function<void()> onTap,
                                       QWidget* parent)
    : BrindlePress(parent), _section(section), _selected(selected) {
  setObjectName(QStringLiteral("settings.section.") + settingsSectionName(section));
  setOnTap(std::move(onTap));
  setFocusPolicy(Qt::NoFocus);
  setSemantics(BrindleSemantics{.label = settingsSectionLabel(section), .selected = selected});
  setFixedHeight(36);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Just a hint: the list's margins of 8 and 9 leave 203 of its 220, and the Expanding policy lets
// the row take that in place of 204.
QSize SettingsSectionRow::sizeHint() const { return {sectionListWidth - 16, 36}; }

void SettingsSectionRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 6, 6);
  if (_selected) {
    painter.fillPath(box, palette::primaryContainer);
    // The list holds the keys: its current row shows where the arrows step from.
    if (parentWidget() && parentWidget()->hasFocus()) {
      painter.setPen(QPen(palette::primary, 1));
      // A pen one wide is centred on its path; the half-pixel inset keeps the whole line inside
      // the row and on full pixels.
      painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
  } else {
    painter.fillPath(box, state.wash());
  }
  const TextStyle style = appTheme().text.bodyMedium.withColor(_selected ? palette::onPrimaryContainer : palette::onSurface);
  painter.setFont(style.font());
  painter.setPen(style.color);
  painter.drawText(QRectF(rect()).adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(settingsSectionLabel(_section), Qt::ElideRight, width() - 24));
}

SettingsScreen::SettingsScreen(platform::ProviderContainer& container, QWidget* parent)
    : BrindleScreen(new QWidget, {.topBar = new BrindleTopBar(QStringLiteral("Settings")), .background = palette::surface},
                    parent),
      _container(container) {
  setObjectName(QStringLiteral("settings"));
  auto* row = new QHBoxLayout(body());
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _list = new SettingsListPanel(body());
  _list->setObjectName(QStringLiteral("settings.list"));
  _list->setAccessibleName(QStringLiteral("Sections"));
  _list->setFixedWidth(sectionListWidth);
  _list->setFocusPolicy(Qt::StrongFocus);
  _list->installEventFilter(this);
  _rows = new QVBoxLayout(_list);
  // The end margin is one more than the start's, for the line the panel paints in its last column.
  _rows->setContentsMargins(8, 12, 9, 12);
  _rows->setSpacing(2);
  row->addWidget(_list);
  _scroll = new QScrollArea(body());
  _scroll->setObjectName(QStringLiteral("settings.scroll"));
  makeScrollClear(*_scroll);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setFocusPolicy(Qt::NoFocus);
  // The content is no wider than a section and its margins, at the start: what is past it is the page's own
  // background, so a new section repaints the section's column, not the whole width of a large window.
  _scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A long section brings the scroll bar, which narrows the viewport: only what the bar uncovers is drawn
  // again then, not the whole viewport and all under it.
  _scroll->viewport()->setAttribute(Qt::WA_StaticContents);
  row->addWidget(_scroll, 1);

  // The callbacks hold this, so the subscriptions are kept as members and end with the page. The
  // call of follow() after them builds the first list and view.
  _subscriptions.push_back(container.listen(appSettingsProvider, [this](const AppSettings&) { follow(); }));
  _subscriptions.push_back(container.listen(authProvider, [this](const auto&) { follow(); }));
  follow();
}

Route* SettingsScreen::open(QWidget* context, platform::ProviderContainer& container,
                            std::optional<SettingsSection> section) {
  // Before the page is made, since its constructor reads the setting and would otherwise build the
  // old section first. The choice is stored even when no stack is found and null is returned.
  if (section) pick(container, *section);
  PageStack* stack = PageStack::of(context);
  if (!stack) return nullptr;
  auto page = std::make_unique<SettingsScreen>(container);
  // Taken while the page is still held here; the next line moves the page into the route.
  QWidget* list = page->list();
  auto route = std::make_unique<BrindleRoute>(std::move(page), RouteSettings{routeName, {}});
  route->setAutofocus(list);
  return stack->push(std::move(route));
}

void SettingsScreen::pick(platform::ProviderContainer& container, SettingsSection section) {
  const QString name = settingsSectionName(section);
  // The lambda holds name by reference, so update() has to run it before this function returns.
  container.read(appSettingsProvider.notifier()).update([&name](const AppSettings& s) {
    return s.withLastSettingsSection(name);
  });
}

void SettingsScreen::follow() {
  const bool signedIn = signedInUserId(_container).has_value();
  std::vector<SettingsSection> visible = visibleSettingsSections(signedIn);
  const SettingsSection current =
      currentSettingsSection(_container.read(appSettingsProvider).lastSettingsSection(), signedIn);
  // Any app setting wakes this, the scale or the fog as well; leaving here keeps the rows and the
  // view as they are.
  if (_built && visible == _visible && current == _current) return;
  // The field _current starts as display, so at the first run comparing sections could find no
  // change; the _built flag makes the first view appear even then.
  const bool sectionChanged = !_built || current != _current;
  _built = true;
  _visible = std::move(visible);
  _current = current;
  rebuildList();
  if (sectionChanged) showSection();
}

void SettingsScreen::rebuildList() {
  while (QLayoutItem* item = _rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (SettingsSection section : _visible) {
    _rows->addWidget(new SettingsSectionRow(section, section == _current,
                                            [this, section] {
                                              pick(_container, section);
                                              _list->setFocus(Qt::OtherFocusReason);
                                            },
                                            _list));
  }
  _rows->addStretch(1);
}

void SettingsScreen::showSection() {
  // A new content each time, so a section starts at the top and keeps nothing of its own.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("settings.content.") + settingsSectionName(_current));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(sectionMargins);
  // 640 for the view and 32 on either side make 704.
  content->setMaximumWidth(sectionContentWidth + sectionMargins.left() + sectionMargins.right());
  // A section that grows by rows made later draws only the new rows.
  content->setAttribute(Qt::WA_StaticContents);
  auto* line = new QHBoxLayout;
  _view = makeSettingsSectionView(_current, _container);
  _view->setParent(content);
  _view->setMaximumWidth(sectionContentWidth);
  // The view fills the width up to its limit; what is left stays empty at the end.
  line->addWidget(_view, 100);
  line->addStretch(1);
  column->addLayout(line);
  column->addStretch(1);
  // Taken out first because setWidget() deletes the widget it replaces on the spot; deleteLater()
  // lets an event handler of the old view that led here finish.
  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  _scroll->setWidget(content);
}

void SettingsScreen::step(int by) {
  const auto at = std::ranges::find(_visible, _current);
  if (at == _visible.end()) return;
  // Signed on purpose: from the first section a step of -1 gives -1, which the range check refuses
  // before the cast to an unsigned index.
  const auto index = (at - _visible.begin()) + by;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(_visible.size())) return;
  pick(_container, _visible[static_cast<std::size_t>(index)]);
}

bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _list && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // The current row's outline depends on the list's focus, so the rows must be painted again
    // when it comes or goes. The event itself still goes on to the base class.
    for (SettingsSectionRow* row : _list->findChildren<SettingsSectionRow*>()) row->update();
  }
  if (watched == _list && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
      step(key->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  return BrindleScreen::eventFilter(watched, event);
}

void SettingsScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    const Route* route = Route::of(this);
    // Pops just when this page is the current route; Esc counts as handled either way.
    if (PageStack* stack = PageStack::of(this); stack && route && route->isCurrent()) stack->maybePop();
    return;
  }
  // The keypad flag is masked out, so digits of the number pad work too. Key_1 gives index 0: with
  // five sections visible Ctrl+6 gives 5, which is out of range and falls through to the base
  // class.
  if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier && event->key() >= Qt::Key_1 &&
      event->key() <= Qt::Key_6) {
    const auto index = static_cast<std::size_t>(event->key() - Qt::Key_1);
    if (index < _visible.size()) {
      event->accept();
      pick(_container, _visible[index]);
      return;
    }
  }
  BrindleScreen::keyPressEvent(event);
}

}  // namespace app
