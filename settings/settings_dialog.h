#pragma once
// The settings dialog: edits copies of the settings and hands them back after OK.

#include <QDialog>
#include <QList>
#include <QString>
#include <cstdint>

#include "settings/folder_choice.h"
#include "xml/feed_rules.h"
#include "xml/utf8_text.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace korvalen {

class CSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  CSettingsDlg(QWidget* owner, bool startWithSystem, const QString& request, int32_t periodInMin,
               bool proxyUse, const QString& proxyIP, int32_t proxyPort, const QList<int32_t>& cities,
               const QString& folder, bool run, const Utf8Text& feedText);

  QString GetRequest() const { return Request; }
  QString GetProxyIP() const { return ProxyIP; }
  QString GetFolder() const { return Folder; }

  // Fills Regions from FeedText; false when the text holds no isolation index.
  bool LoadRegions();
  // Id of the first region whose label equals `label` exactly; -1 when none does.
  int32_t FindRegionId(const QString& label) const;

  // Every way of confirming (button, Enter) goes through OnOK.
  void accept() override;

  // Read back after OK.
  int32_t PeriodInMin;
  bool ProxyUse;
  int32_t ProxyPort;
  QList<int32_t> Cities;
  bool Run;
  bool StartWithSystem;

  // The regions of FeedText in feed order; filled when the dialog is first shown.
  QList<Region> Regions;

  // How "..." asks for a file; replaceable so the dialog can be driven without a desktop.
  SaveFileChooser ChooseFile = ChooseSaveFile;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void SetTabOrder();
  void OnInitDialog();
  void ListConfiguredCities();
  void OnOK();
  QList<int32_t> CitiesOfList() const;
  void OnUseProxy();
  void OnBrowseFolder();
  void OnAddCity();
  void OnDeleteCity();
  void UpdateDeleteButton();

  QLineEdit* UrlBox = nullptr;
  QCheckBox* ProxyCheck = nullptr;
  QLineEdit* ProxyHostBox = nullptr;
  QLineEdit* ProxyPortBox = nullptr;
  QLineEdit* FolderBox = nullptr;
  QPushButton* BrowseButton = nullptr;
  QListWidget* CityList = nullptr;
  QPushButton* AddButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QCheckBox* RunCheck = nullptr;
  QCheckBox* AutostartCheck = nullptr;
  QSpinBox* PeriodSpin = nullptr;
  QLineEdit* PeriodBox = nullptr;  // the spin's own text box
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

  QString Request;
  QString ProxyIP;
  QString Folder;
  Utf8Text FeedText;
  bool initialised_ = false;
};

}  // namespace korvalen
