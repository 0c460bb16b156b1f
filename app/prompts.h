#pragma once
// The questions and warnings the program puts to the operator.

#include <QString>

namespace korvalen {

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const QString& text) = 0;
  // A warning the operator acknowledges with OK.
  virtual void Warn(const QString& text) = 0;
};

}  // namespace korvalen
