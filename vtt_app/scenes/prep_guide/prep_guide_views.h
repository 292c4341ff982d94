#pragma once
// The preparation guide's three views, each following its `PrepGuideController`: the section at the top of
// the GM's Scene tab with the steps and their actions, the one-line reminder of the step under way (in a
// tool's drawer, or in the Library), and the "Prep guide" button that brings a closed guide back.
//
//   auto* section = new PrepGuideSection(guide, [&] { movePlayersHere(); }, mapLoader);
//   auto* line = new PrepGuideLine(guide, QStringLiteral("align"));   // or (guide, std::nullopt, true)
//   auto* reopen = new PrepGuideReopen(guide);
//
// None of them takes the keyboard focus on a click, so the table's keys keep working.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/subscription.h"
#include "vtt_app/scenes/prep_guide/prep_guide.h"
#include "vtt_app/ui/guide_views.h"

class QLabel;
class QVBoxLayout;

namespace app {

class BrindleButton;
class MapLoader;
class PrepGuideController;

// One step's row, 36 px high: its mark, its label and "Optional"; one button for assistive technologies.
class PrepStepRow final : public GuideStepRow {
 public:
  PrepStepRow(const PrepGuide& guide, const PrepGuideStep& step, bool expanded, QWidget* parent = nullptr);
};

class PrepGuideSection final : public QWidget {
 public:
  static constexpr int panelWidth = 280;

  // `movePlayers` moves the players to this scene; without `loader` the map step shows its help alone.
  PrepGuideSection(std::shared_ptr<PrepGuideController> controller, std::function<void()> movePlayers,
                   std::shared_ptr<MapLoader> loader = nullptr, QWidget* parent = nullptr);
  ~PrepGuideSection() override;

  // Whether the finished guide's steps show again.
  bool expanded() const { return _expanded; }
  // How often the content was made, the first time included.
  int builds() const { return _builds; }
  void refresh();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The height at the card's own width whatever width the column offers, as its labels wrap at that width:
  // a layout asks a widget with a layout of its own for that layout's height at the offered width.
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* build();
  QWidget* block(const PrepGuide& guide, const PrepGuideStep& step, QWidget* parent);
  void addMapActions(const PrepGuideStep& step, QVBoxLayout& column, std::vector<QWidget*>& buttons,
                     QWidget* parent);
  void addViewActions(std::vector<QWidget*>& buttons, QLabel& text, QWidget* parent);

  std::shared_ptr<PrepGuideController> _controller;
  std::function<void()> _movePlayers;
  std::shared_ptr<MapLoader> _loader;
  bool _expanded = false;
  int _builds = 0;
  QWidget* _content = nullptr;
  platform::Subscription _guideWatch;
  platform::Subscription _loaderWatch;
};

class PrepGuideLine final : public QWidget {
 public:
  // `toolId`: the drawer's tool; `library`: the Library tab's line.
  PrepGuideLine(std::shared_ptr<PrepGuideController> controller, std::optional<QString> toolId,
                bool library = false, QWidget* parent = nullptr);
  ~PrepGuideLine() override;

  QLabel& text() const { return *_text; }
  BrindleButton& backButton() const { return *_back; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  void refresh();

  std::shared_ptr<PrepGuideController> _controller;
  std::optional<QString> _toolId;
  bool _library = false;
  QLabel* _text = nullptr;
  BrindleButton* _back = nullptr;
  platform::Subscription _guideWatch;
};

class PrepGuideReopen final : public QWidget {
 public:
  explicit PrepGuideReopen(std::shared_ptr<PrepGuideController> controller, QWidget* parent = nullptr);
  ~PrepGuideReopen() override;

  BrindleButton& button() const { return *_button; }

 private:
  void refresh();

  std::shared_ptr<PrepGuideController> _controller;
  BrindleButton* _button = nullptr;
  platform::Subscription _guideWatch;
};

}  // namespace app
