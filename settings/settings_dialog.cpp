#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "settings/city_dialog.h"
#include "settings/city_list_item.h"

namespace korvalen {

CSettingsDlg::CSettingsDlg(QWidget* owner, const Settings& values, const QList<Region>& regions)
    : QDialog(owner), Regions(regions), Values(values) {
  setObjectName(QStringLiteral("314"));
  setWindowTitle(QStringLiteral("Настройки"));
  setModal(true);
  BuildControls();
  connect(ProxyCheck, &QCheckBox::clicked, this, &CSettingsDlg::OnUseProxy);
  connect(BrowseButton, &QPushButton::clicked, this, &CSettingsDlg::OnBrowseFolder);
  connect(AddButton, &QPushButton::clicked, this, &CSettingsDlg::OnAddCity);
  connect(DeleteButton, &QPushButton::clicked, this, &CSettingsDlg::OnDeleteCity);
  connect(OkButton, &QPushButton::clicked, this, &CSettingsDlg::accept);
  connect(CancelButton, &QPushButton::clicked, this, &CSettingsDlg::reject);
  // Keyboard and mouse can change the selection too; Delete follows it.
  connect(CityList, &QListWidget::itemSelectionChanged, this, &CSettingsDlg::UpdateDeleteButton);
}

void CSettingsDlg::showEvent(QShowEvent* event) {
  // Filled just before the first showing, when the owner has finished setting up.
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

void CSettingsDlg::OnInitDialog() {
  AutostartCheck->setChecked(Values.StartWithSystem);
  RunCheck->setChecked(Values.Run);
  UrlBox->setText(Values.Request);
  // The spin takes the low 16 bits as a signed position and keeps it within 1..999.
  PeriodSpin->setValue(static_cast<int16_t>(static_cast<uint16_t>(Values.PeriodInMin)));
  ProxyCheck->setChecked(Values.ProxyUse);
  ProxyHostBox->setText(Values.ProxyIP);
  ProxyPortBox->setText(QString::number(static_cast<uint32_t>(Values.ProxyPort)));
  ProxyHostBox->setEnabled(Values.ProxyUse);
  ProxyPortBox->setEnabled(Values.ProxyUse);
  FolderBox->setText(Values.Folder);
  ListConfiguredCities();
  if (CityList->count() > 0) CityList->setCurrentRow(0);
  UpdateDeleteButton();
}

void CSettingsDlg::ListConfiguredCities() {
  for (int32_t id : Values.Cities) {
    const auto region = std::find_if(Regions.cbegin(), Regions.cend(), [id](const Region& r) { return r.Id == id; });
    if (region != Regions.cend()) {
      CityList->addItem(CityListItem::ForRegion(*region));
    } else if (id >= 0) {
      // Without this line an id would be dropped on OK just because the feed
      // could not be read this time (no download yet, a failed one, a region
      // left out for a day).
      CityList->addItem(CityListItem::ForMissingId(id));
    }
  }
}

int32_t CSettingsDlg::FindRegionId(const QString& label) const {
  for (const Region& region : Regions) {
    if (RegionLabel(region) == label) return region.Id;
  }
  return -1;
}

void CSettingsDlg::accept() { OnOK(); }

void CSettingsDlg::OnOK() {
  Values.StartWithSystem = AutostartCheck->isChecked();
  Values.Run = RunCheck->isChecked();
  Values.Request = UrlBox->text();
  Values.PeriodInMin = PeriodSpin->value();
  Values.ProxyUse = ProxyCheck->isChecked();
  Values.ProxyIP = ProxyHostBox->text();
  bool fits = false;
  const int port = ProxyPortBox->text().toInt(&fits, 10);
  Values.ProxyPort = fits ? port : 0;
  Values.Folder = FolderBox->text();
  Values.Cities = CitiesOfList();
  QDialog::accept();
}

QList<int32_t> CSettingsDlg::CitiesOfList() const {
  QList<int32_t> ids;
  for (int row = 0; row < CityList->count(); ++row) {
    const auto* line = static_cast<const CityListItem*>(CityList->item(row));
    const int32_t id = line->Kept() ? line->Id() : FindRegionId(line->text());
    if (id >= 0 && !ids.contains(id)) ids.append(id);
  }
  return ids;
}

void CSettingsDlg::OnUseProxy() {
  const bool use = ProxyCheck->isChecked();
  ProxyHostBox->setEnabled(use);
  ProxyPortBox->setEnabled(use);
}

// The box, which the operator cannot type into, holds the folder until OK; Cancel then
// leaves the given one in Values.
void CSettingsDlg::OnBrowseFolder() {
  const QString chosen = ChooseFile(this, SuggestedIndexFile(FolderBox->text()));
  if (chosen.isEmpty()) return;
  FolderBox->setText(FolderOfChosenFile(chosen));
}

void CSettingsDlg::OnAddCity() {
  CCityDlg chooser(this, Regions);
  if (chooser.exec() != QDialog::Accepted || chooser.SelectedId <= 0) return;
  const auto region = std::find_if(Regions.cbegin(), Regions.cend(),
                                   [&chooser](const Region& r) { return r.Id == chooser.SelectedId; });
  if (region == Regions.cend()) return;
  auto* line = CityListItem::ForRegion(*region);
  CityList->addItem(line);
  CityList->setCurrentItem(line);
  UpdateDeleteButton();
}

void CSettingsDlg::OnDeleteCity() {
  const QList<QListWidgetItem*> selected = CityList->selectedItems();
  if (selected.isEmpty()) return;
  const int row = CityList->row(selected.first());
  delete CityList->takeItem(row);
  if (CityList->count() > 0) CityList->setCurrentRow(std::min(row, CityList->count() - 1));
  UpdateDeleteButton();
}

void CSettingsDlg::UpdateDeleteButton() { DeleteButton->setEnabled(!CityList->selectedItems().isEmpty()); }

}  // namespace korvalen
