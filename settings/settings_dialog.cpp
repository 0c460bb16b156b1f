#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "settings/city_dialog.h"
#include "settings/city_list_item.h"
#include "xml/xml_tree.h"

namespace korvalen {

CSettingsDlg::CSettingsDlg(QWidget* owner, bool startWithSystem, const QString& request,
                           int32_t periodInMin, bool proxyUse, const QString& proxyIP,
                           int32_t proxyPort, const QList<int32_t>& cities, const QString& folder,
                           bool run, const Utf8Text& feedText)
    : QDialog(owner),
      PeriodInMin(periodInMin),
      ProxyUse(proxyUse),
      ProxyPort(proxyPort),
      Cities(cities),
      Run(run),
      StartWithSystem(startWithSystem),
      Request(request),
      ProxyIP(proxyIP),
      Folder(folder),
      FeedText(feedText) {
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
  AutostartCheck->setChecked(StartWithSystem);
  RunCheck->setChecked(Run);
  UrlBox->setText(Request);
  // The spin takes the low 16 bits as a signed position and keeps it within 1..999.
  PeriodSpin->setValue(static_cast<int16_t>(static_cast<uint16_t>(PeriodInMin)));
  ProxyCheck->setChecked(ProxyUse);
  ProxyHostBox->setText(ProxyIP);
  ProxyPortBox->setText(QString::number(static_cast<uint32_t>(ProxyPort)));
  ProxyHostBox->setEnabled(ProxyUse);
  ProxyPortBox->setEnabled(ProxyUse);
  FolderBox->setText(Folder);
  LoadRegions();
  ListConfiguredCities();
  if (CityList->count() > 0) CityList->setCurrentRow(0);
  UpdateDeleteButton();
}

void CSettingsDlg::ListConfiguredCities() {
  for (int32_t id : Cities) {
    const auto region = std::find_if(Regions.cbegin(), Regions.cend(),
                                     [id](const Region& r) { return r.Id == id; });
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

bool CSettingsDlg::LoadRegions() {
  Regions.clear();  // a second call must not list every region twice
  if (FeedText.isEmpty()) return false;
  XmlDocument document;
  if (!document.ParseUtf8(FeedText.Bytes(), RegionsOnly())) return false;
  const XmlNode* info = GetIsolationInfo(document);
  if (info == nullptr) return false;
  for (const auto& child : info->Children) {
    Region region;
    if (ReadRegion(*child, region)) Regions.append(region);
  }
  return true;
}

int32_t CSettingsDlg::FindRegionId(const QString& label) const {
  for (const Region& region : Regions) {
    if (RegionLabel(region) == label) return region.Id;
  }
  return -1;
}

void CSettingsDlg::accept() { OnOK(); }

void CSettingsDlg::OnOK() {
  StartWithSystem = AutostartCheck->isChecked();
  Run = RunCheck->isChecked();
  Request = UrlBox->text();
  PeriodInMin = PeriodSpin->value();
  ProxyUse = ProxyCheck->isChecked();
  ProxyIP = ProxyHostBox->text();
  bool fits = false;
  const int port = ProxyPortBox->text().toInt(&fits, 10);
  ProxyPort = fits ? port : 0;
  Folder = FolderBox->text();
  Cities = CitiesOfList();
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

void CSettingsDlg::OnBrowseFolder() {
  const QString chosen = ChooseFile(this, SuggestedIndexFile(Folder));
  if (chosen.isEmpty()) return;
  Folder = FolderOfChosenFile(chosen);
  FolderBox->setText(Folder);
}

void CSettingsDlg::OnAddCity() {
  CCityDlg chooser(this, Regions);
  if (chooser.exec() != QDialog::Accepted || chooser.SelectedId <= 0) return;
  const auto region =
      std::find_if(Regions.cbegin(), Regions.cend(),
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

void CSettingsDlg::UpdateDeleteButton() {
  DeleteButton->setEnabled(!CityList->selectedItems().isEmpty());
}

}  // namespace korvalen
