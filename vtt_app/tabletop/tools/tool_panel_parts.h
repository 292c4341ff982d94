#pragma once
// What the tools' panels and drawer strips are built of: plain texts in the theme's styles, dividers, boxes
// whose one view is replaced when what it shows changes shape, and views that follow a value for as long
// as they live.
//
//   followWhileAlive(select, tool.preset, [select](WallPreset now) { select->setValue(index(now)); });
//   replaceBoxContent(box, new SnapToGridRow(context, reason));
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/subscription.h"
#include "vtt_app/ui/text_style.h"

namespace app {

// A plain text that wraps.
QLabel* toolPanelText(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
// A 1 px rule across the panel.
QWidget* toolPanelDivider(QWidget* parent = nullptr);
// A box without margins that holds one view at a time.
QWidget* toolPanelBox(QWidget* parent = nullptr);
// Puts `content` in the box; the view shown before goes once the running event (maybe its own press) ends.
void replaceBoxContent(QWidget* box, QWidget* content);

// The id of the scene loaded now; none without one. A question asked about one scene is acted on only while
// that scene is still the one loaded, so a yes never reaches a scene switched to meanwhile.
template <class Store>
std::optional<std::string> loadedSceneId(const Store& store) {
  const auto& scene = store.value();
  return scene ? std::optional<std::string>(scene->id()) : std::nullopt;
}

// Lets a kit row grow to the lines its subtitle wraps onto in a narrow panel: its fixed height is the one
// of a single line.
void letRowWrap(QWidget* row);

// The strip's controls leave the keyboard with the table: the view and every control inside it.
void keepOutOfFocus(QWidget* view);

// The value when every one is equal, else none (a mixed selection); none for an empty list.
template <class T>
std::optional<T> commonValue(const std::vector<T>& values) {
  if (values.empty()) return std::nullopt;
  for (const T& value : values)
    if (!(value == values.front())) return std::nullopt;
  return values.front();
}

// Runs `apply` with each new value of `source` until `view` is destroyed.
template <class Source, class F>
void followWhileAlive(QWidget* view, const Source& source, F apply) {
  auto* holder = new QObject(view);
  auto subscription = std::make_shared<platform::Subscription>(
      source.listen([view = QPointer<QWidget>(view), apply](const auto& now) {
        if (view) apply(now);
      }));
  QObject::connect(holder, &QObject::destroyed, [subscription]() mutable { *subscription = {}; });
}

}  // namespace app
