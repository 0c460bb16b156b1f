// The controls of the settings dialog and their arrangement.

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

#include "res/resource_ids.h"
#include "res/string_table.h"
#include "settings/dialog_units.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"

namespace korvalen {

namespace {

// The arguments go straight to the widget's constructor, and BuildControls passes no parent there,
// so the widget gets its owner only when the layout holding it is installed on a group box or on
// the dialog.
template <typename Widget, typename... Args>
Widget* Named(const char* id, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)...);
  widget->setObjectName(QLatin1String(id));
  return widget;
}

QLabel* RightAligned(QLabel* label) {
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// The label a screen reader reads for `field`: Qt names a field by the label whose buddy it
// is, and otherwise by the title of the group box around it, which would be the same for
// every field of a group.
QLabel* LabelOf(QWidget* field, const QString& text) {
  auto* label = new QLabel(text);
  label->setBuddy(field);
  return label;
}

// Limits the characters, not the value: empty text passes as well, and OnOK stores port 0 for it,
// as it does for a number too large for an int. The validator is a child of the box and is deleted
// with it.
QLineEdit* DigitsOnly(QLineEdit* box) {
  box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
  return box;
}

// The size is a minimum rather than a fixed one, so a caption wider than the template's button can
// still widen it.
QPushButton* Button(const char* id, const QString& text, const QSize& minimum) {
  auto* button = Named<QPushButton>(id, text);
  button->setMinimumSize(minimum);
  return button;
}

}  // namespace

// Must run before the constructor's connect calls, which use the pointers set here. The controls
// are left without the settings' values; OnInitDialog fills them at the first showing.
void CSettingsDlg::BuildControls() {
  // With an average character width of 8 and a line height of 16 pixels this gives 50 * 8 / 4 =
  // 100 by 14 * 16 / 8 = 28 pixels.
  const QSize button = DialogUnits(*this, 50, 14);

  UrlBox = Named<QLineEdit>("1001");
  // Read-only rather than disabled, so the address can still be focused, selected and copied; OnOK
  // reads it back from the box unchanged.
  UrlBox->setReadOnly(true);
  UrlBox->setMinimumWidth(DialogUnits(*this, 236, 0).width());
  ProxyCheck = Named<QCheckBox>("1011", QStringLiteral("Использовать прокси:"));
  ProxyHostBox = Named<QLineEdit>("1012");
  ProxyHostBox->setAccessibleName(ProxyCheck->text());  // a check box cannot be a buddy
  ProxyPortBox = DigitsOnly(Named<QLineEdit>("1013"));
  ProxyPortBox->setFixedWidth(DialogUnits(*this, 34, 0).width());

  PeriodSpin = Named<QSpinBox>("1015");
  PeriodSpin->setRange(kMinPeriodInMin, kMaxPeriodInMin);
  PeriodSpin->setLocale(QLocale::c());  // plain digits, never a group separator
  PeriodSpin->setFixedWidth(DialogUnits(*this, 44, 0).width());
  // QSpinBox creates its editor as a child of its own, so the box is looked up here instead of
  // being constructed.
  PeriodBox = PeriodSpin->findChild<QLineEdit*>();
  PeriodBox->setObjectName(QStringLiteral("1014"));
  // Three digits are just enough for kMaxPeriodInMin, 999; a larger maximum needs a longer limit
  // here too.
  PeriodBox->setMaxLength(3);

  auto* period = new QHBoxLayout;
  QLabel* periodLabel = LabelOf(PeriodSpin, QStringLiteral("Период:"));
  PeriodBox->setAccessibleName(periodLabel->text());  // the spin's own text box has no label
  period->addWidget(periodLabel);
  period->addWidget(PeriodSpin);
  period->addWidget(new QLabel(QStringLiteral("минут")));
  period->addStretch(1);

  auto* request = new QGroupBox(QStringLiteral("Запрос"));
  auto* requestGrid = new QGridLayout(request);
  requestGrid->addWidget(RightAligned(LabelOf(UrlBox, QStringLiteral("URL:"))), 0, 0);
  requestGrid->addWidget(UrlBox, 0, 1, 1, 4);
  requestGrid->addWidget(ProxyCheck, 1, 1);
  requestGrid->addWidget(ProxyHostBox, 1, 2);
  requestGrid->addWidget(LabelOf(ProxyPortBox, QStringLiteral(":")), 1, 3);
  // The colon alone says nothing when it is read out.
  ProxyPortBox->setAccessibleName(LoadText(IDS_PROXY_PORT_NAME));
  requestGrid->addWidget(ProxyPortBox, 1, 4);
  requestGrid->addLayout(period, 2, 1, 1, 4);
  // Spare width goes to the column of the proxy host, since the port box beside it has a fixed
  // width.
  requestGrid->setColumnStretch(2, 1);

  FolderBox = Named<QLineEdit>("1002");
  FolderBox->setReadOnly(true);
  BrowseButton = Button("1003", QStringLiteral("..."), DialogUnits(*this, 35, 14));
  auto* folder = new QHBoxLayout;
  folder->addWidget(RightAligned(LabelOf(FolderBox, QStringLiteral("Папка:"))));
  folder->addWidget(FolderBox, 1);
  folder->addWidget(BrowseButton);

  CityList = Named<QListWidget>("1004");
  // Sorting places each added line itself, so CitiesOfList collects the ids in displayed order,
  // which need not be the order they had in Values.Cities. It is also why OnAddCity selects the
  // new line by its pointer and not as the last row.
  CityList->setSortingEnabled(true);
  // OnDeleteCity removes just the first selected line, which is the whole selection only in this
  // mode.
  CityList->setSelectionMode(QAbstractItemView::SingleSelection);
  CityList->setMinimumSize(DialogUnits(*this, 256, 83));
  AddButton = Button("1005", QStringLiteral("Добавить..."), button);
  DeleteButton = Button("1006", QStringLiteral("Удалить"), button);
  auto* cityButtons = new QHBoxLayout;
  cityButtons->addWidget(AddButton);
  cityButtons->addSpacing(DialogUnits(*this, 19, 0).width());
  cityButtons->addWidget(DeleteButton);
  cityButtons->addStretch(1);
  auto* cities = new QGroupBox(QStringLiteral("Города:"));
  CityList->setAccessibleName(cities->title());  // a list is not named by its group box
  auto* cityColumn = new QVBoxLayout(cities);
  cityColumn->addWidget(CityList, 1);
  cityColumn->addLayout(cityButtons);

  RunCheck = Named<QCheckBox>("1010", QStringLiteral("Начинать работу при запуске программы"));
  AutostartCheck = Named<QCheckBox>("1009", QStringLiteral("Запускать программу при старте системы"));

  OkButton = Button("1", QStringLiteral("OK"), button);
  // Enter then presses OK and reaches OnOK through accept().
  OkButton->setDefault(true);
  CancelButton = Button("2", QStringLiteral("Отмена"), button);
  auto* closing = new QHBoxLayout;
  closing->addStretch(1);
  closing->addWidget(OkButton);
  closing->addWidget(CancelButton);

  // Installing the layout on the dialog makes the dialog the parent of the group boxes and of the
  // widgets in the nested rows added below.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(request);
  layout->addLayout(folder);
  layout->addWidget(cities, 1);
  layout->addWidget(RunCheck);
  layout->addWidget(AutostartCheck);
  layout->addLayout(closing);
  // Keeps the dialog at its layout's size hint, so the operator cannot resize it; the stretch
  // factors only share out the width and height inside that size.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Has to follow the layout: setTabOrder needs both widgets in the same window, and a widget
  // without a parent is a window of its own.
  SetTabOrder();
}

// A control added to the dialog needs a place in this list to get a defined position in the Tab
// sequence.
void CSettingsDlg::SetTabOrder() {
  const QList<QWidget*> order{UrlBox,    ProxyCheck,     ProxyHostBox, ProxyPortBox, PeriodSpin,
                              FolderBox, BrowseButton,   CityList,     AddButton,    DeleteButton,
                              RunCheck,  AutostartCheck, OkButton,     CancelButton};
  // Each call puts one widget right after its predecessor, so the pairs must run from front to
  // back; the 14 entries take 13 calls.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace korvalen
