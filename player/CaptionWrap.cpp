#include "player/CaptionWrap.h"

#include <usp10.h>

#include <algorithm>
#include <cstdlib>

namespace {

bool IsLineEnd(wchar_t c) { return c == L'\r' || c == L'\n'; }

// A line end is one CR or LF, or a CR LF or LF CR pair.
size_t LineEndLength(const std::wstring& s, size_t at) {
  size_t next = at + 1;
  return next < s.size() && IsLineEnd(s[next]) && s[next] != s[at] ? 2 : 1;
}

// Widths of the text from a window's first character through each later
// one, taken a large window at a time: a width is the sum of the advances,
// so the width of any run inside the window is a difference of two entries.
class TRunWidths {
 public:
  TRunWidths(HDC dc, const std::wstring& s) : DC(dc), Text(s) {}

  // Makes the window cover Count characters from At.
  void Cover(size_t At, size_t Count) {
    if (At >= From && At + Count <= From + Widths.size()) return;
    From = At;
    const size_t n = std::min(Text.size() - At, std::max<size_t>(Count, 65536));
    Widths.assign(n, 0);
    SIZE size;
    if (n) GetTextExtentExPointW(DC, Text.data() + At, static_cast<int>(n), 0, nullptr, Widths.data(), &size);
  }
  // Width of the Count characters from At (inside the window).
  int Width(size_t At, size_t Count) const {
    if (!Count) return 0;
    const int before = At > From ? Widths[At - From - 1] : 0;
    return std::abs(Widths[At - From + Count - 1] - before);
  }

 private:
  HDC DC;
  const std::wstring& Text;
  size_t From = 0;
  std::vector<int> Widths;
};

// Characters a word-broken line takes from Line (Limit characters laid out,
// the first Fit of which fit): up to a break opportunity before the first
// character that does not fit, or, when there is none, the whole word, and
// one blank after either is swallowed. The opportunities are the script
// breaker's, as DrawText takes them.
size_t WordBreakUsed(const wchar_t* Line, size_t Limit, size_t Fit, std::vector<SCRIPT_LOGATTR>& Attrs) {
  // An opportunity at or before Fit depends on the characters up to a run of
  // blanks and three more after it; the whole word reaches the next blank.
  size_t k = Fit;
  while (k < Limit && Line[k] != L' ') ++k;
  while (k < Limit && Line[k] == L' ') ++k;
  const size_t m = std::min(Limit, k + 4);
  Attrs.assign(m, SCRIPT_LOGATTR{});
  SCRIPT_ANALYSIS sa{};
  sa.eScript = SCRIPT_UNDEFINED;
  ScriptBreak(Line, static_cast<int>(m), &sa, Attrs.data());

  // Back from the first character that does not fit to an opportunity.
  size_t i = Fit;
  ptrdiff_t p = static_cast<ptrdiff_t>(Fit);
  bool wordFits = true;
  if (!Fit) {
    wordFits = false;
  } else if (Attrs[i].fSoftBreak) {
    --p;
  } else {
    while (i > 0 && !Attrs[(--i) + 1].fSoftBreak) --p;
    --p;
    wordFits = i != 0 || Attrs[i + 1].fSoftBreak;
  }
  if (wordFits) {
    // Left-aligned: the line ends after that character.
    const size_t end = static_cast<size_t>(p + 1);
    return end + (end < Limit && Line[end] == L' ' ? 1 : 0);
  }
  size_t end = Fit;
  while (end < Limit && Line[end] != L' ') ++end;
  return end + (end < Limit ? 1 : 0);
}

}  // namespace

std::wstring TextForDC(HDC DC, const std::string& Text) {
  if (Text.empty()) return {};
  // The font's code page, as the A text functions convert with; gdi32 exports
  // the function without documenting it, so it is looked up.
  using TGetCodePage = DWORD(WINAPI*)(HDC);
  static const auto getCodePage = reinterpret_cast<TGetCodePage>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("gdi32.dll"), "GdiGetCodePage")));
  const UINT cp = getCodePage ? getCodePage(DC) : CP_ACP;
  const int n = MultiByteToWideChar(cp, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(cp, 0, Text.data(), static_cast<int>(Text.size()), w.data(), n);
  return w;
}

std::vector<int> WrapLineStarts(HDC DC, const std::wstring& Text, int Width) {
  std::vector<int> starts;
  TRunWidths widths(DC, Text);
  std::vector<SCRIPT_LOGATTR> attrs;
  const size_t n = Text.size();
  size_t q = 0, paragraphEnd = 0;
  while (q < n) {
    starts.push_back(static_cast<int>(q));
    if (IsLineEnd(Text[q])) {
      // An empty line.
      q += LineEndLength(Text, q);
      continue;
    }
    if (paragraphEnd <= q) {
      paragraphEnd = q;
      while (paragraphEnd < n && !IsLineEnd(Text[paragraphEnd])) ++paragraphEnd;
    }
    const size_t limit = std::min<size_t>(paragraphEnd - q, DrawTextLineBuffer);
    widths.Cover(q, limit);
    size_t fit = 0;
    while (fit < limit && static_cast<unsigned>(widths.Width(q, fit + 1)) <= static_cast<unsigned>(Width)) ++fit;
    if (fit >= limit) {
      // The line takes the rest of its paragraph and the line end after it.
      q = paragraphEnd;
      if (q < n) q += LineEndLength(Text, q);
    } else {
      q += WordBreakUsed(Text.data() + q, limit, fit, attrs);
    }
  }
  return starts;
}
