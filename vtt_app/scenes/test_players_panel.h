#pragma once
// The GM's "Test players" panel in the table's Scene tab: a 280-wide card with a row per test player (the
// name, "Play" and a remove button that asks first) and the button that adds one, at most 6. Adding and
// removing run guarded: a failure is a toast over the panel and the list stays as the service left it.
//
//   auto* panel = new TestPlayersPanel({.testPlayers = testPlayers, .onAdd = add, .onPlay = play,
//                                       .onRemove = remove, .describeError = wording});
//   panel->setTestPlayers(now);   // the members list changed
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "vtt_app/campaigns/membership.h"

namespace app {

class BrindleButton;

struct TestPlayersPanelOptions {
  std::vector<CampaignMember> testPlayers = {};
  std::function<QCoro::Task<>()> onAdd = nullptr;
  std::function<void(const CampaignMember&)> onPlay = nullptr;
  std::function<QCoro::Task<>(const CampaignMember&)> onRemove = nullptr;
  // How a failure reads in its toast; none: its own message.
  std::function<QString(const std::exception_ptr&)> describeError = nullptr;
};

class TestPlayersPanel final : public QWidget {
 public:
  static constexpr int panelWidth = 280;
  static constexpr int rowHeight = 36;
  static constexpr int maxTestPlayers = 6;

  explicit TestPlayersPanel(TestPlayersPanelOptions options, QWidget* parent = nullptr);
  ~TestPlayersPanel() override;

  // The rows follow the list; the add button follows its length.
  void setTestPlayers(std::vector<CampaignMember> testPlayers);
  const std::vector<CampaignMember>& testPlayers() const { return _options.testPlayers; }
  BrindleButton& addButton() const { return *_add; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildRows();
  QCoro::Task<> add();
  QCoro::Task<> remove(CampaignMember member);
  void toast(const std::exception_ptr& error);

  TestPlayersPanelOptions _options;
  QWidget* _rows = nullptr;
  BrindleButton* _add = nullptr;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace app
