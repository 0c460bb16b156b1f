#pragma once
// The city chooser: lists every region of the current feed and returns the id
// of the one the operator picked.

#include <QDialog>
#include <QList>
#include <cstdint>

#include "xml/feed_rules.h"

class QListWidget;
class QPushButton;

namespace korvalen {

class CCityDlg : public QDialog {
  Q_OBJECT

 public:
  // `regions` belongs to the caller and must outlive the dialog; it is only read.
  CCityDlg(QWidget* owner, const QList<Region>& regions);

  // Id of the chosen region after OK; -1 when nothing was chosen.
  int32_t SelectedId = -1;

  // Every way of confirming (button, Enter) goes through OnOK.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void OnInitDialog();
  void OnOK();

  const QList<Region>& regions_;
  QListWidget* CityList = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
  bool initialised_ = false;
};

}  // namespace korvalen
