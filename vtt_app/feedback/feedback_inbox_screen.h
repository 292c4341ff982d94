#pragma once
// The administrators' feedback inbox: a filterable, paged list of reports on the left and the open report
// on the right, where an administrator reads a report with its details, copies the reporter's Discord
// name or the details, and moves it between New, Seen and Done by mouse or keyboard (Up/K, Down/J, Home,
// End; N and D mark the open report). Status changes show at once and go to the service one after another;
// a failed one puts back the old status unless a later change of that report was made. A 403 from any call
// means the rights are gone: the page then says so and offers the way back.
//
//   FeedbackInboxScreen::open(this, container);   // route "feedbackInbox"
#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/feedback/feedback_records.h"
#include "vtt_app/ui/brindle_screen.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class BrindleSelect;
class FeedbackApi;
class FeedbackInboxList;
class Route;

// The age of a report in a list row: "now", "5m", "3h", "6d", or its day and month ("12 Mar") from a week.
QString feedbackRelativeTime(const QDateTime& time, const QDateTime& now = QDateTime::currentDateTime());
// "7 Mar 2025, 09:05", in the time's own (local) zone.
QString feedbackLongTime(const QDateTime& time);
// The system a report was sent from: the first word of its details' third line when they begin with "App".
std::optional<QString> feedbackReportSystem(const std::optional<QString>& details);
// "1 report", "50+ reports", "3 open", "20+ new".
QString feedbackCountLine(int count, bool more, InboxStatusFilter filter);

class FeedbackInboxScreen : public BrindleScreen {
  Q_OBJECT

 public:
  static constexpr int listWidth = 360;
  static constexpr int rowHeight = 56;
  static constexpr int listPadding = 8;
  static inline const QString routeName = QStringLiteral("feedbackInbox");

  explicit FeedbackInboxScreen(platform::ProviderContainer& container, QWidget* parent = nullptr);
  ~FeedbackInboxScreen() override;

  static Route* open(QWidget* context, platform::ProviderContainer& container);

  const std::vector<FeedbackItem>& items() const { return _items; }
  const std::optional<QString>& selectedId() const { return _selectedId; }
  const std::optional<FeedbackReport>& shownReport() const { return _report; }
  bool isLoading() const { return _loading; }
  bool isForbidden() const { return _forbidden; }
  bool hasMore() const { return _cursor.has_value(); }
  QWidget* list() const;

  // The page's keys; true when taken.
  bool onKey(QKeyEvent* event);
  void setKindFilter(std::optional<FeedbackKind> kind);
  void setStatusFilter(InboxStatusFilter filter);
  void openReport(const QString& id);
  void setReportStatus(FeedbackStatus status);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct StatusQueue;

  void load();
  void loadMore();
  void maybeLoadMore();
  void step(int delta);
  void jump(bool last);
  void reveal(const QString& id);
  bool forbidden(const std::exception_ptr& error);
  void replaceItem(const QString& id, FeedbackStatus status);
  void copy(const QString& text, const QString& toast);
  QCoro::Task<> loadTask(std::uint64_t generation);
  QCoro::Task<> loadMoreTask(std::uint64_t generation, QString cursor);
  QCoro::Task<> openTask(QString id);

  void render();
  void renderList();
  void renderDetail();
  QWidget* reportView(const FeedbackReport& report);

  platform::ProviderContainer& _container;
  std::shared_ptr<FeedbackApi> _api;
  std::optional<FeedbackKind> _kindFilter;
  InboxStatusFilter _statusFilter = InboxStatusFilter::open;
  std::vector<FeedbackItem> _items;
  std::optional<QString> _cursor;
  bool _loading = true;
  bool _loadingMore = false;
  std::exception_ptr _loadError;
  std::uint64_t _generation = 0;
  std::optional<QString> _selectedId;
  std::optional<FeedbackReport> _report;
  std::exception_ptr _reportError;
  bool _forbidden = false;
  std::optional<QString> _failedCursor;
  std::shared_ptr<StatusQueue> _queue;
  std::map<QString, std::uint64_t> _tickets;
  std::uint64_t _statusCounter = 0;

  BrindleSelect* _kindSelect = nullptr;
  BrindleSelect* _statusSelect = nullptr;
  QWidget* _forbiddenView = nullptr;
  QWidget* _panes = nullptr;
  QWidget* _progress = nullptr;
  FeedbackInboxList* _list = nullptr;
  QWidget* _rows = nullptr;
  QScrollArea* _detail = nullptr;
};

}  // namespace app
