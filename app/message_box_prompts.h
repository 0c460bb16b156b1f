#pragma once
// Prompts as message boxes with the caption "Korvalen".

#include <QMessageBox>

#include "app/prompts.h"

namespace korvalen {

class MessageBoxPrompts : public Prompts {
 public:
  bool AskYesNo(const QString& text) override;
  void Warn(const QString& text) override;
};

// The box AskYesNo shows, for whoever wants to look at it before it runs.
void SetUpQuestionBox(QMessageBox& box, const QString& text);
void SetUpWarningBox(QMessageBox& box, const QString& text);

}  // namespace korvalen
