#pragma once
// Answers the operator's questions from a script and remembers what was asked and
// warned; given the test's log of events, also writes each there ("ask:<text>",
// "warn:<text>"), so its order against the quits and restarts logged beside it shows.

#include <QString>
#include <QStringList>

#include "app/prompts.h"

namespace korvalen::test {

class ScriptedPrompts : public Prompts {
 public:
  ScriptedPrompts() = default;
  explicit ScriptedPrompts(QStringList& events) : events_(&events) {}

  bool answerYes = false;
  QStringList questions;
  QStringList warnings;

  bool AskYesNo(const QString& text) override {
    questions.append(text);
    if (events_ != nullptr) events_->append(QStringLiteral("ask:") + text);
    return answerYes;
  }
  void Warn(const QString& text) override {
    warnings.append(text);
    if (events_ != nullptr) events_->append(QStringLiteral("warn:") + text);
  }

 private:
  QStringList* events_ = nullptr;
};

}  // namespace korvalen::test
