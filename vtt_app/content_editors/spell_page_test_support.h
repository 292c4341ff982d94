#pragma once
// For widget tests of the spell wizard's step pages: a controller's page on a kit window with the look-ups,
// presses and typing those tests share.
//
//   SpellPageHost host(data, rules::SpellStep::effect);
//   host.press("roll-Healing");
//   EXPECT_EQ(host.roll()["kind"], "HEALING");
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_controller.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

// One step page of a spell controller on a kit window, refreshed by the controller as the wizard has it.
struct SpellPageHost {
  SpellPageHost(const base::Json& start, rules::SpellStep step, QSize size = {760, 1000},
                QString name = QStringLiteral("Test"))
      : kit(size), controller(start, std::move(name)) {
    auto* page = controller.page(step, library, [this](rules::SpellStep to) { wentTo.push_back(to); });
    root = page;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }

  // Lets widgets replaced by the last change go.
  void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  template <class Widget = QWidget>
  Widget* find(const QString& key) {
    settle();
    Widget* found = nullptr;
    for (Widget* widget : root->findChildren<Widget*>(key)) {
      if (widget->isVisibleTo(root)) found = widget;
    }
    return found;
  }
  bool shows(const QString& key) { return find(key) != nullptr; }
  void press(const QString& key) {
    auto* widget = find<BrindlePress>(key);
    ASSERT_NE(widget, nullptr) << key.toStdString();
    widget->press();
  }
  QLineEdit* edit(const QString& key) {
    auto* field = find<SpellField>(key);
    EXPECT_NE(field, nullptr) << key.toStdString();
    return field ? field->lineEdit() : nullptr;
  }
  void type(const QString& key, const QString& text) {
    QLineEdit* line = edit(key);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(line, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(line, text);
    }
  }
  QString selectedCard() {
    QString selected;
    for (PickCard* card : root->findChildren<PickCard*>()) {
      if (card->options().selected) selected += card->options().title;
    }
    return selected;
  }
  // Picks the select's item at `index` through its menu.
  void pick(const QString& key, int index) {
    auto* select = find<BrindleSelect>(key);
    ASSERT_NE(select, nullptr) << key.toStdString();
    select->press();
    ASSERT_TRUE(QTest::qWaitFor([select] { return select->menu().list() != nullptr; }, 2000));
    select->menu().list()->pickShown(static_cast<std::size_t>(index));
    ASSERT_TRUE(QTest::qWaitFor([select] { return select->menu().list() == nullptr; }, 2000));
  }
  QString text(const QString& key) {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QString();
  }
  // The data without the editor's identity marks.
  base::Json stored() { return rules::withoutJsonMarks(controller.data()); }
  base::Json roll() { return stored().value("roll", base::Json()); }
  // Scrolls the page so that `key` stands at its top.
  void scrollTo(const QString& key) {
    auto* area = qobject_cast<QScrollArea*>(root);
    QWidget* widget = find(key);
    if (area && widget) area->verticalScrollBar()->setValue(widget->mapTo(area->widget(), QPoint(0, 0)).y() - 8);
  }
  // The visible texts inside `key`, in order.
  QStringList texts(const QString& key) {
    QStringList found;
    QWidget* box = find(key);
    if (!box) return found;
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (label->isVisibleTo(root) && !label->text().isEmpty()) found << label->text();
    }
    return found;
  }
  // Whether a visible label of the page reads `text`.
  bool says(const QString& text) {
    settle();
    for (QLabel* label : root->findChildren<QLabel*>()) {
      if (label->isVisibleTo(root) && label->text() == text) return true;
    }
    return false;
  }

  KitTestWindow kit;
  rules::ContentLibrary library;
  SpellRulesController controller;
  QWidget* root = nullptr;
  std::vector<rules::SpellStep> wentTo;
};

}  // namespace app::content_editors
