#pragma once
// The Journal's column of rows, placed by the column itself rather than by a box layout. Each row's height
// is kept with the width it was measured at, so a rebuild measures only the rows it made and the rows that
// asked for a new size; the rows below them only move. A box layout would ask every row again after one
// insert, and a scroll area asks its widget's height at a dozen widths while it decides on its bar.
//
// Rows are kept by key from one rebuild to the next: a row whose shown value is the same (`==`) keeps its
// widget, a changed one is made again in its place, one no longer named is hidden and deleted once the event
// that led here is over. The rows stay in the column's child order and the focus chain in the order shown,
// so assistive technologies and the Tab key read them top to bottom.
//
//   column->begin();
//   for (const Entry& entry : entries) column->add(entry.key, entry, [&] { return entryRow(entry); });
//   column->end();
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <utility>
#include <vector>

#include "vtt_app/ui/keyed_rows.h"

namespace app {

class JournalColumn final : public QWidget {
  Q_OBJECT

 public:
  explicit JournalColumn(QWidget* parent = nullptr);
  ~JournalColumn() override;

  void begin();
  template <class T>
  void add(const QString& key, T shows, const std::function<QWidget*()>& make) {
    addErased(key, std::any(std::move(shows)), &sameShown<T>, make);
  }
  void end();

  // The row with that key as of the last `end`, or null.
  QWidget* row(const QString& key) const;
  // Rows made by the last rebuild (not kept), and rows measured since the column was made.
  int made() const { return _made; }
  int measuredInAll() const { return _measuredInAll; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Row {
    QString key;
    std::any shows;
    QPointer<QWidget> widget;
    bool fresh = false;
    int width = -1;  // the width `height` was measured at; -1 while unmeasured
    int height = 0;
  };
  using Same = bool (*)(const std::any&, const std::any&);
  void addErased(const QString& key, std::any shows, Same same, const std::function<QWidget*()>& make);
  void keepOrder(bool reordered);
  void keepFocusOrder(std::size_t index);
  void place();

  std::vector<Row> _rows;
  std::vector<Row> _next;
  QHash<QString, std::size_t> _index;  // key → place in `_rows`
  int _made = 0;
  std::size_t _keptFrom = 0;  // while adding: the place in `_rows` after the last row kept
  bool _reordered = false;
  int _measuredInAll = 0;
  int _total = 0;
};

}  // namespace app
