/*
 * Shows the regions in a sorted list and keeps the id of the one picked. The controls are built in
 * the constructor, the list is filled on the first showing, and confirming translates the selected
 * label back into a region id. The caller reads that id after the dialog closes, so the region
 * list has to stay alive and unchanged until then.
 */
#include "settings/city_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/city_list_item.h"
#include "settings/dialog_units.h"

namespace korvalen {

CCityDlg::CCityDlg(QWidget* owner, const QList<Region>& regions) : QDialog(owner), regions_(regions) {
  setObjectName(QStringLiteral("315"));
  setWindowTitle(QStringLiteral("Выберите город"));
  setModal(true);
  BuildControls();
}

void CCityDlg::BuildControls() {
  CityList = new QListWidget(this);
  CityList->setObjectName(QStringLiteral("1004"));
  // Rows stand in label order, not in the order of regions_, so a row number is no index into it.
  CityList->setSortingEnabled(true);
  CityList->setSelectionMode(QAbstractItemView::SingleSelection);
  CityList->setMinimumSize(DialogUnits(*this, 295, 137));
  // No label above the list: the title says what it offers.
  CityList->setAccessibleName(windowTitle());

  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setObjectName(QStringLiteral("1"));
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("2"));
  connect(OkButton, &QPushButton::clicked, this, &CCityDlg::accept);
  connect(CancelButton, &QPushButton::clicked, this, &CCityDlg::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CityList, 1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Tab goes from OK to Cancel and then to the list, although the list was created first.
  setTabOrder(OkButton, CancelButton);
  setTabOrder(CancelButton, CityList);
}

void CCityDlg::showEvent(QShowEvent* event) {
  // Filled just before the first showing, when the caller has finished setting up.
  if (!initialised_) {
    // Set once, so showing the dialog again keeps the rows and selection instead of adding every
    // region twice.
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

void CCityDlg::OnInitDialog() {
  for (const Region& region : regions_) CityList->addItem(CityListItem::ForRegion(region));
  // Sorting has already placed the rows, so this preselects the first label in order, and OK
  // pressed at once returns that region.
  if (CityList->count() > 0) CityList->setCurrentRow(0);
}

void CCityDlg::accept() { OnOK(); }

// With nothing selected the dialog still closes as accepted and SelectedId keeps its value, so
// callers must check for -1 as well as the result.
void CCityDlg::OnOK() {
  const QList<QListWidgetItem*> selected = CityList->selectedItems();
  if (!selected.isEmpty()) {
    const QString text = selected.first()->text();
    for (const Region& region : regions_) {
      if (RegionLabel(region) == text) {
        SelectedId = region.Id;
        break;
      }
    }
  }
  // The base class is named explicitly because the override of accept() would call back into OnOK
  // without end.
  QDialog::accept();
}

}  // namespace korvalen
