#pragma once
// The rows of a box layout kept by key from one rebuild to the next. Each rebuild names every row in order
// with its key, the value it shows (compared with `==` against the one given last time for that key) and
// how to make it; a row whose value is the same keeps its widget (its focus, caret, open state and
// geometry), a changed one is made again in its place, and one no longer named is hidden and deleted once
// the event that led here is over (its own press may be what rebuilt the list). The layout is touched only
// when a row is made again or the keys change, so an unchanged list costs no layout pass.
//
//   KeyedRows rows(*column);
//   rows.begin();
//   for (const Attack& attack : attacks) rows.add(attack.key, attack, [&] { return attackRow(attack); });
//   rows.end();
#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <utility>
#include <vector>

class QBoxLayout;

namespace app {

// Whether two shown values, each held as a `T`, are the same (`==`): what keeps a row's widget.
template <class T>
bool sameShown(const std::any& a, const std::any& b) {
  const T* left = std::any_cast<T>(&a);
  const T* right = std::any_cast<T>(&b);
  return left && right && *left == *right;
}

class KeyedRows {
 public:
  // The rows stand in `column` from index `at` on; what stands before them is left alone.
  explicit KeyedRows(QBoxLayout& column, int at = 0);

  void begin();
  template <class T>
  void add(const QString& key, T shows, const std::function<QWidget*()>& make) {
    addErased(key, std::any(std::move(shows)), &sameShown<T>, make);
  }
  void end();

  // Drops every row, as when what they show has all gone.
  void clear();
  // The row with that key as of the last `end`, or null.
  QWidget* row(const QString& key) const;
  // How many rows the last rebuild made (not kept).
  int made() const { return _made; }

 private:
  struct Row {
    QString key;
    std::any shows;
    QPointer<QWidget> widget;
  };
  using Same = bool (*)(const std::any&, const std::any&);
  void addErased(const QString& key, std::any shows, Same same, const std::function<QWidget*()>& make);

  QBoxLayout& _column;
  int _at;
  std::vector<Row> _rows;
  std::vector<Row> _next;
  int _made = 0;
};

}  // namespace app
