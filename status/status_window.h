#pragma once
// The operator's window "Состояние": the run state, the last and the next acquisition, the
// configured cities and what each has on air, the selected city's file and its levels, and
// the last diagnostic lines. It only shows what it is handed; closing it hides it.

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/diagnostic_log.h"
#include "app/on_air_view.h"
#include "output/city_file_reader.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace korvalen {

class CityTableModel;
class LevelChart;

using CityFileReader = std::function<CityFileRead(const QString& path)>;

class CStatusWnd : public QWidget {
  Q_OBJECT

 public:
  // `readFile` reads the selected city's file; the real reader unless a test counts.
  explicit CStatusWnd(CityFileReader readFile = ReadCityFile, QWidget* parent = nullptr);

  // Cheap to call every tick: the table changes only the rows that changed, and the
  // selected city's file is read again only when another city was selected or the
  // selected one was published again.
  void ShowView(const OnAirView& view);
  void ShowLog(const QList<DiagnosticLine>& newestFirst);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What the file pane shows, to tell whether it is still the one to show.
  struct ShownFile {
    int32_t Id = 0;
    QString Path;
    QDateTime Published;

    bool operator==(const ShownFile&) const = default;
  };

  void BuildControls();
  QLayout* BuildFileAndChart();
  QLayout* BuildLog();
  int SelectedRow() const;
  void SelectRow(int row);
  void OnSelectionChanged();
  void ShowSelectedFile();
  void CopyLog();

  CityFileReader readFile_;
  CityTableModel* model_ = nullptr;
  QLabel* stateLine_ = nullptr;
  QLabel* lastLine_ = nullptr;
  QLabel* nextLine_ = nullptr;
  QTableView* cities_ = nullptr;
  QPlainTextEdit* file_ = nullptr;
  LevelChart* chart_ = nullptr;
  QListWidget* log_ = nullptr;
  QPushButton* copyLog_ = nullptr;
  std::optional<ShownFile> shown_;
  QList<DiagnosticLine> logLines_;
  bool updatingTable_ = false;
};

}  // namespace korvalen
