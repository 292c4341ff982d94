/*
 * Shows one picture in a dialog above the current page. A handout or a book block is first turned
 * into the same on-table record, so both go through one function that pushes the route and waits
 * until it ends. Inside the viewer a controller shared with the picture gets the first chance at a
 * key press, and what it declines travels on to the route. The controller has to outlive the
 * picture, which decides the order of destruction.
 */
#include "vtt_app/book/handout_picture_viewer.h"

#include <QKeyEvent>
#include <QPainter>

#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book/table_picture.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int handoutViewerInset = 16;

}  // namespace

HandoutPictureViewer::HandoutPictureViewer(platform::ProviderContainer& container, QString campaignId,
                                           protocol::OnTableDto picture, QWidget* parent)
    : QWidget(parent), _record(std::move(picture)), _controller(std::make_unique<TablePictureController>()) {
  setObjectName(QStringLiteral("handout-viewer"));
  // Qt will not clear the background, so paintEvent has to fill the whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  const QString title = QString::fromStdString(_record.title());
  setAccessibleName(title);
  setWindowTitle(title);
  // The picture gets a reference to the controller, not ownership. It is created before the close
  // panel, so the panel starts out on top.
  _picture = new TablePicture(&container, std::move(campaignId), _record, *_controller, title, this);
  _closePanel = new TablePicturePanel(QStringLiteral("handout-viewer-close-panel"), this);
  _close = new BrindleIconButton(icons::close, _closePanel);
  _close->setObjectName(QStringLiteral("handout-viewer-close"));
  _close->setTooltip(QStringLiteral("Close \u00B7 Esc"));
  _close->setIconSize(20);
  _close->setBoxSize(36);
  // 36 pixels with 2 on either side fill the panel's fixed 40.
  _close->setGeometry(2, 2, 36, 36);
  _close->setOnPressed([this] { closeBrindleDialog(this); });
  // After the callback, which makes a press focusable: the keys stay with the picture.
  _close->setFocusPolicy(Qt::NoFocus);
  _closePanel->setFixedSize(40, 40);
}

// Left to QWidget's destructor, the picture would be deleted as a child after the members, and so
// after the controller, were gone.
HandoutPictureViewer::~HandoutPictureViewer() {
  // The picture detaches from the controller as it goes, so it goes first.
  delete _picture;
  _picture = nullptr;
}

void HandoutPictureViewer::keyPressEvent(QKeyEvent* event) {
  if (_controller->handleKey(*event)) {
    event->accept();
    return;
  }
  // Esc and every other key go on to the dialog's route.
  event->ignore();
}

// Releases are not offered to the controller. Ignoring them passes them to the parent.
void HandoutPictureViewer::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

void HandoutPictureViewer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TablePictureStyle::standard().surface);
}

void HandoutPictureViewer::resizeEvent(QResizeEvent*) {
  _picture->setGeometry(rect());
  // Keeps the panel 16 pixels from the right and top edges: at a width of 800 its left edge is 800
  // - 16 - 40 = 744.
  _closePanel->move(width() - handoutViewerInset - _closePanel->width(), handoutViewerInset);
  _closePanel->raise();
}

// Key presses reach the controller through this widget, so it takes the focus once shown.
void HandoutPictureViewer::showEvent(QShowEvent*) { setFocus(Qt::OtherFocusReason); }

// The context pointer is used only before the wait, so that widget may go while the picture is
// open. The container is held by reference and must last as long as the viewer.
QCoro::Task<void> showPictureViewer(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                    protocol::OnTableDto picture) {
  PageStack* stack = PageStack::of(context);
  // Without a page stack the task just finishes, which a caller cannot tell from a closed viewer.
  if (!stack) co_return;
  auto viewer = std::make_unique<HandoutPictureViewer>(container, std::move(campaignId), std::move(picture));
  // Taken before the viewer is moved into the route, which still needs it for the autofocus below.
  QWidget* focus = viewer.get();
  DialogRouteOptions options;
  options.barrierDismissible = true;
  options.barrierColor = palette::scrim;
  options.duration = BrindleMotion::reduced(context) ? 120 : 180;
  auto route = std::make_unique<DialogRoute>(std::move(viewer), std::move(options),
                                             RouteSettings{.name = QStringLiteral("handout-viewer"), .arguments = {}});
  route->setAutofocus(focus);
  QPointer<Route> pushed = stack->push(std::move(route));
  if (!pushed) co_return;
  // Finishes when the route delivers its result, whose value is dropped.
  co_await pushed->result();
}

QCoro::Task<void> showHandoutPictureViewer(QWidget* context, platform::ProviderContainer& container,
                                           QString campaignId, protocol::ShownHandoutDto handout) {
  // Also guards the dereference of the optional below.
  if (!handout.imageAssetId()) co_return;
  const std::string title = handout.title().empty() ? std::string(untitledHandout) : handout.title();
  co_await showPictureViewer(
      context, container, std::move(campaignId),
      protocol::OnTableDto(protocol::TableSourceDto(protocol::TableSourceKind::handout, handout.id()),
                           *handout.imageAssetId(), title));
}

QCoro::Task<void> showBookPictureViewer(QWidget* context, platform::ProviderContainer& container, BookBlock block,
                                        QString campaignId, QString sectionTitle) {
  const std::optional<QString> assetId = block.assetId();
  // A block with no picture chosen opens nothing, and the task ends at once.
  if (!assetId) co_return;
  co_await showPictureViewer(
      context, container, std::move(campaignId),
      protocol::OnTableDto(protocol::TableSourceDto(protocol::TableSourceKind::block, block.id().toStdString()),
                           assetId->toStdString(), bookPictureTitle(block, sectionTitle).toStdString()));
}

}  // namespace app
