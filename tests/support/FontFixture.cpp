/*
 * Patches a copy of an installed Liberation Sans so that it carries another family name, and asks
 * GDI whether a family of a given name is known.
 */
#include "FontFixture.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

const char* const UniqueFontFamily = "Qvlbration Sans";

// Overwrites matches in place, so to must have the length of from. The loop bound also copes with
// data shorter than the pattern.
static void ReplaceAll(std::vector<char>& data, const std::string& from, const std::string& to) {
  for (size_t i = 0; i + from.size() <= data.size(); ++i)
    if (std::equal(from.begin(), from.end(), data.begin() + static_cast<std::ptrdiff_t>(i)))
      std::copy(to.begin(), to.end(), data.begin() + static_cast<std::ptrdiff_t>(i));
}

// Puts a zero byte before each character, which is right for ASCII only: "Li" becomes 00 4C 00 69.
static std::string Utf16Be(const std::string& s) {
  std::string r;
  for (char c : s) {
    r += '\0';
    r += c;
  }
  return r;
}

bool WriteUniqueFont(const std::string& path) {
  // Under Wine, drive Z: is by default the root of the Unix file system.
  std::ifstream in("Z:\\usr\\share\\fonts\\truetype\\liberation\\LiberationSans-Regular.ttf", std::ios::binary);
  if (!in) return false;
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Same length, so no table offsets move; the name table's strings are
  // stored both as bytes and as UTF-16 big-endian.
  ReplaceAll(data, "Liberation", "Qvlbration");
  ReplaceAll(data, Utf16Be("Liberation"), Utf16Be("Qvlbration"));
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

static int CALLBACK Found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM lp) {
  *reinterpret_cast<bool*>(lp) = true;
  // Returning 0 ends the enumeration, as one match is enough.
  return 0;
}

bool FontFamilyExists(const std::string& family) {
  HDC dc = GetDC(nullptr);
  LOGFONTA lf = {};
  // With this character set GDI enumerates the named family in whatever character sets it has.
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, family.c_str(), LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExA(dc, &lf, Found, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}
