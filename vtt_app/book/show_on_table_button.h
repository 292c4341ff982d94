#pragma once
// The icon button beside a handout or a book picture that puts it on every player's table in place of the
// map, and the title a book picture is shown under there.
//
//   auto* show = new ShowOnTableButton(title, handout.imageAssetId() ? [=] { shower.show(...); }
//                                                                    : std::function<void()>());
//   QString title = tableTitleOf(book, block);
#include <QString>
#include <functional>

#include "vtt_app/ui/brindle_button.h"

namespace app {

class Book;
class BookBlock;

class ShowOnTableButton final : public BrindleIconButton {
  Q_OBJECT

 public:
  // `title` names the thing in the button's accessible label; an empty `action` means the thing has no
  // picture, and the button is disabled with a tooltip that says why.
  explicit ShowOnTableButton(QString title, std::function<void()> action = {}, QWidget* parent = nullptr);

  void setTitle(QString title);
  void setAction(std::function<void()> action);
  const QString& title() const { return _title; }
  bool hasAction() const { return static_cast<bool>(_action); }

 private:
  void refresh();

  QString _title;
  std::function<void()> _action;
};

// The block's caption trimmed when not blank; else the trimmed title of its section when the section exists
// and has one; else "Untitled section".
QString tableTitleOf(const Book& book, const BookBlock& block);

}  // namespace app
