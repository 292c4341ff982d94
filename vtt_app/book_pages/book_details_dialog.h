#pragma once
// The "Book details" dialog: the character levels a book is written for, the players it supports and
// recommends, and how characters advance. Nothing is sent until "Save"; a problem with the values keeps
// "Save" disabled, and a failed save keeps the dialog open with the error sentence. While the save is in
// flight every control is locked and the dialog cannot be dismissed.
//
//   co_await showBookDetailsDialog(this, book.header(), hasLevelUps,
//                                  [&controller](BookHeader header) { return controller.setHeader(header); });
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_app/book/book.h"

class QLabel;

namespace app {

class BrindleButton;
class BrindleSegmented;
class BrindleSelect;

// Stores the header; throws what the request threw.
using SaveBookHeader = std::function<QCoro::Task<Book>(BookHeader)>;

class BookDetailsDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int contentWidth = 420;

  BookDetailsDialog(const BookHeader& header, bool hasLevelUps, SaveBookHeader onSave, QWidget* parent = nullptr);

  // The first of the four problems with the values, or none.
  std::optional<QString> problem() const;
  // The header the values make.
  BookHeader edited() const;
  bool isSaving() const { return _saving; }
  const std::optional<QString>& error() const { return _error; }

  BrindleSelect* levelMinSelect() const { return _levelMin; }
  BrindleSelect* levelMaxSelect() const { return _levelMax; }
  BrindleSelect* playersMinSelect() const { return _playersMin; }
  BrindleSelect* playersMaxSelect() const { return _playersMax; }
  BrindleSelect* playersRecommendedSelect() const { return _playersRecommended; }
  BrindleSegmented* advancementControl() const { return _advancement; }
  QLabel* helpLine() const { return _help; }
  QLabel* messageLine() const { return _message; }
  BrindleButton* cancelButton() const { return _cancel; }
  BrindleButton* saveButton() const { return _save; }

  // Sets a value as its control does.
  void pick(BrindleSelect* select, int value);
  void setAdvancement(Advancement advancement);
  QCoro::Task<> submit();

 private:
  void refresh();

  BookHeaderFields _values;
  bool _hasLevelUps;
  SaveBookHeader _onSave;
  bool _saving = false;
  std::optional<QString> _error;

  BrindleSelect* _levelMin = nullptr;
  BrindleSelect* _levelMax = nullptr;
  BrindleSelect* _playersMin = nullptr;
  BrindleSelect* _playersMax = nullptr;
  BrindleSelect* _playersRecommended = nullptr;
  BrindleSegmented* _advancement = nullptr;
  QLabel* _help = nullptr;
  QLabel* _message = nullptr;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _save = nullptr;
};

// Shows the dialog over `context` and completes when it closes.
QCoro::Task<> showBookDetailsDialog(QWidget* context, BookHeader header, bool hasLevelUps, SaveBookHeader onSave);

}  // namespace app
