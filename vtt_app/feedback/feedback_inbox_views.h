#pragma once
// The views of the feedback inbox: its two filter selects, the centred messages of its detail pane, the
// report list (which hands its keys to the page) and the open report.
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/feedback/feedback_records.h"

namespace app {

// The kind select ("inbox.filter.kind": -1 for every kind, else the kind), a short divider, the status select
// ("inbox.filter.status").
std::vector<QWidget*> feedbackInboxFilters();

// A column of an optional main line, an optional muted line and an optional outlined button, centred.
QWidget* feedbackInboxCentred(const QString& main, const QString& muted = {}, const QString& button = {},
                              const QString& buttonKey = {}, std::function<void()> onPressed = {});

// The list pane: the focus of the page ("Reports"), its rows and the count line. Rows never take the focus.
class FeedbackInboxList : public QScrollArea {
  Q_OBJECT

 public:
  using KeyHandler = std::function<bool(QKeyEvent*)>;
  explicit FeedbackInboxList(KeyHandler onKey, QWidget* parent = nullptr);

  QWidget* rows() const { return _rows; }
  // Rows are kept while the ids stay the same, so a row's own press never deletes it.
  void showItems(const std::vector<FeedbackItem>& items, const std::optional<QString>& selected,
                 const QString& countLine, std::function<void(const QString&)> onTap);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  KeyHandler _onKey;
  QWidget* _rows;
  std::vector<QString> _ids;
};

// The spoken label of a row: "New Bug from Pat, 5m: It crashed".
QString feedbackRowLabel(const FeedbackItem& item, const QDateTime& now = QDateTime::currentDateTime());

struct FeedbackReportActions {
  std::function<void(FeedbackStatus)> setStatus;
  std::function<void(const QString& text, const QString& toast)> copy;
};

// One report: its header with the status control, who sent it and when, the message and the details.
class FeedbackReportView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int maxWidth = 720;

  FeedbackReportView(const FeedbackReport& report, FeedbackReportActions actions, QWidget* parent = nullptr);
};

}  // namespace app
