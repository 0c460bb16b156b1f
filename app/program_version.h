#pragma once
// The version the build gives the programs (the project's version in CMake).

namespace korvalen {

inline constexpr char kProgramVersion[] = KORVALEN_VERSION;

// The desktop entry's name without ".desktop": reverse DNS of the organisation.
inline constexpr char kDesktopFileName[] = "com.tarnwick.Korvalen";

}  // namespace korvalen
