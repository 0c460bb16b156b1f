#pragma once
// Whether a process id still stands for a given program: a monitoring check must not
// take a reused id of some other process for the program it asks about.

#include <QString>
#include <cstdint>

namespace korvalen {

// True when process `pid` exists and its command name is `programName` (compared as
// the kernel keeps it, cut to 15 bytes). False for pid 0 and below.
bool ProcessRunsProgram(int64_t pid, const QString& programName);

// The command name of this process, as ProcessRunsProgram compares it.
QString OwnProgramName();

}  // namespace korvalen
