/*
 * Lays campaign cards out in equal columns and hands opens, actions and arrow-key moves to
 * callbacks. The order of _cards drives everything: a card's index gives its row and column, the
 * grid's height and the target of an arrow key. The column count depends on the window's width as
 * well as the grid's, so a resize of either lays the cards out again. A key press only reports the
 * new selection; the Tab stop moves once the owner answers with setSelectedId.
 */
#include "vtt_app/hall/campaign_grid.h"

#include <QKeyEvent>
#include <algorithm>

#include "vtt_app/hall/campaign_card.h"

namespace app {

CampaignGrid::CampaignGrid(HallServices services, QWidget* parent) : QWidget(parent), _services(std::move(services)) {
  setFocusPolicy(Qt::NoFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Plain index arithmetic, so Right on a row's last card goes on to the next row's first. With 3
// columns, Down from 1 gives 4 and Up gives -2, which keyPressEvent rejects.
std::optional<int> CampaignGrid::arrowTarget(int index, int key, int columns) {
  switch (key) {
    case Qt::Key_Left:
      return index - 1;
    case Qt::Key_Right:
      return index + 1;
    case Qt::Key_Up:
      return index - columns;
    case Qt::Key_Down:
      return index + columns;
    default:
      return std::nullopt;
  }
}

void CampaignGrid::setCampaigns(const std::vector<Campaign>& campaigns) {
  std::vector<CampaignCard*> kept;
  kept.reserve(campaigns.size());
  for (const Campaign& campaign : campaigns) {
    CampaignCard* card = cardFor(campaign.id());
    if (card && std::find(kept.begin(), kept.end(), card) != kept.end()) continue;  // a repeated id: the first
    if (card) {
      card->setCampaign(campaign);
    } else {
      card = new CampaignCard(_services, campaign, this);
      // The callbacks read card->campaign() when they run, so they pass on the data of the latest
      // setCampaign.
      card->setOnOpen([this, card] {
        if (_onOpen) _onOpen(card->campaign());
      });
      card->setOnAction([this, card](CampaignAction action) {
        if (_onAction) _onAction(card->campaign(), action);
      });
      // Qt leaves a child hidden when it is added to a parent already on screen.
      card->show();
    }
    kept.push_back(card);
  }
  for (CampaignCard* card : _cards) {
    if (std::find(kept.begin(), kept.end(), card) != kept.end()) continue;
    // Deletion waits for the event loop, so a card whose own callback led here can finish; hiding
    // takes it off the screen at once.
    card->hide();
    card->deleteLater();
  }
  _cards = std::move(kept);
  keepTabStop();
  layoutCards();
  updateGeometry();
}

void CampaignGrid::setSelectedId(std::optional<QString> id) {
  _selected = std::move(id);
  keepTabStop();
}

CampaignCard* CampaignGrid::cardFor(const QString& id) const {
  const auto found =
      std::find_if(_cards.begin(), _cards.end(), [&id](CampaignCard* card) { return card->campaign().id() == id; });
  return found == _cards.end() ? nullptr : *found;
}

void CampaignGrid::keepTabStop() {
  // Only the selected card is reached with Tab; the others by the arrow keys.
  for (CampaignCard* card : _cards) {
    // With no selection the comparison is false for every card, and Tab reaches none of them.
    card->setFocusPolicy(card->campaign().id() == _selected ? Qt::TabFocus : Qt::NoFocus);
  }
}

int CampaignGrid::columns() const { return columnsFor(window()->width(), width()); }

int CampaignGrid::heightForWidth(int width) const {
  const int count = static_cast<int>(_cards.size());
  // Without this, zero rows would give a height of minus one gap.
  if (count == 0) return 0;
  const int columns = columnsFor(window()->width(), width);
  // Rounds up: 7 cards in 3 columns take (7 + 2) / 3 = 3 rows, with two gaps between them.
  const int rows = (count + columns - 1) / columns;
  return rows * CampaignCard::cardHeight + (rows - 1) * gap;
}

QSize CampaignGrid::sizeHint() const { return {3 * 300 + 2 * gap, heightForWidth(width())}; }

void CampaignGrid::layoutCards() {
  const int count = columns();
  // At 1000 wide with 3 columns a card gets (1000 - 32) / 3 = 322, and the 2 px left over stay
  // empty at the right.
  const int cardWidth = std::max(0, (width() - gap * (count - 1)) / count);
  for (std::size_t i = 0; i < _cards.size(); ++i) {
    const int row = static_cast<int>(i) / count;
    const int column = static_cast<int>(i) % count;
    _cards[i]->setGeometry(column * (cardWidth + gap), row * (CampaignCard::cardHeight + gap), cardWidth,
                           CampaignCard::cardHeight);
  }
}

void CampaignGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (window() != _watchedWindow) {
    // The column count follows the window, which may change width while the grid keeps its own.
    if (_watchedWindow) _watchedWindow->removeEventFilter(this);
    _watchedWindow = window();
    if (_watchedWindow != this) _watchedWindow->installEventFilter(this);
  }
  layoutCards();
}

bool CampaignGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _watchedWindow && event->type() == QEvent::Resize) {
    layoutCards();
    // A new column count changes heightForWidth even at the same grid width, so the parent layout
    // has to ask again.
    updateGeometry();
  }
  return QWidget::eventFilter(watched, event);
}

void CampaignGrid::keyPressEvent(QKeyEvent* event) {
  const auto focused =
      std::find_if(_cards.begin(), _cards.end(), [](CampaignCard* card) { return card->hasFocus(); });
  const std::optional<int> target =
      focused == _cards.end() ? std::nullopt
                              : arrowTarget(static_cast<int>(focused - _cards.begin()), event->key(), columns());
  if (!target) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();  // taken even when nothing lies that way
  if (*target < 0 || *target >= static_cast<int>(_cards.size())) return;
  CampaignCard* next = _cards[static_cast<std::size_t>(*target)];
  // Reported before the focus moves, so an owner that calls setSelectedId here has made the card
  // the Tab stop by the time it gets the focus.
  if (_onSelect) _onSelect(next->campaign().id());
  next->setFocus(Qt::OtherFocusReason);
}

}  // namespace app
