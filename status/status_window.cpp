/*
 * Builds the status window and fills it from the view and the log lines it is handed. ShowView
 * sets the three lines at the top, renews the table and then calls ShowSelectedFile; a choice in
 * the table reaches the same function through OnSelectionChanged. ShowSelectedFile compares the
 * wanted file with shown_ and reads it when they differ, then fills both the file pane and the
 * chart from that one read. While the table is being renewed, updatingTable_ holds back the path
 * through the selection.
 */
#include "status/status_window.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "res/resource_ids.h"
#include "res/string_table.h"
#include "status/city_table_model.h"
#include "status/level_chart.h"
#include "status/status_texts.h"

namespace korvalen {
namespace {

// A line the operator reads; plain text, so that an error's "<" is not taken for markup.
QLabel* InfoLine(QWidget* owner) {
  auto* label = new QLabel(owner);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The caption above a control, which is also the name a screen reader says for it.
QLabel* Caption(uint32_t textId, QWidget* control, QWidget* owner) {
  auto* label = new QLabel(LoadText(textId), owner);
  label->setTextFormat(Qt::PlainText);
  label->setBuddy(control);
  control->setAccessibleName(LoadText(textId));
  return label;
}

QString LogLineText(const DiagnosticLine& line) {
  return LocalDateTimeText(line.Time) + QStringLiteral("  ") + line.Text;
}

}  // namespace

CStatusWnd::CStatusWnd(CityFileReader readFile, QWidget* parent)
    : QWidget(parent, Qt::Window), readFile_(std::move(readFile)) {
  setWindowTitle(LoadText(IDS_STATUS_TITLE));
  setWindowModality(Qt::NonModal);
  // Closing only hides it, and never ends the program whose tray it belongs to.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_QuitOnClose, false);
  BuildControls();
  // Never larger than the screen it opens on: a small one would hide the log.
  resize(QSize(880, 720).boundedTo(screen()->availableGeometry().size()));
}

void CStatusWnd::BuildControls() {
  stateLine_ = InfoLine(this);
  lastLine_ = InfoLine(this);
  nextLine_ = InfoLine(this);

  model_ = new CityTableModel(this);
  cities_ = new QTableView(this);
  cities_->setModel(model_);
  cities_->setSelectionBehavior(QAbstractItemView::SelectRows);
  cities_->setSelectionMode(QAbstractItemView::SingleSelection);
  cities_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the table for the next control instead of walking through its cells.
  cities_->setTabKeyNavigation(false);
  cities_->setWordWrap(false);
  cities_->verticalHeader()->hide();
  cities_->horizontalHeader()->setStretchLastSection(true);
  cities_->horizontalHeader()->resizeSection(CityTableModel::kCity, 220);
  cities_->horizontalHeader()->resizeSection(CityTableModel::kPublished, 150);
  // Must come after setModel, which gives the view a new selection model; a connection made before
  // it would be to the old one.
  connect(cities_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CStatusWnd::OnSelectionChanged);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(stateLine_);
  layout->addWidget(lastLine_);
  layout->addWidget(nextLine_);
  layout->addWidget(Caption(IDS_STATUS_CITIES, cities_, this));
  // The stretches 3, 2 and 2 share out the height: of 700 pixels the table gets 300 and the two
  // parts below it 200 each, as far as their minimum sizes allow.
  layout->addWidget(cities_, 3);
  layout->addLayout(BuildFileAndChart(), 2);
  layout->addLayout(BuildLog(), 2);
}

// The layout returned has no parent yet; the caller's addLayout takes it over. The widgets belong
// to the window from the start.
QLayout* CStatusWnd::BuildFileAndChart() {
  file_ = new QPlainTextEdit(this);
  file_->setReadOnly(true);
  file_->setLineWrapMode(QPlainTextEdit::NoWrap);
  file_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Read-only text still takes the keyboard, so that its lines can be read one by one.
  file_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  chart_ = new LevelChart(this);

  auto* fileColumn = new QVBoxLayout;
  fileColumn->addWidget(Caption(IDS_STATUS_FILE_ON_AIR, file_, this));
  fileColumn->addWidget(file_, 1);
  auto* chartColumn = new QVBoxLayout;
  chartColumn->addWidget(Caption(IDS_STATUS_CHART, chart_, this));
  chartColumn->addWidget(chart_, 1);
  auto* row = new QHBoxLayout;
  row->addLayout(fileColumn, 3);
  row->addLayout(chartColumn, 2);
  return row;
}

QLayout* CStatusWnd::BuildLog() {
  log_ = new QListWidget(this);
  log_->setSelectionMode(QAbstractItemView::SingleSelection);
  log_->setUniformItemSizes(true);
  copyLog_ = new QPushButton(LoadText(IDS_STATUS_COPY_LOG), this);
  copyLog_->setAccessibleName(LoadText(IDS_STATUS_COPY_LOG));
  connect(copyLog_, &QPushButton::clicked, this, &CStatusWnd::CopyLog);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(copyLog_);
  auto* column = new QVBoxLayout;
  column->addWidget(Caption(IDS_STATUS_LOG, log_, this));
  column->addWidget(log_, 1);
  column->addLayout(buttons);
  return column;
}

void CStatusWnd::ShowView(const OnAirView& view) {
  stateLine_->setText(RunStateLine(view));
  lastLine_->setText(LastAcquisitionLine(view));
  nextLine_->setText(NextAcquisitionLine(view, QDateTime::currentDateTime()));

  // The id has to be taken before SetCities, while the row still refers to the old list.
  const int selected = SelectedRow();
  const std::optional<int32_t> selectedId =
      selected >= 0 ? std::optional<int32_t>(model_->Cities()[selected].Id) : std::nullopt;
  // A reset of the table drops its selection for a moment; that is no choice of the
  // operator's and must not read a file.
  updatingTable_ = true;
  model_->SetCities(view.Cities);
  // A lost selection is put back by id, since the city may have moved: one that was in row 1 and
  // is now in row 0 is selected in row 0. With no earlier selection, or a negative answer from
  // RowOf, the first row is taken.
  if (SelectedRow() < 0 && model_->rowCount() > 0) SelectRow(selectedId ? std::max(model_->RowOf(*selectedId), 0) : 0);
  updatingTable_ = false;
  // Called outright because the selection's signals were held back above, and because a new
  // publication of the same city changes no selection at all.
  ShowSelectedFile();
}

void CStatusWnd::ShowLog(const QList<DiagnosticLine>& newestFirst) {
  // An unchanged log is left alone, since filling the list anew would drop the line the operator
  // has selected.
  if (newestFirst == logLines_ && log_->count() == newestFirst.size()) return;
  logLines_ = newestFirst;
  QStringList lines;
  lines.reserve(newestFirst.size());
  for (const DiagnosticLine& line : newestFirst) lines.append(LogLineText(line));
  log_->clear();
  log_->addItems(lines);
}

void CStatusWnd::keyPressEvent(QKeyEvent* event) {
  // Escape with a modifier goes on to the base class like any other key.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

int CStatusWnd::SelectedRow() const {
  const QModelIndexList rows = cities_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CStatusWnd::SelectRow(int row) {
  // The Rows flag matters: selectedRows() counts a row when all its columns are selected, so with
  // a single cell SelectedRow would still answer -1.
  cities_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CStatusWnd::OnSelectionChanged() {
  if (!updatingTable_) ShowSelectedFile();
}

void CStatusWnd::ShowSelectedFile() {
  const int row = SelectedRow();
  const OnAirCity* city = row >= 0 ? &model_->Cities()[row] : nullptr;
  const ShownFile wanted = city ? ShownFile{city->Id, city->FilePath, city->Published} : ShownFile{};
  // At first shown_ holds no value and so equals no ShownFile, which lets the first call through
  // even when there is no city to show.
  if (shown_ == wanted) return;
  // Set before the read, so a file that could not be read is tried again when the selection or its
  // publication changes, not on each tick.
  shown_ = wanted;
  if (!city) {
    file_->clear();
    chart_->SetHistory({});
    return;
  }
  const CityFileRead read = readFile_(city->FilePath);
  file_->setPlainText(ShownFileText(read));
  // Any other status gives an empty history, so that the chart does not keep the levels of the
  // city shown before.
  chart_->SetHistory(read.Status == CityFileStatus::Read ? ParseCityHistory(read.Text) : CityHistory{});
}

// Copies from logLines_ and not from the list's selection, so the clipboard gets the whole log,
// newest line first.
void CStatusWnd::CopyLog() {
  QStringList lines;
  lines.reserve(logLines_.size());
  for (const DiagnosticLine& line : logLines_) lines.append(LogLineText(line));
  QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

}  // namespace korvalen
