#pragma once
// The spell wizard's lists step: one chip per class of the library that casts spells, ticked when the
// spell's "classes" holds its key, and a muted, ticked chip for each stored key no class has, which one tap
// takes out. `refresh` rebuilds the chips from the data.
//
//   auto* lists = new SpellListsStep({.data = &data, .classes = rules::castingClasses(library), .onChanged = touched});
#include <QWidget>
#include <functional>
#include <vector>

#include "base/json.h"
#include "vtt_rules/content_entry.h"

class QVBoxLayout;

namespace app::content_editors {

struct SpellListsOptions {
  base::Json* data = nullptr;  // the host's, outliving the step
  std::vector<rules::ContentEntry> classes = {};
  std::function<void()> onChanged = nullptr;
};

class SpellListsStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpellListsStep(SpellListsOptions options, QWidget* parent = nullptr);

  void refresh();

 private:
  void toggle(const std::string& key, bool on);

  SpellListsOptions _options;
  QVBoxLayout* _column;
  QWidget* _chips = nullptr;
};

}  // namespace app::content_editors
