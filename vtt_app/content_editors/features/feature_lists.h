#pragma once
// Features listed beside the editor of the selected one. `FeaturesPanes` puts a class's or subclass's
// features on a timeline of levels 1 to 20 with the class table's counters under it, and opens the selected
// feature in a `FeaturePane`, the selected counter in a `CounterEditor`; `FeatureListPanes` lists a species'
// traits or a feat's benefits without a timeline. Both edit the host's data in place and call `onChanged`
// after every change. The selection is held by mark: when its map leaves the data (removed, or the data
// replaced as a whole), the editor side shows the explainer again; a new selection gets a fresh editor.
//
// Below 760 wide the list and the editor stand in one scrolling column, else the list is 300 wide beside
// the editor.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_rules/feature_keys.h"
#include "vtt_rules/json_mark.h"

class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace app {
class BrindleButton;
}

namespace app::content_editors {

class FeaturePane;
class LevelStrip;
class SpellField;

// A row to select: its name, then a small muted note; the selected one is semi-bold on a highlight that
// fades in over 200 ms (at once under reduced motion).
class PickRow : public BrindlePress {
  Q_OBJECT

 public:
  PickRow(QString name, QString note, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

  const QString& name() const { return _name; }
  const QString& note() const { return _note; }
  // A new name in place, as a rename while the feature is typed in.
  void setName(QString name);
  // A new note in place, as a counter's range while its values are typed in.
  void setNote(QString note);
  bool isSelected() const { return _selected; }
  void setSelected(bool selected);
  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void announce();

  QString _name, _note;
  bool _selected;
  double _highlight;
  QVariantAnimation* _fade;
};

// The small gold diamond of a level where subclasses gain features.
class SubclassMark : public QWidget {
  Q_OBJECT

 public:
  explicit SubclassMark(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {10, 10}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The rows a list made for its features, by mark: a feature on several levels has a row at each.
using PickRows = std::vector<std::pair<rules::JsonIdentity, QPointer<PickRow>>>;

struct FeatureTimelineOptions {
  base::Json* features = nullptr;  // the feature list, its maps marked
  rules::JsonIdentity selected = 0;
  std::function<void(rules::JsonIdentity)> onSelect = nullptr;
  std::function<void(int)> onAdd = nullptr;  // a feature at this level
  int firstLevel = 1;
  QString foldedText = {};
  std::set<int> marked = {};
  QString markNote = {};
  std::map<int, QString> levelLabels = {};
  std::map<int, QStringList> inherited = {};
};

// Levels 1 to 20, each with its proficiency bonus, the features that come at it and a button to add one;
// the levels below `firstLevel` folded into one block above them.
class FeatureTimeline : public QWidget {
  Q_OBJECT

 public:
  explicit FeatureTimeline(FeatureTimelineOptions options, QWidget* parent = nullptr);

  const PickRows& rows() const { return _rows; }

 private:
  PickRow* row(const base::Json& feature, const QString& note, QWidget* parent);

  FeatureTimelineOptions _options;
  PickRows _rows;
};

// Adds a counter column named "Counter", else "Counter <n>" from 2, free of the table's names and
// `reserved`, with "1" at every level; returns the name.
std::string addCounter(base::Json& data, const std::set<std::string>& reserved);

struct CounterEditorOptions {
  base::Json* data = nullptr;
  // The column's mark in the data's table.
  rules::JsonIdentity column = 0;
  std::function<void()> onChanged = nullptr;
  std::function<void()> onRemove = nullptr;
  // Names the counter may not take: the parent class's counters.
  std::set<std::string> reserved = {};
  QString noun = QStringLiteral("class");
};

class CounterEditor : public QWidget {
  Q_OBJECT

 public:
  explicit CounterEditor(CounterEditorOptions options, QWidget* parent = nullptr);

  SpellField* nameField() const { return _name; }
  QLabel* error() const { return _error; }
  LevelStrip* strip() const { return _strip; }
  BrindleButton* removeButton() const { return _remove; }

 private:
  base::Json* column() const;
  void rename(const QString& typed);
  void refreshRemove();

  CounterEditorOptions _options;
  SpellField* _name;
  QLabel* _error;
  LevelStrip* _strip;
  BrindleButton* _remove;
};

struct CounterListOptions {
  base::Json* data = nullptr;  // the class or subclass data, whose table holds the counters
  rules::JsonIdentity selected = 0;
  std::function<void(rules::JsonIdentity)> onSelect = nullptr;
  std::function<void()> onAdd = nullptr;
  // The parent class's counters: (name, range).
  std::vector<std::pair<QString, QString>> inheritedCounters = {};
  QString parentName = {};
};

// The "Counters" heading with its add button, the parent's counters muted, then a row per own counter.
class CounterList : public QWidget {
  Q_OBJECT

 public:
  explicit CounterList(CounterListOptions options, QWidget* parent = nullptr);

  // The rows' names and ranges from the data in place, while the data has the same counters in the same
  // order (each keystroke in a counter's name or values); false, changing nothing, when the list must be
  // made afresh.
  bool refresh();

 private:
  base::Json* _data;
  std::vector<std::pair<rules::JsonIdentity, PickRow*>> _rows;
};

// The list on one side and the editor on the other, or both in one column when narrow.
class ListEditorPanes : public QWidget {
  Q_OBJECT

 public:
  static constexpr int narrowBelow = 760;
  static constexpr int listWidth = 300;

  explicit ListEditorPanes(QWidget* parent = nullptr);

  // The editor of the selection, or null while the explainer shows.
  QWidget* editor() const { return _editor; }
  bool isNarrow() const { return _narrow; }
  // After the host changed the data itself: the list afresh, and the editor when its map changed.
  void refresh();
  void select(rules::JsonIdentity mark);
  rules::JsonIdentity selected() const { return _selected; }

 protected:
  virtual void buildList() = 0;
  virtual void showEditor() = 0;

  // Stays above every list part; the view takes it.
  void setListHeader(QWidget* header);
  // Replaces the list part; the old one goes once its events are done.
  void setListPart(QWidget* list);
  void setEditorPart(QWidget* editor, bool isEditor);
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();

  QWidget* _listHolder;
  QWidget* _editorHolder;
  QWidget* _list = nullptr;
  QWidget* _editor = nullptr;
  QWidget* _editorPart = nullptr;
  QScrollArea* _wide = nullptr;
  QScrollArea* _wideEditor = nullptr;
  QScrollArea* _column = nullptr;
  QWidget* _columnDivider = nullptr;
  QWidget* _wideDivider = nullptr;
  bool _narrow = false;
  bool _arranged = false;

 protected:
  rules::JsonIdentity _selected = 0;
  // The mark the editor side was made for; -1 before the first.
  rules::JsonIdentity _shown = -1;
};

struct FeaturesPanesAction {
  QString key;
  QString label;
  std::function<base::Json()> make;
};

struct FeaturesPanesOptions {
  // The class or subclass data; outlives the view.
  base::Json* data = nullptr;
  rules::JsonIdentitySet* added = nullptr;
  ModifierContext context = {};
  std::function<void()> onChanged = nullptr;
  // Shown above the timeline; the view takes it.
  QWidget* header = nullptr;
  int firstLevel = 1;
  QString foldedText = {};
  std::set<int> marked = {};
  QString markNote = {};
  std::map<int, QString> levelLabels = {};
  std::map<int, QStringList> inherited = {};
  // The parent class's counters: (name, range).
  std::vector<std::pair<QString, QString>> inheritedCounters = {};
  QString parentName = {};
  QString noun = QStringLiteral("class");
  QString explainer = {};
  std::optional<FeaturesPanesAction> action = std::nullopt;
};

class FeaturesPanes : public ListEditorPanes {
  Q_OBJECT

 public:
  explicit FeaturesPanes(FeaturesPanesOptions options, QWidget* parent = nullptr);

  // Adds a new feature at `level`, selected.
  void addFeature(int level);
  void addCounterColumn();
  // Moves the level marks and labels (a class's subclass level) and lays the timeline out again.
  void setLevelMarks(std::set<int> marked, std::map<int, QString> levelLabels);
  // What the modifiers may refer to now (a library with a new spell): the editor is made afresh with it.
  void setContext(ModifierContext context);
  FeaturePane* featurePane() const;
  CounterEditor* counterEditor() const;

 private:
  base::Json& features();
  void insert(base::Json feature);
  void buildList() override;
  // After the selected feature changed: only its rows' names when nothing else of the list changed (each
  // keystroke of a name), else the list afresh.
  void renameOrBuild();
  // What the list shows but the names: each feature's mark and levels, and the selection.
  std::string listShape();
  // After the open counter changed: only the counter rows when the counters stay the same ones, else the
  // list afresh. Nothing of the timeline shows a counter.
  void refreshCounters();
  void showEditor() override;
  void changed();
  std::set<std::string> reserved() const;

  FeaturesPanesOptions _options;
  std::string _shape;
  PickRows _rows;
  QPointer<CounterList> _counters;
};

struct FeatureListPanesOptions {
  base::Json* data = nullptr;
  // "traits" or "benefits".
  std::string property = "traits";
  rules::FeatureKind kind = rules::FeatureKind::trait;
  rules::JsonIdentitySet* added = nullptr;
  ModifierContext context = {};
  std::function<void()> onChanged = nullptr;
  QString emptyText = {};
  // Shown at the top of the list; the view takes it.
  QWidget* leading = nullptr;
};

class FeatureListPanes : public ListEditorPanes {
  Q_OBJECT

 public:
  explicit FeatureListPanes(FeatureListPanesOptions options, QWidget* parent = nullptr);

  void addFeature();
  FeaturePane* featurePane() const;

 private:
  base::Json& features();
  void buildList() override;
  void showEditor() override;

  FeatureListPanesOptions _options;
};

}  // namespace app::content_editors
