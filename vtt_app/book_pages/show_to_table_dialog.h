#pragma once
// The GM's chooser of what to put on every player's table: three tabs of picture tiles (the campaign's
// handouts, the book's pictures and the pictures uploaded before, "Shown images"), each tile saying whether
// it is on the table now and what the players have seen; a click shows it through the table shower and
// closes the dialog. "From file…" uploads a picture as a new table picture and shows it at once; a table
// picture's menu renames or deletes it. The tiles follow the table while the dialog is open.
//
//   co_await showShowToTableDialog(this, container, campaignId, revealed, tableShower, shownHandouts);
//
// The revealed book and the shown handouts are taken as they are at opening. The tab last chosen is kept
// for the run (`showToTableTabProvider`). Keys: "show-to-table-dialog", the tabs "show-to-table-tab-handouts",
// "-book" and "-images", tiles "show-to-table-tile-<id>", the menus "table-image-menu-<id>",
// "show-to-table-empty", "show-to-table-problem", "show-to-table-from-file", "show-to-table-upload".
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "table_state/revealed_book.h"
#include "table_state/shown_handouts.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_protocol/table_show.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace app {

class Book;
class BrindleButton;
class BrindleMenuButton;
class BrindleSegmented;
class ExtraPageProblem;
class Handout;
struct TableImage;
class WrapLayout;

// What one tile shows; a tile repaints only when these change.
struct ShowToTableTileFacts {
  QString key;
  std::optional<QString> assetId;
  QString title;
  QString subtitle;
  bool selected = false;
  char32_t icon = 0;
  std::optional<protocol::TableSourceDto> source = std::nullopt;  // none: no action
  QString tooltip = {};
  bool menu = false;  // a table picture's rename and delete
  friend bool operator==(const ShowToTableTileFacts& a, const ShowToTableTileFacts& b) {
    const bool sources = a.source.has_value() == b.source.has_value() && (!a.source || a.source->same(*b.source));
    return sources && a.key == b.key && a.assetId == b.assetId && a.title == b.title && a.subtitle == b.subtitle &&
           a.selected == b.selected && a.icon == b.icon && a.tooltip == b.tooltip && a.menu == b.menu;
  }
};

// The subtitles, for the tiles and their tests.
QString handoutTileSubtitle(const Handout& handout, bool onTable, bool shown);
QString blockTileSubtitle(const QString& heading, bool onTable, bool revealed);
// `days` whole calendar days since it was last shown; none: never.
QString imageTileSubtitle(bool onTable, std::optional<int> days);

class ShowToTableTile final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int tileWidth = 144;
  static constexpr int pictureHeight = 108;

  ShowToTableTile(platform::ProviderContainer& container, QString campaignId, ShowToTableTileFacts facts,
                  std::function<void(const ShowToTableTileFacts&)> onPress,
                  std::function<void(const ShowToTableTileFacts&, const QString&)> onMenu, QWidget* parent = nullptr);

  const ShowToTableTileFacts& facts() const { return _facts; }
  void setFacts(ShowToTableTileFacts facts);
  // How many times facts were set that changed what the tile shows.
  int updates() const { return _updates; }
  // The table picture's menu button; null for other tiles.
  BrindleMenuButton* menuButton() const { return _menu; }
  bool pictureLoaded() const { return !_picture.isNull(); }
  void press();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchPicture();
  void refreshMenu();
  void makeMenu();

  platform::ProviderContainer& _container;
  QString _campaignId;
  ShowToTableTileFacts _facts;
  std::function<void(const ShowToTableTileFacts&)> _onPress;
  std::function<void(const ShowToTableTileFacts&, const QString&)> _onMenu;
  class BrindlePress* _press = nullptr;
  BrindleMenuButton* _menu = nullptr;
  QImage _picture;
  std::optional<QString> _watched;
  platform::Subscription _pictureWatch;
  int _updates = 0;
  bool _factsSet = false;
  // Pictures are fetched from a tile's first paint on: a long grid fetches only what is scrolled to.
  bool _painted = false;
  bool _painting = false;
};

class ShowToTableView final : public QWidget {
  Q_OBJECT

 public:
  ShowToTableView(QWidget* opener, platform::ProviderContainer& container, QString campaignId,
                    table_state::RevealedBook revealed, TableShower shower, table_state::ShownHandouts shown,
                    QWidget* parent = nullptr);
  ~ShowToTableView() override;

  int tab() const;
  void chooseTab(int tab);
  ShowToTableTile* tile(const QString& id) const;
  std::vector<ShowToTableTile*> tiles() const;
  BrindleSegmented* tabs() const { return _tabs; }
  QLabel* emptyText() const { return _empty; }
  QLabel* failedText() const { return _failed; }
  QProgressBar* loadingBar() const { return _loading; }
  ExtraPageProblem* problem() const { return _problem; }
  BrindleButton* fromFileButton() const { return _fromFile; }
  QLabel* uploadLine() const { return _uploadLine; }
  bool busy() const { return _busy; }
  std::optional<double> uploadProgress() const { return _progress; }
  // How many tiles were made since the dialog opened.
  int tilesMade() const { return _tilesMade; }

  // What the table shows now, as the session's state tells it: only a change rebuilds the tiles.
  void tableChanged(const std::optional<protocol::OnTableDto>& now);
  // The tile's click: shows it, unless a show is pending.
  QCoro::Task<> show(protocol::TableSourceDto source, QString title);
  QCoro::Task<> fromFile();

 private:
  void refresh();
  void refreshTiles(const std::vector<ShowToTableTileFacts>& facts);
  void refreshBottom();
  void watchTab();
  std::vector<ShowToTableTileFacts> handoutFacts(const std::vector<Handout>& handouts) const;
  std::vector<ShowToTableTileFacts> bookFacts(const Book& book) const;
  std::vector<ShowToTableTileFacts> imageFacts(const std::vector<TableImage>& images) const;
  bool onTable(protocol::TableSourceKind kind, const QString& id) const;
  void pressed(const ShowToTableTileFacts& facts);
  QCoro::Task<> menuChosen(ShowToTableTileFacts facts, QString choice);
  void setProblem(std::optional<QString> problem);

  QPointer<QWidget> _opener;
  platform::ProviderContainer& _container;
  QString _campaignId;
  table_state::RevealedBook _revealed;
  TableShower _shower;
  table_state::ShownHandouts _shown;
  std::optional<protocol::OnTableDto> _onTable;
  std::optional<double> _progress;
  QString _uploadName;
  std::optional<QString> _problemText;
  bool _busy = false;
  int _tilesMade = 0;

  BrindleSegmented* _tabs = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _grid = nullptr;
  WrapLayout* _gridLayout = nullptr;
  std::vector<ShowToTableTile*> _tiles;
  QProgressBar* _loading = nullptr;
  QLabel* _failed = nullptr;
  QLabel* _empty = nullptr;
  BrindleButton* _emptyFromFile = nullptr;
  ExtraPageProblem* _problem = nullptr;
  BrindleButton* _fromFile = nullptr;
  QWidget* _uploadBlock = nullptr;
  QLabel* _uploadLine = nullptr;
  QProgressBar* _uploadBar = nullptr;
  platform::Subscription _tabWatch;
  platform::Subscription _listWatch;
  platform::Subscription _stateWatch;
  platform::Subscription _uploadHeld;
};

// Pushes the dialog over `context`'s page; completes when it closes.
QCoro::Task<> showShowToTableDialog(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                    table_state::RevealedBook revealed, TableShower shower,
                                    table_state::ShownHandouts shown);

}  // namespace app
