#pragma once
// Everyone's "Journal" tab at the live table: what the players have been shown of the adventure. The
// revealed blocks under "Revealed", in runs headed by their chapter and section, and the shown handouts
// under "Handouts". A player's Journal reads only the players' revealed copies; the GM's takes the same
// selection from the GM's own book, with a hint that this is the players' view. What arrived while the tab
// was hidden carries a gold diamond through the next viewing; a chat card can bring one entry into view.
//
//   auto* journal = new JournalTab(container, {.campaignId = id, .gm = false, .revealed = revealed,
//                                              .controller = journalController, .shownHandouts = shown});
//
// The list keeps one view per entry id across rebuilds, so a new reveal makes one view.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/state/observable_value.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "table_state/revealed_book.h"
#include "table_state/shown_handouts.h"
#include "vtt_app/book/journal_controller.h"
#include "vtt_app/ui/brindle_press.h"

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace app {

class GuideNote;
class JournalColumn;

// The gold diamond of a new item: a 5 px square turned by 45°.
class NewDiamond final : public QWidget {
  Q_OBJECT

 public:
  explicit NewDiamond(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Opens a revealed picture full size under a title; completes when that view has closed.
using JournalPictureOpener = std::function<QCoro::Task<void>(const BookBlock& block, QString title)>;
// Opens the dialog of one shown handout.
using JournalHandoutOpener = std::function<void(QWidget* context, const protocol::ShownHandoutDto& handout)>;

// One revealed block as the players read it, with the diamond at its top right while new.
class JournalBlock final : public QWidget {
  Q_OBJECT

 public:
  JournalBlock(platform::ProviderContainer& container, QString campaignId, JournalEntry entry, bool isNew,
               JournalPictureOpener openPicture, QWidget* parent = nullptr);

  const JournalEntry& entry() const { return _entry; }
  NewDiamond* diamond() const { return _diamond; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  JournalEntry _entry;
  NewDiamond* _diamond = nullptr;
};

// One shown handout's row: the thumbnail when rows show them, the title on one line and the diamond while
// new; a press opens the handout.
class JournalHandout final : public BrindlePress {
  Q_OBJECT

 public:
  JournalHandout(platform::ProviderContainer& container, QString campaignId, protocol::ShownHandoutDto handout,
                 bool isNew, bool thumbnails, JournalHandoutOpener open, QWidget* parent = nullptr);

  QWidget* thumb() const { return _thumb; }
  NewDiamond* diamond() const { return _diamond; }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  QWidget* _thumb = nullptr;
  NewDiamond* _diamond = nullptr;
};

struct JournalListOptions {
  QString campaignId;
  bool gm = false;
  std::shared_ptr<JournalController> controller;
  JournalPictureOpener openPicture = {};
  JournalHandoutOpener openHandout = {};
};

// The scrolling column of entries and handouts.
class JournalList final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int scrollMs = 200;

  JournalList(platform::ProviderContainer& container, JournalListOptions options, QWidget* parent = nullptr);
  ~JournalList() override;

  void setInputs(std::vector<JournalEntry> entries, std::vector<protocol::ShownHandoutDto> handouts);

  bool empty() const { return _entries.empty() && _handouts.empty(); }
  // The view of an entry or handout id, null when it is not listed.
  QWidget* viewOf(const QString& id) const;
  // Views made by the last rebuild (not kept), and by every rebuild so far.
  int made() const;
  // The column the rows stand in (below the hint, the note and the empty line).
  JournalColumn& rows() const { return *_rows; }
  int madeInAll() const { return _madeInAll; }
  QScrollArea& scroll() const { return *_scroll; }

 private:
  void rebuild();
  void focusLater();
  void bringIntoView(QWidget& view);

  platform::ProviderContainer& _container;
  JournalListOptions _options;
  std::vector<JournalEntry> _entries;
  std::vector<protocol::ShownHandoutDto> _handouts;
  QScrollArea* _scroll = nullptr;
  QLabel* _hint = nullptr;
  QWidget* _noteBox = nullptr;
  QLabel* _empty = nullptr;
  JournalColumn* _rows = nullptr;
  QVariantAnimation* _scrolling = nullptr;
  bool _focusQueued = false;
  int _madeInAll = 0;
};

struct JournalTabOptions {
  QString campaignId;
  bool gm = false;
  std::shared_ptr<const platform::ObservableValue<table_state::RevealedBook>> revealed;
  std::shared_ptr<JournalController> controller;
  std::shared_ptr<const platform::ObservableValue<table_state::ShownHandouts>> shownHandouts;
  JournalPictureOpener openPicture = {};
  JournalHandoutOpener openHandout = {};
};

class JournalTab final : public QWidget {
  Q_OBJECT

 public:
  JournalTab(platform::ProviderContainer& container, JournalTabOptions options, QWidget* parent = nullptr);
  ~JournalTab() override;

  JournalList& list() const { return *_list; }

 private:
  void refresh();

  platform::ProviderContainer& _container;
  JournalTabOptions _options;
  JournalList* _list = nullptr;
  std::vector<platform::Subscription> _subscriptions;
};

}  // namespace app
