// The show file's edge cases: signatures, mappings, old transition codes,
// thumbnails, relative paths and the HIMETRIC conversion.
#include <cstdlib>

#include "ShowFileFixture.h"
#include "ShowSamples.h"
#include "vcl/SysUtils.h"

using namespace showwriter;

using showsamples::OneSlide;

TEST_F(ShowFileTest, SignatureLengthMustMatchExactly) {
  WShow show = OneSlide(ShowVersion::V8_3);
  // The filler after the signature must not matter to the check; only the length and the text do.
  show.SignatureFill = 'x';  // arbitrary bytes up to offset 40
  show.DesignX = 18709;
  show.DesignY = -13606;
  ASSERT_TRUE(Load(show));
  EXPECT_EQ(Show->SlideCount(), 1);
  EXPECT_TRUE(Messages().empty());

  show.SignatureLength = 21;
  std::string defaultName = TSlideShow(nullptr, nullptr).FFileName;
  // A wrong length is reported by the return value and a single message, not by an exception, and
  // the refused file's name is not taken over.
  EXPECT_FALSE(Load(show));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Kind, TShowFileMessage::NotAShow);
  EXPECT_EQ(Messages()[0].Text,
            "File " + Folder + "show.bld is not a slide show file or is from a later version of Quorvelanthimbra");
  EXPECT_EQ(Show->SlideCount(), 0);
  EXPECT_FALSE(Show->FLoaded);
  EXPECT_NE(Show->FFileName, Folder + "show.bld");

  // Nothing but a signature (or less) is not an error either way.
  WShow bare = OneSlide(ShowVersion::V2_0);
  // Thirty bytes load as a show without slides. One byte less, or an empty file, gives false,
  // still without an exception.
  EXPECT_TRUE(Load(Truncated(WriteShow(bare), 30)));
  EXPECT_EQ(Show->SlideCount(), 0);
  EXPECT_FALSE(Load(Truncated(WriteShow(bare), 29)));
  EXPECT_FALSE(Load(std::vector<uint8_t>{}));
}

TEST_F(ShowFileTest, MissingFileIsToldAndLeavesTheShowAlone) {
  // Goes straight to the loader with a name the test never saves, so the open itself has to fail.
  EXPECT_FALSE(Show->LoadFromFile(Folder + "nothing.bld"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Kind, TShowFileMessage::MissingFile);
  EXPECT_EQ(Messages()[0].Text, "Slide Show file " + Folder + "nothing.bld cannot be found.");
  EXPECT_EQ(Messages()[0].Caption, "Missing File");
  EXPECT_FALSE(Show->FLoaded);
}

TEST_F(ShowFileTest, TheSpareByteOf52RecordsIsPartOfTheLayout) {
  WShow show = OneSlide(ShowVersion::V5_2);
  show.Slides.resize(2);
  // A value other than zero makes the spare byte count: it must be skipped under 5.2 and not taken
  // for the start of the next field.
  show.Slides[0].OldSpare = 0x01;
  ASSERT_TRUE(Load(show));
  EXPECT_EQ(Show->SlideCount(), 2);
  // The same bytes under the 5.0 signature put the spare byte where the
  // caption list begins; the list markers no longer line up.
  std::vector<uint8_t> bytes = WriteShow(show);
  std::string sig50 = SignatureOf(ShowVersion::V5_0);
  // The signature text starts at byte 1, so byte 0 keeps the value written for 5.2. Everything
  // after the signature stays the same, and only the version the reader picks differs.
  std::copy(sig50.begin(), sig50.end(), bytes.begin() + 1);
  EXPECT_THROW(Load(bytes), vcl::EReadError);
}

TEST_F(ShowFileTest, InlineForeSoundDurationMapping) {
  struct Row {
    uint8_t stored;
    TSlideDurationType duration;
    TFadeOption fade;
    uint16_t volume;
    int32_t fadeTime;
  };
  // Codes 3 and 4 pack two settings into one byte: the slide ends on time and its sound fades.
  // Code 3 gives volume 0 with a fade down, code 4 gives 255 with a fade up, and both take the
  // fade time from the slide's additional time.
  const Row rows[] = {
      {0, sdEnterPressed, foNone, 255, 0},   {1, sdForeSoundEnded, foNone, 255, 0},
      {2, sdTimeElapsed, foNone, 255, 0},    {3, sdTimeElapsed, foFadeDown, 0, 6500},
      {4, sdTimeElapsed, foFadeUp, 255, 6500}, {5, sdBackSoundSync, foNone, 255, 0},
      {6, sdTimeElapsed, foNone, 255, 0},  // past the enumeration: the default
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.stored));
    WShow show = OneSlide(ShowVersion::V6_0);
    show.Slides[0].Duration = r.stored;
    // Set for every row, so a fade time of 0 proves that the other codes don't pick it up. The
    // slide's own Additional_Time keeps the 6500 in all of them.
    show.Slides[0].AdditionalTime = 6500;
    ASSERT_TRUE(Load(show));
    TSlide& s = Slide(0);
    EXPECT_EQ(s.Duration, r.duration);
    EXPECT_EQ(s.FForeSound->FadeOption, r.fade);
    EXPECT_EQ(s.FForeSound->Volume, r.volume);
    EXPECT_EQ(s.FForeSound->FadeTime, r.fadeTime);
    EXPECT_EQ(s.Additional_Time, 6500);
  }
}

TEST_F(ShowFileTest, OldTransitionCodes) {
  struct Expect {
    uint8_t number;
    // Entries in the table below that give only a number expect no direction.
    TTEEffectDirection direction = tedNone;
  };
  // Covers all 256 byte values: what has no case of its own, 42 and up, is expected as 255.
  // Several old codes share one new number, such as 1 to 8, which all become 151 and differ only
  // in direction.
  auto expected = [](int code) -> Expect {
    switch (code) {
      case 0: return {55};
      case 1: case 6: return {151, tedRight};
      case 2: case 5: return {151, tedLeft};
      case 3: case 7: return {151, tedDown};
      case 4: case 8: return {151, tedUp};
      case 9: case 11: case 13: case 16: case 28: case 30: case 40: return {58};
      case 10: case 12: case 14: case 15: case 27: case 29: case 41: return {61};
      case 17: return {62};
      case 38: return {57};
      case 18: return {45};
      case 21: return {46};
      case 19: return {47};
      case 20: return {48};
      case 22: return {50};
      case 23: return {51};
      case 24: return {52};
      case 25: return {53};
      case 26: case 39: return {24};
      case 31: return {90};
      case 32: case 33: return {17};
      case 34: return {2};
      case 35: return {0};
      case 36: return {1};
      case 37: return {54, tedDown};
      default: return {255};
    }
  };
  WShow show = OneSlide(ShowVersion::V5_0);
  show.Slides.clear();
  // One slide per byte value goes into a single show, so the slide index is the old code and one
  // load checks the whole table.
  for (int code = 0; code < 256; ++code) {
    WSlide s;
    s.OldTransitionCode = static_cast<uint8_t>(code);
    s.OldBlockSize = 40;
    show.Slides.push_back(s);
  }
  ASSERT_TRUE(Load(show));
  ASSERT_EQ(Show->SlideCount(), 256);
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const TTransition& t = *Slide(code).FTransition;
    Expect e = expected(code);
    EXPECT_EQ(t.TransitionNumber, e.number);
    EXPECT_EQ(t.Direction, e.direction);
    EXPECT_EQ(t.Milliseconds, 3000);
    // The stored block size of 40 reaches only codes 34 and 36. Code 34 gives strips 1200 wide and
    // 40 high, code 36 gives squares of 40 by 40, and the rest keep 100 by 100 although their
    // slides store 40 too.
    EXPECT_EQ(t.BlockHeight, code == 34 || code == 36 ? 40 : 100);
    EXPECT_EQ(t.BlockWidth, code == 34 ? 1200 : code == 36 ? 40 : 100);
  }
}

TEST_F(ShowFileTest, OldRecordShortStringsAreClampedToTheirField) {
  WShow show = OneSlide(ShowVersion::V4_0);
  WSlide& s = show.Slides[0];
  s.Captions.resize(1);
  s.Captions[0].Lines = {"text"};
  s.Captions[0].FontName = std::string(40, 'F');  // the field holds 33
  s.PicName = "pic.jpg";
  // The patches overwrite length bytes in the finished record. The font name claims 200 characters
  // but must stop at the 33 its field holds, otherwise bytes of the neighbouring fields would end
  // up in the name.
  s.OldRecordPatches[0x218] = 200;  // font name length past its room
  s.OldRecordPatches[0x100] = 255;  // name length past its characters
  s.OldTimeSteps = -2;
  ASSERT_TRUE(Load(show));
  const TSlide& slide = Slide(0);
  ASSERT_EQ(slide.FCaptions.size(), 1u);
  EXPECT_EQ(slide.FCaptions[0]->FFont.Name, std::string(33, 'F'));
  EXPECT_EQ(slide.FFileName.size(), 255u);
  // The name takes its full claimed length of 255. Only its start is known text, so only the first
  // seven characters are compared.
  EXPECT_EQ(slide.FFileName.substr(0, 7), "pic.jpg");
  // The time step count of -2 must not come through as a negative time; the slide gets 1000.
  EXPECT_EQ(slide.Additional_Time, 1000);
}

TEST_F(ShowFileTest, RandomListOfNoEntriesIsFollowedDirectly) {
  WShow show = OneSlide(ShowVersion::V8_3);
  show.StyleSheet.RandomTransitions = {};
  // The border values show whether the reader is still in step after the empty list. 0x0A0B0C has
  // a different value in each byte, so a shift by even one byte would change the colour.
  show.StyleSheet.BorderWidth = 9;
  show.StyleSheet.BorderColor = 0x0A0B0C;
  ASSERT_TRUE(Load(show));
  EXPECT_TRUE(Show->FStyleSheet->FRandomTransitions.empty());
  EXPECT_EQ(Show->FStyleSheet->FBorderWidth, 9);
  EXPECT_EQ(Show->FStyleSheet->FBorderColor, 0x0A0B0C);
  EXPECT_EQ(Show->SlideCount(), 1);
}

TEST_F(ShowFileTest, ThumbnailLengthsOfNoneAndBelowZero) {
  WShow show = OneSlide(ShowVersion::V8_3);
  show.Slides.resize(3);
  show.Slides[0].ThumbnailLength = 0;
  // A length below zero counts as no thumbnail, just like 0. Used as a byte count it would move
  // the reader to the wrong place and spoil what is read afterwards.
  show.Slides[1].ThumbnailLength = -5;
  // Two colours split at the middle make the stretching visible, and 70 by 30 has other
  // proportions than the cell.
  show.Slides[2].Thumbnail = MakeBitmapFile(70, 30, [](int x, int) { return x < 35 ? 0x0000FFu : 0xFF0000u; });
  for (WSlide& s : show.Slides) s.CropRect = {7, 8, 9, 10};
  ASSERT_TRUE(Load(show));
  ASSERT_EQ(Show->SlideCount(), 3);
  EXPECT_EQ(Slide(0).FImageIndex, -1);
  EXPECT_EQ(Slide(1).FImageIndex, -1);
  // The index counts stored thumbnails, not slides: the third slide is the first one to have a
  // picture.
  EXPECT_EQ(Slide(2).FImageIndex, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Slide(i).FCropRect, vcl::TRect(7, 8, 9, 10)) << i;
  // Stretched over the whole cell.
  vcl::TBitmap cell;
  ASSERT_TRUE(Thumbs->GetBitmap(0, &cell));
  EXPECT_EQ(cell.Width(), 60);
  // Row 58 lies below the 30 rows of the source. Together with the opposite corner on the next
  // line it shows that the picture fills the cell instead of keeping its proportions.
  EXPECT_EQ(cell.Canvas()->Pixels(2, 58), 0x0000FF);
  EXPECT_EQ(cell.Canvas()->Pixels(57, 1), 0xFF0000);

  // Without a thumbnail list the bitmap is still read, and no index is kept.
  Show = std::make_unique<TSlideShow>(nullptr, nullptr);
  ASSERT_TRUE(Show->LoadFromFile(Save(WriteShow(show))));
  EXPECT_EQ(Slide(2).FImageIndex, -1);
  EXPECT_EQ(Slide(2).FCropRect, vcl::TRect(7, 8, 9, 10));
}

TEST_F(ShowFileTest, ColourOnlyStyleSheetBackground) {
  WShow show = OneSlide(ShowVersion::V7_0);
  show.StyleSheet.ColorOnlyBackground = true;
  show.StyleSheet.Background.Color = 0x00C0FFEE;
  // Differs from the expected bsClear, so a style that slipped through would be noticed.
  show.StyleSheet.Background.BrushStyle = 5;
  show.StyleSheet.Transition.Number = 151;
  show.StyleSheet.AdditionalTime = 1234;
  show.Slides[0].PicName = "after.jpg";
  ASSERT_TRUE(Load(show));
  const TBackground& b = *Show->FStyleSheet->FBackground;
  EXPECT_EQ(b.Color, 0x00C0FFEE);
  EXPECT_EQ(b.Brush_Style, vcl::bsClear);  // the failed attempt leaves nothing behind
  EXPECT_TRUE(b.Texture.empty());
  // The reader first tries the full background and then falls back to the colour alone. The
  // transition, the time and the slide's name come out right only if it resumes at the proper
  // place after that.
  EXPECT_EQ(Show->FStyleSheet->FTransition->TransitionNumber, 151);
  EXPECT_EQ(Show->FStyleSheet->FAdditionalTime, 1234);
  ASSERT_EQ(Show->SlideCount(), 1);
  EXPECT_EQ(Slide(0).FFileName, "after.jpg");
}

TEST_F(ShowFileTest, EnumerationBytesPastTheirRangeReadAsDefaults) {
  WShow show = OneSlide(ShowVersion::V8_3);
  WSlide& s = show.Slides[0];
  // Each field falls back on its own and the load still succeeds, so one bad byte doesn't cost the
  // user the show.
  s.Background.BrushStyle = 8;
  s.Rotation = 4;
  // The fallback is not simply zero: an unknown duration becomes sdTimeElapsed, and transition
  // number 200 becomes 169.
  s.Duration = 6;
  s.ForeSound.FadeOption = 3;
  s.Transition.Direction = 11;
  s.Transition.PassSetting = 3;
  s.Transition.Number = 200;
  WCaption c;
  c.Alignment = 3;
  c.HorzPlacement = 4;
  c.VertPlacement = 255;
  c.Lines = {"x"};
  s.Captions = {c};
  ASSERT_TRUE(Load(show));
  const TSlide& t = Slide(0);
  EXPECT_EQ(t.FBackground->Brush_Style, vcl::bsClear);
  EXPECT_EQ(t.Rotation, r0);
  EXPECT_EQ(t.Duration, sdTimeElapsed);
  EXPECT_EQ(t.FForeSound->FadeOption, foNone);
  EXPECT_EQ(t.FTransition->Direction, tedNone);
  EXPECT_EQ(t.FTransition->PassSetting, teOnePass);
  EXPECT_EQ(t.FTransition->TransitionNumber, 169);
  EXPECT_EQ(t.FCaptions[0]->FAlignment, 0);
  EXPECT_EQ(t.FCaptions[0]->FHorzPlacement, 0);
  EXPECT_EQ(t.FCaptions[0]->FVertPlacement, 0);
}

TEST_F(ShowFileTest, RelativePathsUseTheLoadedFilesFolder) {
  const std::string leaf = "Rel.BLD";
  const std::string lowerFolder = vcl::LowerCase(Folder);
  // The checks below tell a lowered folder from an unchanged one. In a folder without capitals the
  // two would be equal and the test would prove nothing.
  ASSERT_NE(lowerFolder, Folder) << "the temporary folder should have capitals";

  WShow show = OneSlide(ShowVersion::V8_3);
  show.RelativePaths = 1;
  show.StyleSheet.Background.UseTexture = 1;
  show.StyleSheet.Background.Texture = "z:\\t\\Sheet.bmp";
  show.Slides.resize(2);
  WSlide& s = show.Slides[0];
  // With relative paths on, the stored folder is dropped and only the name is kept:
  // "x:\Elsewhere\" and "Pic.JPG" become the show's folder plus "Pic.JPG".
  s.PicFolder = "x:\\Elsewhere\\";
  s.PicName = "Pic.JPG";
  s.Background.UseTexture = 1;
  s.Background.Texture = "z:\\t\\Tex.bmp";
  s.ForeSound.Path = "y:\\snd\\Song.mp3";
  s.BackSound.Path = "y:\\snd\\";  // no name: no sound at all
  show.Slides[1].Background.Texture = "z:\\t\\Unused.bmp";  // Use_Texture off
  ASSERT_TRUE(Load(WriteShow(show), leaf));
  EXPECT_TRUE(RelativePaths);
  EXPECT_EQ(ShowFolder, Folder);
  // Pictures and textures in use get the folder in lower case while the file name keeps its
  // capitals. Sounds get the folder unchanged, so the two kinds must be compared with different
  // strings.
  EXPECT_EQ(Show->FStyleSheet->FBackground->Texture, lowerFolder + "Sheet.bmp");
  const TSlide& t = Slide(0);
  EXPECT_EQ(t.FFileName, lowerFolder + "Pic.JPG");
  EXPECT_EQ(t.FBackground->Texture, lowerFolder + "Tex.bmp");
  EXPECT_EQ(t.FForeSound->FFileName, Folder + "Song.mp3");
  EXPECT_EQ(t.FBackSound->FFileName, "");
  // An empty name must stay empty; joined with the folder it would look like a picture to load.
  EXPECT_EQ(Slide(1).FFileName, "");  // a slide without picture keeps none
  // A texture that is switched off is still moved to the show's folder, but here the folder keeps
  // its case.
  EXPECT_EQ(Slide(1).FBackground->Texture, Folder + "Unused.bmp");

  // The inline fore sound of older files takes the folder as passed.
  WShow old = OneSlide(ShowVersion::V6_0);
  old.RelativePaths = 1;
  old.Slides[0].ForeSoundFolder = "q:\\old\\";
  // The blanks around the name must go before it is joined to a folder, in both modes.
  old.Slides[0].ForeSoundName = " Tune.wav ";
  ASSERT_TRUE(Load(WriteShow(old), leaf));
  EXPECT_EQ(Slide(0).FForeSound->FFileName, Folder + "Tune.wav");

  // The same file without the flag keeps its stored folder. RelativePaths is a global that was
  // true until now, so this load must also set it back.
  old.RelativePaths = 0;
  ASSERT_TRUE(Load(WriteShow(old), leaf));
  EXPECT_FALSE(RelativePaths);
  EXPECT_EQ(Slide(0).FForeSound->FFileName, "q:\\old\\Tune.wav");
}

TEST_F(ShowFileTest, HiMetricOnTheRealScreenRoundTrips) {
  SetScreenMetrics(nullptr);
  // The loader converts with the machine's own screen here, so the stored values are computed from
  // that same screen. Pixels go to HIMETRIC in the test and back in the loader, and must return as
  // exactly 120, 80, 400 and 300.
  TGdiScreenMetrics gdi;
  TMetricPoint screen = gdi.ScreenSize();
  TMetricPoint design = gdi.DeviceToLogical(screen);
  TMetricPoint at = gdi.DeviceToLogical(TMetricPoint{120, 80});
  TMetricPoint size = gdi.DeviceToLogical(TMetricPoint{400, 300});
  for (ShowVersion v : {ShowVersion::V8_1, ShowVersion::V8_3}) {
    SCOPED_TRACE(VersionName(v));
    WShow show = OneSlide(v);
    show.DesignX = design.X;
    show.DesignY = design.Y;
    WSlide& s = show.Slides[0];
    s.PicLeft = at.X;
    s.PicTop = at.Y;
    s.PicWidth = size.X;
    s.PicHeight = size.Y;
    // Versions without this flag store positions in 16 bits. HIMETRIC counts hundredths of a
    // millimetre, so the limit is reached at about 328 mm.
    if (!(FlagsOf(v) & 0x002)) {
      ASSERT_LT(std::abs(at.X), 32768);  // the 16-bit form must hold them
    }
    ASSERT_TRUE(Load(show));
    EXPECT_EQ(Show->FDesignSize, vcl::TPoint(screen.X, screen.Y));
    EXPECT_EQ(Show->FDesignSizeHiMetric, vcl::TPoint(design.X, design.Y));
    EXPECT_NEAR(Show->FAspectRatio, static_cast<float>(screen.Y) / screen.X, 0.01);
    EXPECT_EQ(Slide(0).FPicLeft, 120);
    EXPECT_EQ(Slide(0).FPicTop, 80);
    EXPECT_EQ(Slide(0).FPicWidth, 400);
    EXPECT_EQ(Slide(0).FPicHeight, 300);
  }
}

TEST_F(ShowFileTest, DesignSizeBelowOnePixelTakesTheScreensWithItsHiMetricSize) {
  struct Case {
    ShowVersion v;
    int32_t x, y;
  };
  // One bad side replaces both: 10 is a tenth of a millimetre, less than a pixel, and although
  // -13606 is a usable height the whole screen size is taken. Heights are negative because
  // HIMETRIC counts Y upwards.
  const Case cases[] = {
      {ShowVersion::V8_3, 0, 0},        {ShowVersion::V8_3, 18709, 13606},  // Y the wrong way up
      {ShowVersion::V8_3, 10, -13606},  {ShowVersion::V8_0, 0, 600},
      {ShowVersion::V5_0, -640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(VersionName(c.v)) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    WShow show = OneSlide(c.v);
    show.DesignX = c.x;
    show.DesignY = c.y;
    ASSERT_TRUE(Load(show));
    EXPECT_EQ(Show->FDesignSize, vcl::TPoint(ScreenW, ScreenH));
    EXPECT_FLOAT_EQ(Show->FAspectRatio, 0.75f);
    // Millimetres times 100 give HIMETRIC units. The stored size has to be replaced together with
    // the pixel size, or the two would contradict each other.
    EXPECT_EQ(Show->FDesignSizeHiMetric, vcl::TPoint(ScreenWmm * 100, -ScreenHmm * 100));
  }
}

TEST_F(ShowFileTest, ReadErrorKeepsTheSlidesReadSoFar) {
  WShow show = OneSlide(ShowVersion::V8_3);
  show.Slides.resize(3);
  show.Slides[0].PicName = "a.jpg";
  show.Slides[1].PicName = "b.jpg";
  WLayout l;
  std::vector<uint8_t> bytes = WriteShow(show, &l);
  // Slides count from 0, so this damages the name of the third one. The two before it are complete
  // and must survive the exception, while the half-read one must not appear in the list.
  bytes = WithByte(bytes, l.Find("slide2.PicName")->Offset, 0x07);
  EXPECT_THROW(Load(bytes), vcl::EReadError);
  ASSERT_EQ(Show->SlideCount(), 2);
  EXPECT_EQ(Slide(1).FFileName, "b.jpg");
  // The exception leaves the show marked as not loaded, even though it now holds slides.
  EXPECT_FALSE(Show->FLoaded);
  // The file is closed: it can be replaced at once.
  EXPECT_TRUE(DeleteFileA((Folder + "show.bld").c_str()));
}

// A fixed screen that counts the conversions asked of it.
struct CountingMetrics : TFixedScreenMetrics {
  using TFixedScreenMetrics::TFixedScreenMetrics;
  using TScreenMetrics::LogicalToDevice;
  // Counts calls, not points, since the cost lies in each call. This override would hide the
  // base's other overloads of the same name, which is why they are brought back by a using
  // declaration.
  void LogicalToDevice(TMetricPoint* Points, int Count) override {
    ++Calls;
    TFixedScreenMetrics::LogicalToDevice(Points, Count);
  }
  int Calls = 0;
};

TEST_F(ShowFileTest, ALongHiMetricShowIsConvertedInOneGo) {
  // On the real screen each conversion makes a device context, about half
  // a millisecond: slide by slide, 10,000 slides took 20 s to load.
  const int count = 300;
  WShow show = OneSlide(ShowVersion::V8_3);
  show.Slides.resize(count);
  // Every slide gets its own values, so a result written back to the wrong slide shows up. Slide
  // 150, for instance, has its picture at 15000, -7500.
  for (int i = 0; i < count; ++i) {
    WSlide& s = show.Slides[i];
    s.PicLeft = 100 * i;
    s.PicTop = -50 * i;
    s.PicWidth = 2000 + i;
    s.PicHeight = -1500 - i;
    s.TransitionRect = {10 * i, -10 * i, 20 * i, -20 * i};
    s.Captions.resize(2);
    s.Captions[1].Left = 30 * i;
    s.Captions[1].Top = -30 * i;
    s.Captions[1].Width = 4000 + 3 * i;
  }
  // A position outside the slides: the style sheet's captions must join the same conversion and
  // get their own result back.
  show.StyleSheet.ExtraCaptions[2].Left = 2540;
  CountingMetrics counting(ScreenW, ScreenH, ScreenWmm, ScreenHmm);
  SetScreenMetrics(&counting);
  ASSERT_TRUE(Load(show));
  // The limit doesn't depend on the number of slides. Converting slide by slide would take at
  // least 300 calls.
  EXPECT_LE(counting.Calls, 2) << "the design size and all the positions";
  ASSERT_EQ(Show->SlideCount(), count);
  // The first two, one in the middle and the last slide are enough to notice results that are
  // shifted by an entry or cut off at the end.
  for (int i : {0, 1, 150, count - 1}) {
    SCOPED_TRACE(i);
    const TSlide& s = Slide(i);
    EXPECT_EQ(vcl::TPoint(s.FPicLeft, s.FPicTop), ToDevice(100 * i, -50 * i));
    EXPECT_EQ(vcl::TPoint(s.FPicWidth, s.FPicHeight), ToDevice(2000 + i, -1500 - i));
    EXPECT_EQ(s.FTransitionRect.TopLeft(), ToDevice(10 * i, -10 * i));
    EXPECT_EQ(s.FTransitionRect.BottomRight(), ToDevice(20 * i, -20 * i));
    ASSERT_EQ(s.FCaptions.size(), 2u);
    const TSlideCaption& c = *s.FCaptions[1];
    EXPECT_EQ(vcl::TPoint(c.FLeft, c.FTop), ToDevice(30 * i, -30 * i));
    // Only the width is set for this caption, so it is compared through X alone; for slide 299 the
    // stored value is 4897.
    EXPECT_EQ(c.FWidth, ToDevice(4000 + 3 * i, 0).X);
  }
  EXPECT_EQ(Show->FStyleSheet->FExtraCaptions[2]->FLeft, ToDevice(2540, 0).X);
}
