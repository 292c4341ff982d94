#pragma once
// What the book's views need of the handout views until those come, in the shape those give them: the
// show-on-table button, the title a book picture is shown under on the table, and the square handout
// thumbnail. When the handout views land this file goes and its users include theirs.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {

class Book;
class BookBlock;

// An icon button announced as "Show on the table: <title>"; without an action it is disabled with the
// tooltip "Add a picture to show it on the table".
class ShowOnTableButton final : public BrindleIconButton {
  Q_OBJECT

 public:
  explicit ShowOnTableButton(QString title, std::function<void()> action = {}, QWidget* parent = nullptr);

  void setTitle(QString title);
  void setAction(std::function<void()> action);
  const QString& title() const { return _title; }
  bool hasAction() const { return isEnabledPress(); }

 private:
  QString _title;
};

// The caption trimmed, else the trimmed title of the block's node, else "Untitled section".
QString tableTitleOf(const Book& book, const BookBlock& block);

// A handout picture cropped to fill a square with rounded corners, decoded at the drawn size; a dark
// square with a picture icon while there is none or it loads.
class HandoutThumb final : public QWidget {
  Q_OBJECT

 public:
  // Without a container only the placeholder shows.
  HandoutThumb(platform::ProviderContainer* container, QString campaignId, std::optional<QString> assetId, int side,
               QWidget* parent = nullptr);

  int side() const { return _side; }
  bool showsPicture() const { return !_picture.isNull(); }
  QSize sizeHint() const override { return {_side, _side}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void take(const QByteArray& bytes);

  int _side;
  QImage _picture;
  platform::Subscription _bytes;
};

}  // namespace app
