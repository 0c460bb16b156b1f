#pragma once
// The settings dialog: edits copies of the settings and hands them back after OK.

#include <QDialog>
#include <QList>
#include <QString>
#include <cstdint>

#include "settings/folder_choice.h"
#include "settings/settings.h"
#include "xml/feed_rules.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace korvalen {

class CSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  // `regions` are those of the current feed (RegionsOfFeed); none when it could not be
  // read, and the configured cities are then listed by their ids.
  CSettingsDlg(QWidget* owner, const Settings& values, const QList<Region>& regions);

  // The values given, replaced by those of the controls when OK is chosen; a cancelled
  // dialog hands back exactly what it was given.
  Settings Confirmed() const { return Values; }

  // Id of the first region whose label equals `label` exactly; -1 when none does.
  int32_t FindRegionId(const QString& label) const;

  // Every way of confirming (button, Enter) goes through OnOK.
  void accept() override;

  // What "Добавить..." offers, in feed order; empty when the feed could not be read.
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

  Settings Values;
  bool initialised_ = false;
};

}  // namespace korvalen
