#include "player/CaptionDraw.h"

#include <algorithm>
#include <optional>

#include "player/AsmTrunc.h"
#include "player/CaptionWrap.h"
#include "vcl/DateTimeFormat.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// One pass from left to right: inserted text is not searched again, so a replacement may contain
// the pattern. The pattern must not be empty, because the search position advances by its length.
std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
  }
  out.append(s, pos, std::string::npos);
  return out;
}

std::string TagValue(const std::string& Name, const TSlide* Slide, int SlideNumber, std::optional<TDateTime>& At) {
  std::string key = LowerCase(Name);
  if (key == "s") return IntToStr(SlideNumber);
  if (key == "f" || key == "p" || key == "e") {
    if (!Slide) return {};
    if (key == "p") return Slide->FilePathPart();
    // The lower-cased path finds the name in the letter case the disk stores.
    std::string actual = FindActualFileName(Slide->FilePathPart() + Slide->FileNamePart());
    std::string name = ExtractFileName(actual);
    std::string ext = ExtractFileExt(name);
    if (key == "f") return name.substr(0, name.size() - ext.size());
    return ext.empty() ? ext : ext.substr(1);
  }
  if (!At) At = Now();
  return FormatDateTime(Name, *At);
}

// DrawTextA works on the device context and knows nothing of the canvas, so the font has to be
// selected into the handle here, not at the canvas's own next drawing call.
void SelectCaptionFont(const TSlideCaption* Caption, TCanvas* Canvas) {
  Canvas->Font.Assign(&Caption->FFont);
  Canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
}

}  // namespace

void GetCaptionText(const TSlideCaption* Caption, std::string& Text) {
  std::string s;
  for (int i = 0; i < Caption->FLines.Count(); ++i) s += Caption->FLines.Strings(i) + "\r\n";
  // The order of the replacements matters. A line that already ends in a blank must not gain a
  // second one, so that case goes first; hard breaks become CR LF only after the soft line ends
  // are gone, or they would be flattened too. "A ¶ B" becomes "A \r\n B" and, after the last two
  // steps, "A\r\nB".
  s = ReplaceAll(s, " \r\n", " ");
  s = ReplaceAll(s, "\r\n", " ");
  s = ReplaceAll(s, std::string(1, CaptionLineBreak), "\r\n");
  s = ReplaceAll(s, "\n ", "\n");
  s = ReplaceAll(s, " \r", "\r");
  size_t end = s.size();
  while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  s.resize(end);
  Text = std::move(s);
}

std::string ExpandCaptionTags(const std::string& Text, const TSlide* Slide, int SlideNumber) {
  std::string out;
  std::optional<TDateTime> at;
  size_t pos = 0;
  for (;;) {
    size_t open = Text.find(CaptionTagOpen, pos);
    size_t close = open == std::string::npos ? open : Text.find(CaptionTagClose, open + 1);
    if (close == std::string::npos) break;
    out.append(Text, pos, open - pos);
    out += TagValue(Text.substr(open + 1, close - open - 1), Slide, SlideNumber, at);
    pos = close + 1;
  }
  out.append(Text, pos, std::string::npos);
  return out;
}

int MeasureCaptionWidth(const TSlideCaption* Caption, std::string Text) {
  if (Text.empty()) GetCaptionText(Caption, Text);
  // Measuring on a scratch bitmap leaves the target canvas alone and lets callers without a canvas
  // ask for the width.
  TBitmap scratch;
  SelectCaptionFont(Caption, scratch.Canvas());
  int t = scratch.Canvas()->TextWidth(Text);
  if (t < Caption->FWidth || Caption->FSingleLine) return t;
  // An overrun of less than one "W" widens the block instead of wrapping. With a width of 200 and
  // a "W" of 15, a text of 210 gives 210, while one of 215 gives 200 and is wrapped.
  if (t - Caption->FWidth < scratch.Canvas()->TextWidth("W")) return t;
  return Caption->FWidth;
}

namespace {

// A multi-line text up to this long goes to DrawText whole; past it, DrawText's
// rescan of the paragraph for every line would grow with the square of the
// length, so the lines are walked once and only those near the canvas drawn.
constexpr size_t WalkedTextLength = 4096;

// Lines this far outside the canvas's clip box are still drawn, for glyphs
// that reach past their own line.
constexpr int DrawnLineMargin = 4;

// Floor division (positions above the canvas are negative).
int FloorDiv(int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// Draws the walked lines First..Last of Block at their places in TextRect:
// DrawText is given the text from the first one's start on, enough of it
// that each of those lines lays out as in the whole text, and a rectangle
// whose bottom makes the last of them its last line.
void DrawWalkedLines(HDC dc, const TCaptionBlock& Block, const TRect& TextRect, int First, int Last, UINT Flags) {
  const int count = static_cast<int>(Block.LineStarts.size());
  const size_t from = static_cast<size_t>(Block.LineStarts[First]);
  const size_t to = Last == count - 1
                        ? Block.Wide.size()
                        : std::min(Block.Wide.size(), static_cast<size_t>(Block.LineStarts[Last]) + DrawTextLineBuffer);
  const int lastTop = TextRect.Top + Last * Block.LineHeight;
  RECT r{TextRect.Left, TextRect.Top + First * Block.LineHeight, TextRect.Right,
         Last == count - 1 ? TextRect.Bottom : lastTop + Block.LineHeight - 1};
  DrawTextW(dc, Block.Wide.data() + from, static_cast<int>(to - from), &r, Flags);
}

}  // namespace

bool MeasureCaption(const TSlideCaption* Caption, TCanvas* Canvas, const TSlide* Slide, int SlideNumber,
                    TCaptionBlock& Block) {
  Block = TCaptionBlock();
  std::string text;
  GetCaptionText(Caption, text);
  if (text.empty()) return false;
  text = ExpandCaptionTags(text, Slide, SlideNumber);
  const bool single = Caption->FSingleLine;

  SelectCaptionFont(Caption, Canvas);
  HDC dc = Canvas->Handle();
  int w = MeasureCaptionWidth(Caption, text);
  // No word may be wider than the block: a piece runs from the character
  // after a cut up to the next blank or carriage return (for a single-line
  // caption, from the text's start). One measure gives the width of every
  // run from the start; widths add up, so a piece is a difference of two.
  std::vector<int> upTo(text.size());
  SIZE whole;
  GetTextExtentExPointA(dc, text.data(), static_cast<int>(text.size()), 0, nullptr, upTo.data(), &whole);
  auto widthBefore = [&](size_t i) { return i ? upTo[i - 1] : 0; };
  size_t pieceStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ' && text[i] != '\r') continue;
    w = std::max(w, widthBefore(i) - (single ? 0 : widthBefore(pieceStart)));
    pieceStart = i + 1;
  }

  Block.Border = Caption->FBorderWidth > 0 ? Caption->FBorderWidth / 2 + 2 : 0;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (!single && text.size() > WalkedTextLength && tm.tmHeight > 0) {
    Block.Wide = TextForDC(dc, text);
    Block.LineStarts = WrapLineStarts(dc, Block.Wide, w);
    Block.LineHeight = tm.tmHeight;
    // As DrawText measures it with DT_EXTERNALLEADING.
    Block.Height = static_cast<int>(Block.LineStarts.size()) * (tm.tmHeight + tm.tmExternalLeading);
  } else {
    UINT calcFlags = DT_WORDBREAK | DT_EXTERNALLEADING | DT_CALCRECT | DT_NOPREFIX | (single ? DT_SINGLELINE : 0);
    RECT calc{0, 0, w, 0};
    Block.Height = DrawTextA(dc, text.data(), static_cast<int>(text.size()), &calc, calcFlags);
  }
  Block.Width = w;
  Block.Text = std::move(text);
  return true;
}

TRect PlaceCaption(const TSlideCaption* Caption, const TCaptionBlock& Block, int AreaWidth, int AreaHeight,
                   TPoint DesignSize, bool PreScaled) {
  const int w = Block.Width, h = Block.Height, b = Block.Border;
  // A zero design dimension would give an endless factor; the position then
  // stays unscaled.
  double fx = 1, fy = 1;
  if (!PreScaled && DesignSize.X != 0 && DesignSize.Y != 0) {
    fx = static_cast<double>(AreaWidth) / DesignSize.X;
    fy = static_cast<double>(AreaHeight) / DesignSize.Y;
  }
  int top = TruncTo<int>(Caption->FTop * fy) + b;
  int left = TruncTo<int>(Caption->FLeft * fx) + b;
  if (top + h > AreaHeight) top = AreaHeight - h + b;
  if (!Caption->FSingleLine && left + w > AreaWidth) left = AreaWidth - w + b;
  switch (Caption->FHorzPlacement) {
    case 1: left = (AreaWidth - w) / 2; break;
    case 2: left = 2; break;
    case 3: left = AreaWidth - w - 2; break;
  }
  switch (Caption->FVertPlacement) {
    case 1: top = (AreaHeight - h) / 2; break;
    case 2: top = 2; break;
    case 3: top = AreaHeight - h - 2; break;
  }
  return TRect(left, top, left + w, top + h);
}

TRect CaptionCover(const TCaptionBlock& Block, const TRect& TextRect) {
  const int b = Block.Border;
  if (!b) return TextRect;
  return TRect(TextRect.Left - b, TextRect.Top - b, TextRect.Right + b, TextRect.Bottom + b);
}

void PaintCaption(const TSlideCaption* Caption, const TCaptionBlock& Block, TCanvas* Canvas, const TRect& TextRect,
                  HRGN Region, TRect& OutRect) {
  const TRect& t = TextRect;
  const std::string& text = Block.Text;
  SelectCaptionFont(Caption, Canvas);
  Canvas->Brush.Color = Caption->FBackColor;
  if (Caption->FTransparent) {
    Canvas->Brush.Style = bsClear;
  } else {
    Canvas->Brush.Style = bsSolid;
    Canvas->FillRect(CaptionCover(Block, t));
  }

  UINT flags = DT_WORDBREAK | DT_NOPREFIX | (Caption->FSingleLine ? DT_SINGLELINE : 0);
  // A stored alignment byte outside 0..2 draws left-aligned rather than
  // adding unrelated DrawText flags.
  if (Caption->FAlignment == 1)
    flags |= DT_CENTER;
  else if (Caption->FAlignment == 2)
    flags |= DT_RIGHT;

  Canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid | TCanvas::csBrushValid);
  HDC dc = Canvas->Handle();
  if (Block.LineStarts.empty()) {
    // The outline only serves the region; without one it need not be made.
    if (Caption->FTransparent && Region) {
      RECT r = t;
      BeginPath(dc);
      DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, flags);
      EndPath(dc);
      AddPathToRegion(Caption, Canvas, Region);
    }
    RECT r = t;
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, flags);
  } else {
    // Only the lines near the canvas's clip box can reach it.
    const int count = static_cast<int>(Block.LineStarts.size());
    const int line = Block.LineHeight;
    int first = 0, last = count - 1;
    RECT clip;
    const int kind = GetClipBox(dc, &clip);
    if (kind == NULLREGION) {
      last = -1;
    } else if (kind != ERROR) {
      const int64_t margin = static_cast<int64_t>(DrawnLineMargin) * line;
      first = std::max(first, FloorDiv(clip.top - margin - t.Top, line));
      last = std::min(last, FloorDiv(clip.bottom + margin - t.Top, line));
    }
    if (first <= last) {
      if (Caption->FTransparent && Region) {
        // Each line's outline becomes a region of its own: the region of one
        // path grows with the product of its edges and its height. With
        // alternate filling a point is inside the whole path when an odd
        // number of the lines' outlines hold it, so the lines' regions
        // combine exactly by exclusive or.
        std::vector<HRGN> lines;
        const bool alternate = GetPolyFillMode(dc) == ALTERNATE;
        for (int k = first; k <= last; k = alternate ? k + 1 : last + 1) {
          BeginPath(dc);
          DrawWalkedLines(dc, Block, t, k, alternate ? k : last, flags);
          EndPath(dc);
          if (HRGN r = PathToRegion(dc)) lines.push_back(r);
        }
        // Pairwise, so that no region is merged again and again.
        for (size_t step = 1; step < lines.size(); step *= 2)
          for (size_t i = 0; i + step < lines.size(); i += 2 * step) {
            CombineRgn(lines[i], lines[i], lines[i + step], RGN_XOR);
            DeleteObject(lines[i + step]);
          }
        if (!lines.empty()) {
          CombineRgn(Region, Region, lines[0], RGN_OR);
          DeleteObject(lines[0]);
        }
      }
      DrawWalkedLines(dc, Block, t, first, last, flags);
    }
  }
  OutRect = t;

  if (Caption->FBorderWidth > 0) {
    OutRect = CaptionCover(Block, t);
    Canvas->Pen.Color = Caption->FBorderColor;
    Canvas->Pen.Width = Caption->FBorderWidth;
    Canvas->Pen.Style = psSolid;
    Canvas->Brush.Style = bsClear;
    Canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csPenValid | TCanvas::csBrushValid);
    dc = Canvas->Handle();
    const POINT corners[5] = {{OutRect.Left, OutRect.Top},
                              {OutRect.Right, OutRect.Top},
                              {OutRect.Right, OutRect.Bottom},
                              {OutRect.Left, OutRect.Bottom},
                              {OutRect.Left, OutRect.Top}};
    if (Region && Caption->FTransparent) {
      // Widening needs a geometric pen, which a one-pixel pen is not; this
      // one strokes like the canvas's pen at every width.
      LOGBRUSH lb{BS_SOLID, ColorToRGB(Caption->FBorderColor), 0};
      HPEN widen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                static_cast<DWORD>(Caption->FBorderWidth), &lb, 0, nullptr);
      HGDIOBJ old = SelectObject(dc, widen);
      BeginPath(dc);
      Polyline(dc, corners, 5);
      EndPath(dc);
      // The stroke's pieces overlap at the corners; alternate filling would
      // cut the overlaps out again.
      int oldFill = SetPolyFillMode(dc, WINDING);
      if (WidenPath(dc)) AddPathToRegion(Caption, Canvas, Region);
      SetPolyFillMode(dc, oldFill);
      AbortPath(dc);
      SelectObject(dc, old);
      DeleteObject(widen);
    }
    Polyline(dc, corners, 5);
  }

  if (Region && !Caption->FTransparent) {
    HRGN rect = CreateRectRgn(OutRect.Left, OutRect.Top, OutRect.Right, OutRect.Bottom);
    if (rect) {
      CombineRgn(Region, Region, rect, RGN_OR);
      DeleteObject(rect);
    }
  }
}

void DrawCaption(const TSlideCaption* Caption, TCanvas* Canvas, int AreaWidth, int AreaHeight, TPoint DesignSize,
                 const TSlide* Slide, int SlideNumber, bool PreScaled, HRGN Region, TRect& OutRect) {
  TCaptionBlock block;
  if (!MeasureCaption(Caption, Canvas, Slide, SlideNumber, block)) {
    OutRect = TRect(0, 0, 0, 0);
    return;
  }
  PaintCaption(Caption, block, Canvas, PlaceCaption(Caption, block, AreaWidth, AreaHeight, DesignSize, PreScaled),
               Region, OutRect);
}
