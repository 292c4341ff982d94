#pragma once
// Three sections of the settings page: `DisplaySection` (interface scale with an undo toast, full screen at
// start, the table's status line and animated fog), `AccessibilitySection` (reduced motion) and
// `ShortcutsSection` (the whole shortcut table by place, the feedback inbox's only for an administrator).
// Each edits the app settings through their notifier and follows them while shown.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/state/state.h"

namespace app {

class BrindleSegmented;
class BrindleToggleRow;
class SettingsRow;

// A scale as the segments read it: 0.9 gives "90%", 1.15 "115%".
QString scalePercentText(double scale);
// The segment's key: "settings.scale.115".
QString scaleSegmentKey(double scale);

class DisplaySection : public QWidget {
  Q_OBJECT

 public:
  explicit DisplaySection(platform::ProviderContainer& container, QWidget* parent = nullptr);

  BrindleSegmented* scales() const { return _scales; }
  BrindleToggleRow* animatedFog() const { return _fog; }
  // Changes the scale, with the toast that can undo it; nothing when it is the scale already.
  void setScale(double scale);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();

  platform::ProviderContainer& _container;
  BrindleSegmented* _scales;
  BrindleToggleRow* _fullScreen;
  BrindleToggleRow* _statusLine;
  BrindleToggleRow* _fog;
  QMetaObject::Connection _motion;
  platform::Subscription _settings;
};

class AccessibilitySection : public QWidget {
  Q_OBJECT

 public:
  explicit AccessibilitySection(platform::ProviderContainer& container, QWidget* parent = nullptr);
  BrindleSegmented* motion() const { return _motion; }

 private:
  BrindleSegmented* _motion;
  platform::Subscription _settings;
};

// The table is long: made whole by default, or, for the settings page, its first rows at once and the rest
// a few at a time on the event loop's next turns, so picking the section never holds a frame for all of it.
class ShortcutsSection : public QWidget {
  Q_OBJECT

 public:
  enum class Build { whole, inSteps };

  explicit ShortcutsSection(platform::ProviderContainer& container, QWidget* parent = nullptr,
                            Build how = Build::whole);

  // Whether every row is made.
  bool isBuilt() const { return _pending.empty(); }

  // The rows made in one step.
  static constexpr int rowsPerStep = 16;

 private:
  void build(bool inbox);
  void buildStep();

  Build _build;
  bool _inbox = false;
  bool _stepQueued = false;
  std::vector<std::function<QWidget*()>> _pending;  // the rows and headings still to make, in order
  platform::Subscription _count;
};

}  // namespace app
