/*
 * Turns a slide caption into text and paints it, in a fixed order: join the lines, expand the
 * tags, find the block's width, let GDI work out the height, place the block, then fill, write and
 * frame it. The text functions have no state of their own, while DrawCaption changes the font,
 * brush and pen of the canvas it is given and leaves them changed. Canvas settings must be
 * realised through RequiredState before a raw GDI call uses the device context. The slide's region
 * grows by outlines for a transparent caption and by a whole rectangle for an opaque one.
 */
#include "player/CaptionDraw.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// Toward zero, kept inside the Integer range whatever a file's sizes give.
int TruncToInt(double v) {
  // NaN is the one value unequal to itself; it would pass through the clamp, and converting it to
  // int is undefined.
  if (!(v == v)) return 0;
  v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                 static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(std::trunc(v));
}

// The key is lower-cased for the comparisons, but a name that matches none of them goes to
// FormatDateTime as typed. The single letters s, f, p and e are therefore taken before they can
// act as date formats. For a file stored as "Beach.JPG", f gives "Beach" and e gives "JPG" without
// the dot.
std::string TagValue(const std::string& Name, const TSlide* Slide, int SlideNumber) {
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
  return FormatDateTime(Name, Now());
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
  size_t pos = 0;
  for (;;) {
    size_t open = Text.find(CaptionTagOpen, pos);
    // A missing opener is passed on as a missing closer, so one test ends the loop for both. In
    // "No «s»" the brackets are at 3 and 5, and the name is the one character at 4.
    size_t close = open == std::string::npos ? open : Text.find(CaptionTagClose, open + 1);
    if (close == std::string::npos) break;
    out.append(Text, pos, open - pos);
    out += TagValue(Text.substr(open + 1, close - open - 1), Slide, SlideNumber);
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

void DrawCaption(const TSlideCaption* Caption, TCanvas* Canvas, int AreaWidth, int AreaHeight, TPoint DesignSize,
                 const TSlide* Slide, int SlideNumber, bool PreScaled, HRGN Region, TRect& OutRect) {
  std::string text;
  GetCaptionText(Caption, text);
  if (text.empty()) {
    OutRect = TRect(0, 0, 0, 0);
    return;
  }
  text = ExpandCaptionTags(text, Slide, SlideNumber);
  const bool single = Caption->FSingleLine;

  SelectCaptionFont(Caption, Canvas);
  int w = MeasureCaptionWidth(Caption, text);
  // No word may be wider than the block: a piece runs from the character
  // after a cut up to the next blank or carriage return.
  std::string cut = text + ' ';
  // The blank appended to the text closes the last piece. A single-line caption measures from the
  // start each time, so its last measurement covers the whole text.
  size_t pieceStart = 0;
  for (size_t i = 0; i < cut.size(); ++i) {
    if (cut[i] != ' ' && cut[i] != '\r') continue;
    size_t from = single ? 0 : pieceStart;
    w = std::max(w, Canvas->TextWidth(cut.substr(from, i - from)));
    pieceStart = i + 1;
  }

  // Distance from the text block to the centre line of the frame: half the pen plus two pixels, so
  // a border of 5 gives 4. Without a border it is 0.
  const int b = Caption->FBorderWidth > 0 ? Caption->FBorderWidth / 2 + 2 : 0;
  HDC dc = Canvas->Handle();
  UINT calcFlags = DT_WORDBREAK | DT_EXTERNALLEADING | DT_CALCRECT | DT_NOPREFIX | (single ? DT_SINGLELINE : 0);
  RECT calc{0, 0, w, 0};
  // DT_CALCRECT draws nothing; the call returns the height of the text wrapped at w, which must be
  // final by now.
  const int h = DrawTextA(dc, text.data(), static_cast<int>(text.size()), &calc, calcFlags);

  // A zero design dimension would give an endless factor; the position then
  // stays unscaled.
  double fx = 1, fy = 1;
  if (!PreScaled && DesignSize.X != 0 && DesignSize.Y != 0) {
    fx = static_cast<double>(AreaWidth) / DesignSize.X;
    fy = static_cast<double>(AreaHeight) / DesignSize.Y;
  }
  int top = TruncToInt(Caption->FTop * fy) + b;
  int left = TruncToInt(Caption->FLeft * fx) + b;
  if (top + h > AreaHeight) top = AreaHeight - h + b;
  if (!single && left + w > AreaWidth) left = AreaWidth - w + b;
  // Placements 1 to 3 replace the scaled position by centred, near edge or far edge, two pixels
  // in. Other values keep the position worked out above; the vertical switch does the same.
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
  TRect t(left, top, left + w, top + h);

  Canvas->Brush.Color = Caption->FBackColor;
  if (Caption->FTransparent) {
    Canvas->Brush.Style = bsClear;
  } else {
    Canvas->Brush.Style = bsSolid;
    Canvas->FillRect(TRect(left - b, top - b, left + w + b, top + h + b));
  }

  UINT flags = DT_WORDBREAK | DT_NOPREFIX | (single ? DT_SINGLELINE : 0);
  // A stored alignment byte outside 0..2 draws left-aligned rather than
  // adding unrelated DrawText flags.
  if (Caption->FAlignment == 1) flags |= DT_CENTER;
  else if (Caption->FAlignment == 2) flags |= DT_RIGHT;

  // The brush has changed since the font was selected, so the state is realised again and the
  // handle fetched anew before GDI draws.
  Canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid | TCanvas::csBrushValid);
  dc = Canvas->Handle();
  if (Caption->FTransparent) {
    RECT r = t;
    // Text drawn between BeginPath and EndPath is recorded, not shown. This pass supplies the
    // outlines for the region, and the DrawTextA below puts the text on the canvas.
    BeginPath(dc);
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, flags);
    EndPath(dc);
    AddPathToRegion(Caption, Canvas, Region);
  }
  RECT r = t;
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, flags);
  OutRect = t;

  if (Caption->FBorderWidth > 0) {
    OutRect = TRect(t.Left - b, t.Top - b, t.Right + b, t.Bottom + b);
    Canvas->Pen.Color = Caption->FBorderColor;
    Canvas->Pen.Width = Caption->FBorderWidth;
    Canvas->Pen.Style = psSolid;
    Canvas->Brush.Style = bsClear;
    Canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csPenValid | TCanvas::csBrushValid);
    dc = Canvas->Handle();
    // Polyline does not close a figure, so the first corner is repeated.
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
      // The canvas's pen goes back first: GDI does not delete a selected pen, and the visible
      // frame below is drawn with the canvas's own.
      SelectObject(dc, old);
      DeleteObject(widen);
    }
    Polyline(dc, corners, 5);
  }

  if (Region && !Caption->FTransparent) {
    HRGN rect = CreateRectRgn(OutRect.Left, OutRect.Top, OutRect.Right, OutRect.Bottom);
    if (rect) {
      // CombineRgn copies the rectangle into Region, so the temporary region still has to be
      // deleted.
      CombineRgn(Region, Region, rect, RGN_OR);
      DeleteObject(rect);
    }
  }
}
