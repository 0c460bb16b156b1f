#pragma once
// Helpers that drive the dialogs through their real widgets, found by the
// object names made from their resource ids.

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvalen::test {

// The control of `dialog` with object name `id`; throws (failing the test) when absent.
template <typename T>
T& Control(const QWidget& dialog, const char* id) {
  T* found = dialog.findChild<T*>(QLatin1String(id));
  if (found == nullptr) throw std::runtime_error(std::string("no control ") + id);
  return *found;
}

inline QStringList Lines(const QListWidget& list) {
  QStringList lines;
  for (int row = 0; row < list.count(); ++row) lines.append(list.item(row)->text());
  return lines;
}

// The selected row of a single-selection list; -1 when none is selected.
inline int SelectedRow(const QListWidget& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.first());
}

// An isolation feed naming the given regions, as {id text, title} pairs.
inline QString IsolationFeed(const QList<std::pair<QString, QString>>& regions) {
  QString feed = QStringLiteral("<isolation-info>");
  for (const auto& [id, title] : regions)
    feed += QStringLiteral("<index region-id=\"%1\" region-title=\"%2\" level=\"2\"/>").arg(id, title);
  return feed + QStringLiteral("</isolation-info>");
}

// Once a modal dialog named `name` is the active modal widget, runs `step` on
// it, once. Lives as long as the test's scope, so it never fires into another test.
class ModalDriver {
 public:
  ModalDriver(const QString& name, std::function<void(QDialog&)> step) : step_(std::move(step)) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this, name] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (modal == nullptr || modal->objectName() != name) return;
      timer_.stop();
      ran_ = true;
      step_(*modal);
    });
    timer_.start();
  }
  bool Ran() const { return ran_; }

 private:
  QTimer timer_;
  std::function<void(QDialog&)> step_;
  bool ran_ = false;
};

}  // namespace korvalen::test
