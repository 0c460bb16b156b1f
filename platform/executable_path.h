#pragma once

#include <QString>

namespace korvalen {

// Full path of the running executable, with no length limit; empty when unknown.
QString ExecutablePath();

}  // namespace korvalen
