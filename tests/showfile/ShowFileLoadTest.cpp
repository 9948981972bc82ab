// Show files of all eleven versions, written by the test writer, read back
// into the model field by field.
#include <cmath>

#include "ShowFileFixture.h"
#include "ShowSamples.h"

using namespace showwriter;
using showsamples::OldShow;
using showsamples::RichShow;

namespace {

// Expectations are chosen by feature bit, not by version number. As used here, 0x020 stands for
// field-by-field records with a style sheet, 0x010 for what 7.0 added, 0x004 for HIMETRIC
// coordinates and 0x080 for a stored design size.
uint16_t F(ShowVersion v) { return FlagsOf(v); }

}  // namespace

// The three suites share one fixture and differ in the versions they are instantiated with at the
// end of the file. A test that loads RichShow belongs to FieldRecordVersion, one that loads
// OldShow to OldRecordVersion.
class EveryVersion : public ShowFileTest, public testing::WithParamInterface<ShowVersion> {};
class FieldRecordVersion : public EveryVersion {};
class OldRecordVersion : public EveryVersion {};

TEST_P(EveryVersion, HeaderAndStyleSheet) {
  const ShowVersion v = GetParam();
  const uint16_t f = F(v);
  ASSERT_TRUE(Load((f & 0x020) ? RichShow(v) : OldShow(v)));
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Show->FLoaded);
  EXPECT_FALSE(Show->FModified);
  EXPECT_EQ(Show->FFileName, Folder + "show.bld");
  EXPECT_TRUE(Show->FLoop);
  // The sample sets the cursor flag for every version, so a false here shows that files before 7.0
  // do not deliver it.
  EXPECT_EQ(Show->FShowCursor, (f & 0x010) != 0);
  // The sample asks for 48, which arrives where bit 0x008 is set; the other versions end up with
  // 60. The image list has to follow the same size.
  EXPECT_EQ(Show->FThumbnailSize, (f & 0x008) ? 48 : 60);
  EXPECT_EQ(Thumbs->Height(), Show->FThumbnailSize);
  EXPECT_EQ(Thumbs->Width(), Show->FThumbnailSize);
  ASSERT_EQ(Show->SlideCount(), 2);

  if (!(f & 0x080)) {  // no design size stored: the screen's
    EXPECT_EQ(Show->FDesignSize, vcl::TPoint(ScreenW, ScreenH));
    EXPECT_FLOAT_EQ(Show->FAspectRatio, 0.75f);
    // HIMETRIC counts hundredths of a millimetre with y pointing up, so the 270 x 203 mm screen
    // becomes 27000 by -20300.
    EXPECT_EQ(Show->FDesignSizeHiMetric, vcl::TPoint(ScreenWmm * 100, -ScreenHmm * 100));
  } else if (f & 0x004) {
    EXPECT_EQ(Show->FDesignSizeHiMetric, vcl::TPoint(18709, -13606));
    // The ratio comes from the stored HIMETRIC numbers, about 0.7272, and not from the rounded
    // pixels, where 515 / 710 would give about 0.7254.
    EXPECT_FLOAT_EQ(Show->FAspectRatio, 13606.0f / 18709.0f);
    EXPECT_EQ(Show->FDesignSize, ToDevice(18709, -13606));
    // Worked by hand as a check on ToDevice: 18709 * 1024 / 27000 is 709.6 and 13606 * 768 / 20300
    // is 514.7, rounded to 710 and 515.
    EXPECT_EQ(Show->FDesignSize, vcl::TPoint(710, 515));
  } else {
    vcl::TPoint design = (f & 0x020) ? vcl::TPoint(800, 600) : vcl::TPoint(640, 480);
    EXPECT_EQ(Show->FDesignSize, design);
    TMetricPoint hm = Metrics.DeviceToLogical(TMetricPoint{design.X, design.Y});
    EXPECT_EQ(Show->FDesignSizeHiMetric, vcl::TPoint(hm.X, hm.Y));
  }

  const TStyleSheet& ss = *Show->FStyleSheet;
  if (!(f & 0x020)) {
    // These files carry no style sheet, so the show must keep the defaults it was built with,
    // including the full list of 170 random transitions.
    EXPECT_EQ(ss.FTransition->TransitionNumber, DefaultTransitionNumber);  // untouched
    EXPECT_EQ(ss.FRandomTransitions.size(), 170u);
    return;
  }
  EXPECT_EQ(ss.FBackground->Color, 0x112233);
  EXPECT_EQ(ss.FBackground->Brush_Style, vcl::bsFDiagonal);
  EXPECT_EQ(ss.FBackground->Texture, "c:\\tex\\Paper.bmp");
  EXPECT_TRUE(ss.FBackground->Use_Texture);
  EXPECT_FALSE(ss.FBackground->Texture_Tiled);
  EXPECT_EQ(ss.FTransition->TransitionNumber, 151);
  EXPECT_EQ(ss.FTransition->Milliseconds, 1234);
  EXPECT_EQ(ss.FTransition->Direction, tedLeft);
  // The sample writes Dual as 1 and ThreeD as 0. Before 7.0 neither value reaches the model, and
  // the expected pair is the exact opposite.
  EXPECT_EQ(ss.FTransition->Dual, (f & 0x010) != 0);
  EXPECT_EQ(ss.FTransition->ThreeD, !(f & 0x010));
  EXPECT_EQ(ss.FCaption->FFont.Name, "Arial");
  EXPECT_EQ(ss.FCaption->FFont.Size(), 14);
  ASSERT_EQ(ss.FCaption->FLines.Count(), 1);
  EXPECT_EQ(ss.FCaption->FLines.Strings(0), "sheet");
  // Placements 2 and 3 are kept from 7.0 on and folded to 1 and 1 before.
  EXPECT_EQ(ss.FCaption->FHorzPlacement, (f & 0x010) ? 2 : 1);
  EXPECT_EQ(ss.FCaption->FVertPlacement, (f & 0x010) ? 3 : 1);
  // Stored duration 1: the fore sound's end in 6.0, time elapsed from 7.0.
  EXPECT_EQ(ss.FDuration, (f & 0x010) ? sdTimeElapsed : sdForeSoundEnded);
  EXPECT_EQ(ss.FAdditionalTime, 7000);
  for (int i = 0; i < 3; ++i) {
    const TSlideCaption& e = *ss.FExtraCaptions[i];
    if (f & 0x010) {
      ASSERT_EQ(e.FLines.Count(), 1);
      EXPECT_EQ(e.FLines.Strings(0), "extra" + std::to_string(i));
    } else {
      EXPECT_EQ(e.FLines.Count(), 0);
    }
  }
  if (f & 0x010)
    EXPECT_EQ(ss.FRandomTransitions, (std::vector<uint8_t>{3, 7, 200}));
  else
    EXPECT_EQ(ss.FRandomTransitions.size(), 170u);
  EXPECT_EQ(ss.FBorderWidth, (f & 0x001) ? 3 : 0);
  EXPECT_EQ(ss.FBorderColor, (f & 0x001) ? 0x445566 : 0);
}

// The style sheet's caption and its three extra captions are placed on the
// slides like the slides' own, so they are converted to pixels as theirs are.
TEST_P(FieldRecordVersion, StyleSheetCaptionPositions) {
  const ShowVersion v = GetParam();
  const uint16_t f = F(v);
  const bool hiMetric = f & 0x004;
  struct Pos {
    int32_t Top, Left, Width;
  };
  // Distinct per caption, and within 16 bits for the versions that store that.
  auto stored = [&](int k) {
    // Factors of k keep the captions apart, so a swapped pair is noticed. For k = 0 HIMETRIC gives
    // top -265, left 1058, width 2646; pixels give 10, 40, 90. The largest value, 10584 for k = 3,
    // still fits in 16 bits.
    return hiMetric ? Pos{-265 * (k + 1), 529 * (k + 2), 2646 * (k + 1)} : Pos{10 * (k + 1), 20 * (k + 2), 90 + k};
  };
  WShow show = RichShow(v);
  auto place = [&](WCaption& c, int k) {
    Pos p = stored(k);
    c.Top = p.Top;
    c.Left = p.Left;
    c.Width = p.Width;
  };
  place(show.StyleSheet.Caption, 0);
  for (int i = 0; i < 3; ++i) place(show.StyleSheet.ExtraCaptions[i], i + 1);
  ASSERT_TRUE(Load(show));

  // For HIMETRIC files the expected pixels come from the fixture's own metrics: left 1058 becomes
  // 40 and top -265 becomes 10. Pixel files must come through unchanged.
  auto expectPlaced = [&](const TSlideCaption& c, int k, const char* which) {
    Pos p = stored(k);
    if (hiMetric) {
      vcl::TPoint at = ToDevice(p.Left, p.Top);
      EXPECT_EQ(c.FLeft, at.X) << which;
      EXPECT_EQ(c.FTop, at.Y) << which;
      // A width has no vertical part, so it is converted as the x of a point with y = 0.
      EXPECT_EQ(c.FWidth, ToDevice(p.Width, 0).X) << which;
      EXPECT_GT(c.FTop, 0) << which;  // the upward HIMETRIC axis turned down
    } else {
      EXPECT_EQ(c.FLeft, p.Left) << which;
      EXPECT_EQ(c.FTop, p.Top) << which;
      EXPECT_EQ(c.FWidth, p.Width) << which;
    }
  };
  const TStyleSheet& ss = *Show->FStyleSheet;
  expectPlaced(*ss.FCaption, 0, "sheet caption");
  if (!(f & 0x010)) return;  // no extra captions stored before 7.0
  const char* names[] = {"extra 0", "extra 1", "extra 2"};
  for (int i = 0; i < 3; ++i) expectPlaced(*ss.FExtraCaptions[i], i + 1, names[i]);
}

TEST_P(FieldRecordVersion, Slides) {
  const ShowVersion v = GetParam();
  const uint16_t f = F(v);
  ASSERT_TRUE(Load(RichShow(v)));
  ASSERT_EQ(Show->SlideCount(), 2);
  TSlide& s = Slide(0);
  // The list entry is the file name in lower case without its folder, while FFileName below keeps
  // the case and the path as stored.
  EXPECT_EQ(Show->FSlides->Strings(0), "one.jpg");
  EXPECT_EQ(s.FSlideShow, Show.get());
  EXPECT_EQ(s.FBackground->Color, 0x010203);
  EXPECT_EQ(s.FBackground->Brush_Style, vcl::bsCross);
  EXPECT_FALSE(s.Center);
  EXPECT_EQ(s.FTransition->TransitionNumber, 22);
  EXPECT_EQ(s.FTransition->Milliseconds, 2500);
  EXPECT_EQ(s.Additional_Time, 4000);
  EXPECT_EQ(s.FFileName, "C:\\Pics\\One.JPG");

  if (f & 0x004) {
    // The size is converted like a point, which also turns the negative stored height positive:
    // -7938 gives 300 pixels and 10583 gives 401.
    vcl::TPoint at = ToDevice(529, -265), size = ToDevice(10583, -7938);
    EXPECT_EQ(s.FPicLeft, at.X);
    EXPECT_EQ(s.FPicTop, at.Y);
    EXPECT_EQ(s.FPicWidth, size.X);
    EXPECT_EQ(s.FPicHeight, size.Y);
    EXPECT_EQ(s.FPicWidth, 401);
    EXPECT_EQ(s.FPicHeight, 300);
    // The stored rectangle runs left, top, right, bottom, and each corner is converted on its own.
    vcl::TPoint tl = ToDevice(265, -529), br = ToDevice(2646, -5292);
    EXPECT_EQ(s.FTransitionRect, vcl::TRect(tl.X, tl.Y, br.X, br.Y));
  } else {
    EXPECT_EQ(s.FPicHeight, 300);
    EXPECT_EQ(s.FPicWidth, 400);
    EXPECT_EQ(s.FPicTop, 10);
    EXPECT_EQ(s.FPicLeft, 20);
    // FPicRectStored keeps the numbers as they stood in the file, next to the fields that hold
    // device pixels.
    EXPECT_EQ(s.FPicRectStored.Height, 300);
    EXPECT_EQ(s.FPicRectStored.Left, 20);
    if (f & 0x008) {
      EXPECT_EQ(s.FTransitionRect, vcl::TRect(10, 20, 100, 200));
    }
  }

  // The sample's second caption has no lines. It survives where the file holds a caption count,
  // and the count of two proves it was not dropped.
  ASSERT_EQ(s.FCaptions.size(), (f & 0x008) ? 2u : 1u);
  const TSlideCaption& c = *s.FCaptions[0];
  if (f & 0x004) {
    vcl::TPoint p = ToDevice(2646, -1323);
    EXPECT_EQ(c.FLeft, p.X);
    EXPECT_EQ(c.FTop, p.Y);
    EXPECT_EQ(c.FWidth, ToDevice(13229, 0).X);
    // The stored position stays in HIMETRIC: 13229 here, against roughly 502 pixels in FWidth.
    EXPECT_EQ(c.FPosStored.Width, 13229);
  } else {
    EXPECT_EQ(c.FTop, 50);
    EXPECT_EQ(c.FLeft, 100);
    EXPECT_EQ(c.FWidth, 500);
    EXPECT_EQ(c.FPosStored.Width, 500);
  }
  EXPECT_EQ(c.FFont.Name, "Courier New");
  EXPECT_EQ(c.FFont.Size(), 18);
  EXPECT_EQ(c.FFont.Color, 0x0000FF);
  // The style byte 0x05 has bits 0 and 2 set, which are bold and underline; italic is bit 1 and
  // must stay off.
  EXPECT_TRUE(c.FFont.Style.Contains(vcl::fsBold));
  EXPECT_FALSE(c.FFont.Style.Contains(vcl::fsItalic));
  EXPECT_TRUE(c.FFont.Style.Contains(vcl::fsUnderline));
  EXPECT_EQ(c.FBackColor, 0x00FF00);
  EXPECT_TRUE(c.FTransparent);
  EXPECT_EQ(c.FBorderWidth, 2);
  EXPECT_EQ(c.FBorderColor, 0x123456);
  ASSERT_EQ(c.FLines.Count(), 2);
  EXPECT_EQ(c.FLines.Strings(1), "second line");
  EXPECT_EQ(c.FAlignment, 2);
  EXPECT_EQ(c.FHorzPlacement, (f & 0x010) ? 3 : 1);
  EXPECT_EQ(c.FVertPlacement, 1);
  if (f & 0x008) {
    // From 8.0 a caption has its own options, 0x0C. Earlier files give it those of the slide,
    // 0x41, so the two values in the sample must stay different.
    EXPECT_EQ(c.FStyleSheetOptions.Byte(), 0x0C);
    EXPECT_FALSE(c.FVisible);
    EXPECT_TRUE(c.FSingleLine);
    EXPECT_TRUE(c.FTransitionOnCaption);
    EXPECT_EQ(s.FCaptions[1]->FLines.Count(), 0);
  } else {
    // One caption per slide: the slide's options and its visibility byte.
    EXPECT_EQ(c.FStyleSheetOptions.Byte(), 0x41);
    EXPECT_FALSE(c.FVisible);
    EXPECT_FALSE(c.FSingleLine);
  }

  const TSlideSound& fore = *s.FForeSound;
  EXPECT_TRUE(fore.Play_Sound);
  // The sample holds this path whole and also as a folder and a name padded with blanks and a tab.
  // Whichever the version stores, the same clean path must come out.
  EXPECT_EQ(fore.FFileName, "d:\\snd\\A.wav");
  EXPECT_TRUE(fore.Loop);
  if (f & 0x010) {
    EXPECT_EQ(s.Duration, sdForeSoundSync);
    EXPECT_EQ(fore.FadeOption, foFadeUp);
    EXPECT_EQ(fore.FadeTime, 500);
    EXPECT_EQ(fore.Volume, 128);
    // Start and stop points arrive from 8.0 on; a 7.0 file leaves both at zero although the sample
    // sets them.
    EXPECT_EQ(fore.StartPoint, (f & 0x008) ? 100 : 0);
    EXPECT_EQ(fore.StopPoint, (f & 0x008) ? 900 : 0);
    const TSlideSound& back = *s.FBackSound;
    EXPECT_TRUE(back.Play_Sound);
    EXPECT_EQ(back.FFileName, "d:\\snd\\b.mp3");
    EXPECT_EQ(back.FadeOption, foFadeDown);
    EXPECT_EQ(back.Volume, 7);
    EXPECT_EQ(back.FSoundKind, 1);
    // Quarters have exact binary forms, so these day values survive the trip through the file
    // without rounding.
    EXPECT_DOUBLE_EQ(s.FSchedule->FStart, 40000.25);
    EXPECT_DOUBLE_EQ(s.FSchedule->FEnd, 50000.75);
    EXPECT_DOUBLE_EQ(s.FSchedule->DlyStartTime, 0.25);
    EXPECT_DOUBLE_EQ(s.FSchedule->DlyEndTime, 0.75);
    EXPECT_EQ(s.FSchedule->DayMask.Byte(), 0x15);
  } else {
    // Stored 3: time elapsed, the fore sound fading down over the slide's time.
    EXPECT_EQ(s.Duration, sdTimeElapsed);
    EXPECT_EQ(fore.FadeOption, foFadeDown);
    EXPECT_EQ(fore.Volume, 0);
    // The fade takes its length from the slide's additional time of 4000, not from the 500 in the
    // sample's sound record.
    EXPECT_EQ(fore.FadeTime, 4000);
    EXPECT_TRUE(s.FBackSound->FFileName.empty());
  }
  EXPECT_TRUE(s.Animate);
  EXPECT_TRUE(s.Overlay);
  EXPECT_EQ(s.Rotation, r180);
  EXPECT_EQ(s.Style_Sheet_Options.Byte(), 0x41);
  // Just the first slide has a thumbnail, so it owns image 0 and the list holds one image. The
  // second slide must report -1 below.
  EXPECT_EQ(s.FImageIndex, 0);
  EXPECT_EQ(Thumbs->Count(), 1);
  if (f & 0x008) {
    EXPECT_EQ(s.FCropRect, vcl::TRect(1, 2, 3, 4));
    EXPECT_TRUE(s.FTransitionOnPicture);
    EXPECT_TRUE(s.Spacer);
  } else {
    EXPECT_EQ(s.FCropRect, vcl::TRect());
    EXPECT_FALSE(s.Spacer);
  }
  EXPECT_EQ(s.BorderWidth, (f & 0x002) ? 5 : 0);
  EXPECT_EQ(s.BorderColor, (f & 0x002) ? 0x778899 : 0);

  // The all-default slide reads back as a new slide would be, but before
  // 8.0 its caption without lines is dropped.
  TSlide& d = Slide(1);
  // A newly built slide serves as the reference, so the check on Center follows the model if its
  // default changes.
  TSlide fresh(nullptr);
  EXPECT_TRUE(d.FCaptions.empty());
  EXPECT_EQ(d.Center, fresh.Center);
  EXPECT_EQ(d.Duration, (f & 0x010) ? sdTimeElapsed : sdForeSoundEnded);  // stored 1
  EXPECT_EQ(d.FImageIndex, -1);
  EXPECT_EQ(d.FFileName, "");
  EXPECT_EQ(d.FTransition->TransitionNumber, DefaultTransitionNumber);
  EXPECT_EQ(d.FForeSound->FFileName, "");
}

TEST_P(OldRecordVersion, Slides) {
  const ShowVersion v = GetParam();
  ASSERT_TRUE(Load(OldShow(v)));
  ASSERT_EQ(Show->SlideCount(), 2);
  TSlide& s = Slide(0);
  // The sample's folder is "C:\Old\Pics" without a closing backslash. The part after the last
  // backslash is dropped, leaving "C:\Old\" in front of the name.
  EXPECT_EQ(s.FFileName, "C:\\Old\\Pic.bmp");
  EXPECT_EQ(s.FBackground->Color, 0x00AABB);
  EXPECT_EQ(s.FPicHeight, 100);
  EXPECT_EQ(s.FPicWidth, 200);
  EXPECT_EQ(s.FPicTop, 5);
  EXPECT_EQ(s.FPicLeft, 6);
  EXPECT_FALSE(s.Center);
  ASSERT_EQ(s.FCaptions.size(), 1u);
  const TSlideCaption& c = *s.FCaptions[0];
  ASSERT_EQ(c.FLines.Count(), 2);
  EXPECT_EQ(c.FLines.Strings(0), "old");
  EXPECT_TRUE(c.FVisible);
  EXPECT_EQ(c.FFont.Name, "Courier New");
  EXPECT_EQ(c.FFont.Size(), 12);
  EXPECT_EQ(c.FFont.Color, 0x0000FF);
  EXPECT_TRUE(c.FFont.Style.Contains(vcl::fsBold));
  EXPECT_TRUE(c.FFont.Style.Contains(vcl::fsItalic));
  EXPECT_EQ(c.FBackColor, 0x00FF00);
  EXPECT_FALSE(c.FTransparent);
  EXPECT_EQ(c.FTop, 50);
  EXPECT_EQ(c.FLeft, 60);
  EXPECT_EQ(c.FWidth, 300);
  EXPECT_EQ(c.FHorzPlacement, 0);
  EXPECT_EQ(c.FVertPlacement, 0);
  EXPECT_TRUE(s.FForeSound->Play_Sound);
  EXPECT_EQ(s.FForeSound->FFileName, "c:\\s\\x.wav");
  EXPECT_EQ(s.Duration, sdEnterPressed);
  // The sample stores 5 time steps here and -2 for the second slide. The results 8000 and 1000
  // both fit (steps + 3) * 1000.
  EXPECT_EQ(s.Additional_Time, 8000);
  // Old files hold a combined code: 34 gives transition 2 with the stored block size of 40 as its
  // height, and 45 on the second slide gives 255.
  EXPECT_EQ(s.FTransition->TransitionNumber, 2);
  EXPECT_EQ(s.FTransition->BlockHeight, 40);
  EXPECT_EQ(s.FTransition->BlockWidth, 1200);
  EXPECT_EQ(s.FTransition->Milliseconds, 3000);

  // The stored 20 x 10 bitmap sits unscaled in the middle of a 60 x 60 one.
  ASSERT_EQ(s.FImageIndex, 0);
  vcl::TBitmap thumb;
  ASSERT_TRUE(Thumbs->GetBitmap(0, &thumb));
  // Centring puts the left edge at (60 - 20) / 2 = 20 and the top at (60 - 10) / 2 = 25, so the
  // bitmap covers x 20 to 39 and y 25 to 34. Two opposite corners must have its colour and the
  // pixels just outside each edge must not.
  EXPECT_EQ(thumb.Canvas()->Pixels(20, 25), 0x0000FF);
  EXPECT_EQ(thumb.Canvas()->Pixels(39, 34), 0x0000FF);
  EXPECT_NE(thumb.Canvas()->Pixels(19, 25), 0x0000FF);
  EXPECT_NE(thumb.Canvas()->Pixels(40, 34), 0x0000FF);
  EXPECT_NE(thumb.Canvas()->Pixels(20, 24), 0x0000FF);
  EXPECT_NE(thumb.Canvas()->Pixels(20, 35), 0x0000FF);

  TSlide& s2 = Slide(1);
  EXPECT_TRUE(s2.FCaptions.empty());
  EXPECT_EQ(s2.FTransition->TransitionNumber, 255);
  EXPECT_EQ(s2.Additional_Time, 1000);
  // The old record stores 2 for this value, whereas a 6.0 file reaches the same one from a stored
  // 1.
  EXPECT_EQ(s2.Duration, sdForeSoundEnded);  // taken as stored
  EXPECT_EQ(s2.FImageIndex, -1);
  EXPECT_EQ(Thumbs->Count(), 1);
}

namespace {
// Test names may hold letters, digits and underscores, so the dot is replaced: "8.3" becomes
// "V8_3". Position 1 is right for a major version of one digit.
std::string ParamName(const testing::TestParamInfo<ShowVersion>& i) {
  std::string n = VersionName(i.param);
  n[1] = '_';
  return "V" + n;
}
// Splits the versions by bit 0x020, so each one lands in exactly one of the two record suites and
// a version added to AllShowVersions is picked up by itself.
std::vector<ShowVersion> VersionsWhere(bool fieldRecords) {
  std::vector<ShowVersion> out;
  for (ShowVersion v : AllShowVersions)
    if (((F(v) & 0x020) != 0) == fieldRecords) out.push_back(v);
  return out;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(ShowFile, EveryVersion, testing::ValuesIn(AllShowVersions), ParamName);
INSTANTIATE_TEST_SUITE_P(ShowFile, FieldRecordVersion, testing::ValuesIn(VersionsWhere(true)), ParamName);
INSTANTIATE_TEST_SUITE_P(ShowFile, OldRecordVersion, testing::ValuesIn(VersionsWhere(false)), ParamName);
