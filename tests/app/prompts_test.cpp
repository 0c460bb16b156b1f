// The operator's message boxes, shown for real (offscreen) and answered through
// their buttons: caption, text, icon, and Qt's Russian standard buttons.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <string>

#include "app/message_box_prompts.h"
#include "app/qt_translation.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// Runs MessageBoxPrompts against real modal boxes. A prompt does not return until its box is
// answered, so a test arms a polling timer with AnswerWhenShown first and calls the prompt after
// that. The timer copies what the box shows into a SeenBox and clicks a button, which lets the
// prompt return, and then the test checks the copy. The fixture installs Qt's Russian texts
// beforehand, because the button captions depend on them.
struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
};

// Waits on the event loop for the modal box, records it and presses `which`.
void AnswerWhenShown(SeenBox& seen, QMessageBox::StandardButton which) {
  auto* timer = new QTimer;
  // `seen` is captured by reference, so it must stay alive until a box has been answered.
  QObject::connect(timer, &QTimer::timeout, [timer, &seen, which] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // Stopped before the click, so one call answers one box. The timer is deleted later because
    // this lambda runs inside its signal.
    timer->stop();
    timer->deleteLater();
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    // The text carries the keyboard mnemonic, so a caption like "&Да" is compared as "Да".
    for (QAbstractButton* button : box->buttons()) seen.buttons.append(button->text().remove(u'&'));
    // Button order differs between platform styles; sorted, "Да" comes before "Нет" everywhere.
    seen.buttons.sort();
    // The click ends the modal loop, so it comes after the box has been read.
    box->button(which)->click();
  });
  timer->start(10);
}

class PromptsTest : public testing::Test {
 protected:
  void SetUp() override { russian_ = InstallQtRussian(translator_); }
  bool russian_ = false;
  // Qt keeps only a pointer to an installed translator, so it lives as long as the test.
  QTranslator translator_;
  MessageBoxPrompts prompts_;
};

TEST_F(PromptsTest, QtRussianIsInstalledHere) { EXPECT_TRUE(russian_); }

struct AnswerCase {
  QMessageBox::StandardButton press;
  bool result;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << (c.result ? "Yes" : "No"); }

class YesNoTest : public PromptsTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(YesNoTest, AsksWithTheQuestionBoxAndReturnsTheAnswer) {
  SeenBox seen;
  AnswerWhenShown(seen, GetParam().press);
  const QString text = QStringLiteral("Вы действительно хотите закрыть приложение?");
  EXPECT_EQ(prompts_.AskYesNo(text), GetParam().result);
  EXPECT_EQ(seen.title, QStringLiteral("Korvalen"));
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  if (russian_)
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
  else
    EXPECT_EQ(seen.buttons.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, YesNoTest,
                         testing::Values(AnswerCase{QMessageBox::Yes, true}, AnswerCase{QMessageBox::No, false}),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                           return std::string(info.param.result ? "Yes" : "No");
                         });

TEST_F(PromptsTest, WarnsWithTheWarningBoxAndOneButton) {
  SeenBox seen;
  AnswerWhenShown(seen, QMessageBox::Ok);
  const QString text = QStringLiteral("Нужно перезапустить приложение, чтобы применились новые настройки");
  prompts_.Warn(text);
  EXPECT_EQ(seen.title, QStringLiteral("Korvalen"));
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons.size(), 1);
}

TEST_F(PromptsTest, ReturnPressesYes) {
  QMessageBox box;
  SetUpQuestionBox(box, QStringLiteral("?"));
  // The box is never shown: Return activates the default button, so comparing pointers is enough.
  EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::Yes));
}

}  // namespace
}  // namespace korvalen::test
