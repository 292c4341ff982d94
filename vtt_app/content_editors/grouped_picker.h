#pragma once
// A kit dialog of choices under group headings, each a list row with a title and a line under it, in a
// scrolling box of 520 by 520 with "Cancel": what "Add modifier" and "Add effect" ask with.
//
//   GroupedPickerOptions options{.title = "What does it do?", .prefix = "effect", .listName = "effect-choices",
//                                .groupStyle = style, .choices = choices};
//   std::optional<QString> picked = co_await pickGroupedChoice(this, std::move(options));
#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <vector>

#include "vtt_app/ui/text_style.h"

class QWidget;

namespace app::content_editors {

struct GroupedChoice {
  QString group;
  QString title;
  QString blurb;
  QString value;
};

struct GroupedPickerOptions {
  QString title = {};
  // Names the parts: "<prefix>-picker", "<prefix>-group", "<prefix>-<value>" and "<prefix>-cancel".
  QString prefix = {};
  // The scrolling box's name.
  QString listName = {};
  TextStyle groupStyle = {};
  // In order; the groups in the order they first come.
  std::vector<GroupedChoice> choices = {};
};

// The value of the chosen row, or none when the dialog is cancelled or dismissed.
QCoro::Task<std::optional<QString>> pickGroupedChoice(QWidget* context, GroupedPickerOptions options);

}  // namespace app::content_editors
