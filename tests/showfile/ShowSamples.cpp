/*
 * Builds descriptions of shows as plain values, which a test may alter before the writer turns
 * them into bytes. Two builders cover the two record families, and a third gives a nearly empty
 * show to start from. Fields are filled even where the chosen version does not store them, so the
 * tests can tell a value that was read from a default that was kept. The load tests repeat these
 * numbers as expectations, so a change here needs the same change there.
 */
#include "ShowSamples.h"

using namespace showwriter;

namespace showsamples {

namespace {
uint16_t F(ShowVersion v) { return FlagsOf(v); }
}  // namespace

std::vector<uint8_t> SmallBitmap(int w, int h, uint32_t color) {
  return MakeBitmapFile(w, h, [color](int, int) { return color; });
}

WShow RichShow(ShowVersion v) {
  // One flag sets the unit of all coordinates below. In HIMETRIC y points up, so tops and heights
  // are negative there: -265 lies at about 10 pixels.
  const bool hiMetric = F(v) & 0x004;
  WShow show;
  show.Version = v;
  show.Loop = 1;
  show.ThumbnailSize = 48;
  show.Skipped = {9, 9, 9, 9, 9};
  show.DesignX = hiMetric ? 18709 : 800;
  show.DesignY = hiMetric ? -13606 : 600;
  show.ShowCursor = 1;

  WStyleSheet& ss = show.StyleSheet;
  // In order: colour, brush style, texture file, use texture, tiled. Style 4 reads back as
  // bsFDiagonal.
  ss.Background = {0x112233, 4, "c:\\tex\\Paper.bmp", 1, 0};
  ss.Transition.Number = 151;
  ss.Transition.Milliseconds = 1234;
  ss.Transition.Direction = 2;
  ss.Transition.Dual = 1;
  ss.Transition.ThreeD = 0;
  ss.Caption.FontName = "Arial";
  ss.Caption.FontSize = 14;
  ss.Caption.Lines = {"sheet"};
  // Placements 2 and 3 are chosen because files before 7.0 cannot keep them; both read back as 1.
  ss.Caption.HorzPlacement = 2;
  ss.Caption.VertPlacement = 3;
  ss.Duration = 1;
  ss.AdditionalTime = 7000;
  for (int i = 0; i < 3; ++i) ss.ExtraCaptions[i].Lines = {"extra" + std::to_string(i)};
  ss.RandomTransitions = {3, 7, 200};
  ss.BorderWidth = 3;
  ss.BorderColor = 0x445566;

  WSlide s;
  s.Background = {0x010203, 6, "", 0, 1};
  s.Center = 0;
  s.Transition.Number = 22;
  s.Transition.Milliseconds = 2500;
  s.Duration = (F(v) & 0x010) ? 4 : 3;  // sdForeSoundSync; before 7.0 the fade-down rule
  s.AdditionalTime = 4000;
  s.PicFolder = "C:\\Pics\\";
  s.PicName = "One.JPG";
  s.PicHeight = hiMetric ? -7938 : 300;
  s.PicWidth = hiMetric ? 10583 : 400;
  s.PicTop = hiMetric ? -265 : 10;
  s.PicLeft = hiMetric ? 529 : 20;
  s.CaptionVisible = 0;
  WCaption c;
  c.Top = hiMetric ? -1323 : 50;
  c.Left = hiMetric ? 2646 : 100;
  c.Width = hiMetric ? 13229 : 500;
  c.FontName = "Courier New";
  c.FontSize = 18;
  c.FontColor = 0x0000FF;
  c.FontStyle = 0x05;
  c.BackColor = 0x00FF00;
  c.Transparent = 1;
  c.BorderWidth = 2;
  c.BorderColor = 0x123456;
  c.Lines = {"first line", "second line"};
  c.Alignment = 2;
  c.HorzPlacement = 3;
  c.VertPlacement = 1;
  c.StyleSheetOptions = 0x0C;
  c.Visible = 0;
  c.SingleLine = 1;
  c.TransitionOnCaption = 1;
  s.Captions = {c};
  if (F(v) & 0x008) {
    WCaption c2;
    c2.Lines = {};  // kept: files with a caption count keep empty captions
    s.Captions.push_back(c2);
  }
  // In order: play, file, fade option, fade time, volume, loop, start and stop. Fade option 1 is
  // fading up and 2, used for the back sound, fading down.
  s.ForeSound = {1, "d:\\snd\\A.wav", 1, 500, 128, 1, 100, 900};
  s.BackSound = {1, "d:\\snd\\b.mp3", 2, 50, 7, 0, 0, 0};
  s.Schedule = {40000.25, 50000.75, 0.25, 0.75, 0x15};
  // The blanks here and the tab in the name are deliberate: the loaded path must have neither.
  s.ForeSoundFolder = " d:\\snd\\ ";
  s.ForeSoundName = "A.wav\t";
  s.Animate = 1;
  s.Spare = 1;
  s.Overlay = 1;
  s.Rotation = 2;
  s.StyleSheetOptions = 0x41;
  s.Thumbnail = SmallBitmap(8, 6, 0x00FF0000);
  s.CropRect = {1, 2, 3, 4};
  s.TransitionRect = hiMetric ? std::array<int32_t, 4>{265, -529, 2646, -5292} : std::array<int32_t, 4>{10, 20, 100, 200};
  s.TransitionOnPicture = 1;
  s.Spacer = 1;
  s.BorderWidth = 5;
  s.BorderColor = 0x778899;
  show.Slides.push_back(s);
  // Placed after the rich slide, it would show values leaking from one slide into the next.
  show.Slides.push_back(WSlide{});  // all defaults
  return show;
}

WShow OldShow(ShowVersion v) {
  WShow show;
  show.Version = v;
  show.Loop = 1;
  show.DesignX = 640;
  show.DesignY = 480;
  WSlide s;
  s.PicFolder = "C:\\Old\\Pics";  // no trailing backslash: loses "Pics"
  s.PicName = "Pic.bmp";
  s.Background.Color = 0x00AABB;
  s.PicHeight = 100;
  s.PicWidth = 200;
  s.PicTop = 5;
  s.PicLeft = 6;
  s.Center = 0;
  WCaption c;
  c.FontName = "Courier New";
  c.FontSize = 12;
  c.FontColor = 0x0000FF;
  // Bits 0 and 1, bold and italic.
  c.FontStyle = 3;
  c.BackColor = 0x00FF00;
  c.Top = 50;
  c.Left = 60;
  c.Width = 300;
  c.Lines = {"old", "caption"};
  s.Captions = {c};
  s.OldTransitionCode = 34;
  s.OldBlockSize = 40;
  s.ForeSound.PlaySound = 1;
  s.ForeSoundFolder = " c:\\s\\ ";
  s.ForeSoundName = "x.wav ";
  s.Duration = 0;
  s.OldTimeSteps = 5;
  // The writer emits this byte for 5.2 alone. A reader that missed it would take 0xEE for the
  // start of the next field.
  s.OldSpare = 0xEE;
  s.Thumbnail = SmallBitmap(20, 10, 0x000000FF);
  show.Slides.push_back(s);
  WSlide s2;
  s2.OldTransitionCode = 45;
  // With -2 steps the slide still gets a positive time, 1000.
  s2.OldTimeSteps = -2;
  s2.OldCaptionFlag = 1;  // a caption flag without lines adds no caption
  s2.Duration = 2;
  show.Slides.push_back(s2);
  return show;
}

WShow OneSlide(ShowVersion v) {
  WShow show;
  show.Version = v;
  show.DesignX = 800;
  show.DesignY = 600;
  show.Slides.resize(1);
  return show;
}

}  // namespace showsamples
