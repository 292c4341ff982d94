#pragma once
// What the builder's picker dialogs share: the focused search field with its icon, and the scrolling list of
// rows under the filters.
//
//   _search = pickerSearchField(QStringLiteral("item-search"), this, [this](const QString& text) { ... });
//   _list = pickerScrollList(column, this);
#include <QString>
#include <functional>

class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace app::characters {

// A search field with the hint "Search", keyed `key`; each edit goes to `onEdited`.
QLineEdit* pickerSearchField(const QString& key, QWidget* parent, std::function<void(const QString&)> onEdited);
// A clear scroll area added to `column` (taking the rest of its height) and the row holder inside it.
QWidget* pickerScrollList(QVBoxLayout* column, QWidget* parent);

}  // namespace app::characters
