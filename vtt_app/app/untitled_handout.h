#pragma once
// The one word for a handout that has no title, wherever a list, a dialog, a toast or a chat card names it.
//
//   label->setText(handoutTitleOr(handout.title()));   // "Untitled handout" for an empty title
#include <QString>
#include <string>

namespace app {

inline constexpr char untitledHandout[] = "Untitled handout";

// The title, or "Untitled handout" when it is empty.
inline QString handoutTitleOr(const QString& title) {
  return title.isEmpty() ? QString::fromLatin1(untitledHandout) : title;
}
inline QString handoutTitleOr(const std::string& title) {
  return title.empty() ? QString::fromLatin1(untitledHandout) : QString::fromStdString(title);
}

}  // namespace app
