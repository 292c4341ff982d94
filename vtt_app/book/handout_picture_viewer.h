#pragma once
// A picture full window, near black, zoomable and pannable with the table picture's view and keys, a close
// button in its top right corner; Esc or a click outside closes it. Opened for a shown handout's picture
// (the reader's expand action) and for a book picture (the Book tab and the Journal).
//
//   platform::detach(showBookPictureViewer(this, container, block, campaignId, section.title()), "...", {});
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/state/state.h"
#include "vtt_protocol/handout_messages.h"
#include "vtt_protocol/table_show.h"

namespace app {

class BookBlock;
class BrindleIconButton;
class TablePicture;
class TablePictureController;

class HandoutPictureViewer final : public QWidget {
  Q_OBJECT

 public:
  // `container` must outlive the viewer.
  HandoutPictureViewer(platform::ProviderContainer& container, QString campaignId, protocol::OnTableDto picture,
                       QWidget* parent = nullptr);
  ~HandoutPictureViewer() override;

  const protocol::OnTableDto& record() const { return _record; }
  TablePicture* picture() const { return _picture; }
  TablePictureController& controller() const { return *_controller; }
  BrindleIconButton* closeButton() const { return _close; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  protocol::OnTableDto _record;
  std::unique_ptr<TablePictureController> _controller;
  TablePicture* _picture = nullptr;
  QWidget* _closePanel = nullptr;
  BrindleIconButton* _close = nullptr;
};

// Opens the viewer of `picture` over the window around `context`; completes when it has closed.
QCoro::Task<void> showPictureViewer(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                    protocol::OnTableDto picture);
// The viewer of a shown handout's picture, titled with its title or "Untitled handout"; without a picture
// it completes at once and opens nothing.
QCoro::Task<void> showHandoutPictureViewer(QWidget* context, platform::ProviderContainer& container,
                                           QString campaignId, protocol::ShownHandoutDto handout);
// The viewer of a book picture block, titled `bookPictureTitle(block, sectionTitle)`; a block without a
// picture completes at once and opens nothing.
QCoro::Task<void> showBookPictureViewer(QWidget* context, platform::ProviderContainer& container, BookBlock block,
                                        QString campaignId, QString sectionTitle);

}  // namespace app
