// A TrueType font the system does not have yet: Liberation Sans with its
// family name rewritten, so that registering it is observable.
#pragma once
#include <string>

// Writes the font to path; its family is "Qvlbration Sans". Answers false
// when the Debian font is missing.
bool WriteUniqueFont(const std::string& path);
extern const char* const UniqueFontFamily;
// True when a font family of that name is registered in this process.
bool FontFamilyExists(const std::string& family);
