#pragma once
// Answers the operator's questions from a script and remembers what was asked.

#include <QString>
#include <QStringList>

#include "app/prompts.h"

namespace korvalen::test {

class ScriptedPrompts : public Prompts {
 public:
  bool answerYes = false;
  QStringList questions;
  QStringList warnings;

  bool AskYesNo(const QString& text) override {
    questions.append(text);
    return answerYes;
  }
  void Warn(const QString& text) override { warnings.append(text); }
};

}  // namespace korvalen::test
