#pragma once
// The builder's pick-one page: a list of library entries beside the chosen one's overview. Below 760 wide
// it is one scrolling column (the list, a divider, the overview); wider, the list scrolls on its own, 260
// wide, beside a pane for the overview keyed "overview-<chosen id>", made afresh for each choice so its
// scroll position and open rows start over. The page stores nothing: a press hands the entry id to
// `onChoose`, and the owner passes the new choice back with `rebuild`.
//
//   auto* step = new ChoiceStep({.options = classes, .chosenId = id, .onChoose = choose,
//                                .overview = new ClassOverview({.entry = chosen}), .placeholder = "Pick a class."});
//
// `classRow` is the row of a class to level in on the level-up screen, drawn as an option row.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/content_entry.h"

class QBoxLayout;
class QScrollArea;

namespace app::characters {

struct ChoiceStepOptions {
  std::vector<rules::ContentEntry> options = {};
  std::optional<std::string> chosenId = std::nullopt;
  std::function<void(const std::string& entryId)> onChoose = nullptr;
  std::optional<QString> createLabel = std::nullopt;
  // Given, a create row ("option-custom") closes the list.
  std::function<void()> onCreate = nullptr;
  // The chosen option's overview, taken by the step; none shows the placeholder.
  QWidget* overview = nullptr;
  QString placeholder = {};
};

class ChoiceStep : public QWidget {
  Q_OBJECT

 public:
  static constexpr int narrowBelow = 760;
  static constexpr int listWidth = 260;

  explicit ChoiceStep(ChoiceStepOptions options, QWidget* parent = nullptr);

  // The owner's new options: the rows are remade, and the overview pane is made afresh only when the
  // chosen id changed (otherwise the new overview takes the old one's place at the same scroll position).
  void rebuild(ChoiceStepOptions options);

  bool isNarrow() const { return _narrow; }
  // What the overview place holds: the overview, or the placeholder's label.
  QWidget* overviewPane() const { return _pane; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildRows();
  void buildPane();
  void arrange(bool narrow);

  ChoiceStepOptions _options;
  QWidget* _list;
  QWidget* _pane = nullptr;
  QWidget* _paneContent = nullptr;
  bool _narrow = false;
  bool _arranged = false;
  QWidget* _arrangement = nullptr;
  QScrollArea* _paneScroll = nullptr;
};

struct ClassRowOptions {
  QString label;
  // Shown muted at the end.
  std::optional<QString> note = std::nullopt;
  bool selected = false;
  // None makes the row inert.
  std::function<void()> onTap = nullptr;
};

QWidget* classRow(ClassRowOptions options, QWidget* parent = nullptr);

}  // namespace app::characters
