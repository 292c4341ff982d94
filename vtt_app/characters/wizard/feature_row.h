#pragma once
// The expandable row of one feature, trait or feat in the builder's overviews and steps: the name in bold,
// an optional muted tag, and, when there is a description, an expand mark; a press shows the description
// (markdown, other users' text) below. A row without a description does not react to a press.
//
//   column->addWidget(new FeatureRow({.name = "Rage", .description = feature.description(), .tag = "Level 1"}));
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;

namespace app {
class BrindlePress;
class BrindleRichView;
}  // namespace app

namespace app::characters {

struct FeatureRowOptions {
  QString name;
  // Markdown; empty for none.
  std::string description = {};
  std::optional<QString> tag = std::nullopt;
  // Starts open.
  bool open = false;
};

class FeatureRow : public QWidget {
  Q_OBJECT

 public:
  explicit FeatureRow(FeatureRowOptions options, QWidget* parent = nullptr);

  bool isOpen() const { return _open; }
  bool canOpen() const { return !_options.description.empty(); }
  BrindlePress* header() const { return _header; }
  // The description's view while open, else null.
  BrindleRichView* descriptionView() const { return _description; }

 private:
  void toggle();

  FeatureRowOptions _options;
  bool _open;
  BrindlePress* _header;
  BrindleRichView* _description = nullptr;
};

}  // namespace app::characters
