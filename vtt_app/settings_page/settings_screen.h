#pragma once
// The settings page (route "settings"): the list of sections at the start and the current section beside
// it. The current section is the one remembered in the app settings ("lastSettingsSection"), so the page
// reopens where the user left it, after a restart too; every open page follows the setting at once.
// Ctrl+1 … Ctrl+6 pick the visible sections, Arrow Up and Down step while the list has the focus, Esc
// leaves. Each section's view is made when it becomes current and goes when another is picked.
//
//   SettingsScreen::open(this, container);                              // where the user left it
//   SettingsScreen::open(this, container, SettingsSection::shortcuts);  // the game menu's shortcuts entry
//   SettingsScreen::pick(container, SettingsSection::about);            // open or not
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/settings_page/settings_views.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_screen.h"

class QScrollArea;
class QVBoxLayout;

namespace app {

class Route;

// One row of the section list: the section's label, 36 high; the current one lit. Never takes the focus
// itself: the list does.
class SettingsSectionRow : public BrindlePress {
  Q_OBJECT

 public:
  SettingsSectionRow(SettingsSection section, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
  SettingsSection section() const { return _section; }
  bool isSelected() const { return _selected; }
  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  SettingsSection _section;
  bool _selected;
};

class SettingsScreen : public BrindleScreen {
  Q_OBJECT

 public:
  static inline const QString routeName = QStringLiteral("settings");

  explicit SettingsScreen(platform::ProviderContainer& container, QWidget* parent = nullptr);

  // Picks `section` first when given, then pushes the page.
  static Route* open(QWidget* context, platform::ProviderContainer& container,
                     std::optional<SettingsSection> section = std::nullopt);
  // Remembers `section` as the current one; an open page follows.
  static void pick(platform::ProviderContainer& container, SettingsSection section);

  SettingsSection current() const { return _current; }
  const std::vector<SettingsSection>& visible() const { return _visible; }
  // The focus area of the section list ("settings.list").
  QWidget* list() const { return _list; }
  // The current section's view.
  QWidget* sectionView() const { return _view; }

  // Picks the section `step` places before or after the current one; nothing past either end.
  void step(int step);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  void rebuildList();
  void showSection();

  platform::ProviderContainer& _container;
  QWidget* _list;
  QVBoxLayout* _rows;
  QScrollArea* _scroll;
  QWidget* _view = nullptr;
  std::vector<SettingsSection> _visible;
  SettingsSection _current = SettingsSection::display;
  bool _built = false;
  std::vector<platform::Subscription> _subscriptions;
};

// The view of `section`.
QWidget* makeSettingsSectionView(SettingsSection section, platform::ProviderContainer& container);

}  // namespace app
