/*
 * Fills each box in a free function and runs it in the member that asks, which blocks its caller
 * until the operator has answered.
 */
#include "app/message_box_prompts.h"

namespace korvalen {

namespace {
const QString kCaption = QStringLiteral("Korvalen");
}

void SetUpQuestionBox(QMessageBox& box, const QString& text) {
  box.setWindowTitle(kCaption);
  box.setText(text);
  box.setIcon(QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  // Enter answers Yes as long as the focus has not been moved.
  box.setDefaultButton(QMessageBox::Yes);
}

void SetUpWarningBox(QMessageBox& box, const QString& text) {
  box.setWindowTitle(kCaption);
  box.setText(text);
  box.setIcon(QMessageBox::Warning);
  box.setStandardButtons(QMessageBox::Ok);
}

bool MessageBoxPrompts::AskYesNo(const QString& text) {
  QMessageBox box;
  SetUpQuestionBox(box, text);
  // Escape counts as No here, so only a real Yes returns true.
  return box.exec() == QMessageBox::Yes;
}

void MessageBoxPrompts::Warn(const QString& text) {
  QMessageBox box;
  SetUpWarningBox(box, text);
  box.exec();
}

}  // namespace korvalen
