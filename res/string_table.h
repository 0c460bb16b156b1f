#pragma once
// The program's numbered texts.

#include <QString>
#include <cstdint>
#include <span>

namespace korvalen {

struct StringEntry {
  uint32_t Id;
  const char16_t* Text;  // may be empty; never null
};

// The text of `id`, or "UNTRANSLATED" when no entry holds it or the entry is empty.
QString LoadText(uint32_t id);

// The same rule over any table; LoadText uses it with the program's own table.
QString LookupText(std::span<const StringEntry> table, uint32_t id);

// The program's own table, for whoever needs to walk it.
std::span<const StringEntry> ProgramStringTable();

}  // namespace korvalen
