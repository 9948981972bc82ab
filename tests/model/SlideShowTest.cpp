// The show, its slides, working copies, the style sheet and thumbnails.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "player/ScreenMetrics.h"
#include "player/SlideShow.h"
#include "tests/support/MessageBoxCloser.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"

using namespace vcl;

namespace {

// A known screen, so sizes that follow it are fixed.
class ModelTest : public testing::Test {
 protected:
  void SetUp() override { SetScreenMetrics(&FMetrics); }
  // The metrics object is a member of the fixture, so the global pointer to it has to be cleared
  // before the fixture is destroyed.
  void TearDown() override { SetScreenMetrics(nullptr); }
  TFixedScreenMetrics FMetrics{1024, 768, 270, 203};
};

// The show owns the slide from AddToShow on and frees it when it ends, so the caller must not
// delete the pointer returned, nor use it after the show is gone.
TSlide* AddSlide(TSlideShow& show, const std::string& file) {
  auto* s = new TSlide(&show);
  s->FFileName = file;
  s->AddToShow(&show, show.SlideCount());
  return s;
}

// The slide owns the caption. Each caption is a heap object of its own, so the pointer returned
// stays valid when FCaptions grows by further calls.
TSlideCaption* AddCaption(TSlide& slide, const std::string& text) {
  slide.FCaptions.push_back(std::make_unique<TSlideCaption>());
  slide.FCaptions.back()->FLines.Add(text);
  return slide.FCaptions.back().get();
}

// A slide with every field the copies look at away from its default.
void MakeUnusual(TSlide& s) {
  s.FFileName = "C:\\Pics\\Tree.JPG";
  s.Center = false;
  s.Duration = sdForeSoundSync;
  s.Additional_Time = 777;
  s.Rotation = r270;
  s.Style_Sheet_Options = {ssCaptionBorder};
  s.Animate = true;
  s.Overlay = true;
  s.Spacer = true;
  s.BorderWidth = 4;
  s.BorderColor = 0x123456;
  s.FBackground->Color = 0x00FF00;
  s.FBackground->Brush_Style = bsCross;
  s.FBackground->Texture = "c:\\tex.bmp";
  s.FBackground->Use_Texture = true;
  s.FBackground->Texture_Tiled = false;
  s.FPicHeight = 11;
  s.FPicWidth = 22;
  s.FPicTop = 33;
  s.FPicLeft = 44;
  // This field, Animate, FImageIndex and FRunTransitionRect are set so that a test can tell they
  // are not copied: at their defaults, a wrong copy would go unseen.
  s.FPicRectStored.Height = 1111;
  s.FTransition->TransitionNumber = 151;
  s.FTransition->Milliseconds = 900;
  s.FForeSound->FFileName = "c:\\a.mp3";
  s.FForeSound->Volume = 10;
  s.FBackSound->FFileName = "c:\\b.mp3";
  s.FBackSound->Loop = true;
  s.FSchedule->DayMask = {Mon};
  s.FImageIndex = 5;
  s.FSlideNumber = 9;
  s.FCropRect = TRect(1, 2, 3, 4);
  s.FTransitionRect = TRect(5, 6, 7, 8);
  s.FTransitionOnPicture = true;
  s.FRunTransitionRect = TRect(9, 9, 9, 9);
  AddCaption(s, "first")->FTop = 100;
  AddCaption(s, "second")->FLeft = 200;
}

TEST_F(ModelTest, NewSlideDefaults) {
  TSlideShow show(nullptr, nullptr);
  TSlide s(&show);
  EXPECT_EQ(s.FSlideShow, &show);
  EXPECT_EQ(s.FFileName, "");
  EXPECT_TRUE(s.Center);
  EXPECT_EQ(s.Duration, sdTimeElapsed);
  EXPECT_EQ(s.Additional_Time, 3000);
  EXPECT_EQ(s.Rotation, r0);
  EXPECT_TRUE(s.Style_Sheet_Options.Empty());
  EXPECT_FALSE(s.Animate);
  EXPECT_FALSE(s.Overlay);
  EXPECT_FALSE(s.Spacer);
  EXPECT_EQ(s.BorderWidth, 0);
  EXPECT_EQ(s.BorderColor, 0);
  EXPECT_EQ(s.FBackground->FSlide, &s);
  // The four are joined with "or", so the result is 0 only if every one of them is 0.
  EXPECT_EQ(s.FPicHeight | s.FPicWidth | s.FPicTop | s.FPicLeft, 0);
  EXPECT_TRUE(s.FCaptions.empty());
  EXPECT_EQ(s.FTransition->TransitionNumber, 55);
  EXPECT_EQ(s.FForeSound->FSoundKind, 0);
  EXPECT_EQ(s.FBackSound->FSoundKind, 1);
  // -1 stands for "no thumbnail"; 0 is already the first image in the list.
  EXPECT_EQ(s.FImageIndex, -1);
  EXPECT_EQ(s.FCropRect, TRect());
  EXPECT_EQ(s.FTransitionRect, TRect());
  EXPECT_FALSE(s.FTransitionOnPicture);
  EXPECT_EQ(s.FRunTransitionRect, TRect());
}

TEST_F(ModelTest, AdditionalTimeFollowsTheNewTransitionsTime) {
  // The slide's default time is the larger of 0 and its transition's time.
  TSlide s(nullptr);
  EXPECT_EQ(s.Additional_Time, s.FTransition->Milliseconds);
}

TEST_F(ModelTest, NewShowDefaultsAndNames) {
  // The counter is global and goes up with each show made, so it is reset here; otherwise the
  // names would depend on the tests that ran before. It does not go down when a show ends, which
  // is why the second show below is number 2 although the first is gone.
  ShowCounter = 0;
  TImageList thumbs;
  // A width other than 60, so the check below proves that the show sets the size of the list it is
  // given.
  thumbs.SetWidth(16);
  {
    TSlideShow show(nullptr, &thumbs);
    // FileNamePart gives the name in lower case, while FFileName keeps its capitals.
    EXPECT_EQ(show.FileNamePart(), "slideshow1.sho");
    EXPECT_NE(show.FFileName.find("\\My Slide Shows\\SlideShow1.sho"), std::string::npos) << show.FFileName;
    EXPECT_FALSE(show.FLoaded);
    EXPECT_FALSE(show.FModified);
    EXPECT_FALSE(show.FLoop);
    EXPECT_FALSE(show.FShowCursor);
    EXPECT_FALSE(show.FExternalSlides);
    EXPECT_EQ(show.FThumbnailSize, 60);
    EXPECT_EQ(show.FDesignSize, TPoint(1024, 768));
    // The ratio is height by width: 768 / 1024 = 0.75.
    EXPECT_FLOAT_EQ(show.FAspectRatio, 0.75f);
    TMetricPoint hm = FMetrics.DeviceToLogical(TMetricPoint{1024, 768});
    EXPECT_EQ(show.FDesignSizeHiMetric, TPoint(hm.X, hm.Y));
    // The vertical axis of the HIMETRIC mapping points up, so a distance down the screen comes out
    // negative.
    EXPECT_LT(show.FDesignSizeHiMetric.Y, 0);
    EXPECT_EQ(thumbs.Width(), 60);
    EXPECT_EQ(thumbs.Height(), 60);
    EXPECT_EQ(thumbs.AllocBy, 64);
    EXPECT_FALSE(thumbs.Masked());
    ASSERT_NE(show.FStyleSheet, nullptr);
  }
  TSlideShow second(nullptr, nullptr);
  EXPECT_EQ(second.FileNamePart(), "slideshow2.sho");
  EXPECT_EQ(ShowCounter, 2);
}

// The list and the thumbnails belong to the caller and are declared before the show, so they
// outlive it. Ending the show empties both, since their entries belonged to its slides, but leaves
// the two objects themselves usable.
TEST_F(ModelTest, ShowFreesItsSlidesButNotTheCreatorsList) {
  TStringList list;
  TImageList thumbs;
  auto show = std::make_unique<TSlideShow>(&list, &thumbs);
  EXPECT_TRUE(show->FExternalSlides);
  AddSlide(*show, "c:\\a.jpg");
  AddSlide(*show, "c:\\b.jpg");
  TBitmap b;
  b.SetSize(8, 8);
  ASSERT_EQ(show->AddThumbnail(&b), 0);
  show.reset();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(thumbs.Count(), 0);
}

// A slide that notes, when it is freed, its place among the freed and how
// long the show's list still was.
struct FreedSlide : TSlide {
  FreedSlide(TSlideShow* Show, std::vector<std::pair<int, int>>* Log, int Number)
      : TSlide(Show), FLog(Log), FNumber(Number) {}
  // The destructor asks the show for its slide count, so this works only while the show still has
  // its list when it frees its slides. The log must outlive the show, and the tests declare it
  // outside the show's block.
  ~FreedSlide() override { FLog->emplace_back(FNumber, FSlideShow->SlideCount()); }
  std::vector<std::pair<int, int>>* FLog;
  int FNumber;
};

TEST_F(ModelTest, EndingAShowFreesItsSlidesInOrderAndEmptiesTheListOnce) {
  // Taking the entries out one by one from the front moves all the rest
  // each time: quadratic in the slides, seconds at 100,000.
  const int count = 500;
  std::vector<std::pair<int, int>> log;
  TStringList list;
  {
    TSlideShow show(&list, nullptr);
    // The log starts filling when the block ends and the show is destroyed. Each entry must then
    // hold the slide's own number and the full 500: had the list been shortened between slides,
    // the second number would go 500, 499, 498 and so on.
    for (int i = 0; i < count; ++i) (new FreedSlide(&show, &log, i))->AddToShow(&show, i);
  }
  ASSERT_EQ(log.size(), size_t(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(log[i].first, i);
    EXPECT_EQ(log[i].second, count) << "slide " << i << " was freed after entries had been removed";
  }
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ModelTest, EverySlideGivenToTheShowIsFreedWithItInShowOrder) {
  // Also one whose entry the list's user took out: the show still owns it.
  std::vector<std::pair<int, int>> log;
  TStringList list;
  {
    TSlideShow show(&list, nullptr);
    (new FreedSlide(&show, &log, 1))->AddToShow(&show, 0);
    (new FreedSlide(&show, &log, 0))->AddToShow(&show, 0);
    (new FreedSlide(&show, &log, 2))->AddToShow(&show, 2);
    // This takes out the entry of slide 2 only, not the slide. The slides were made in the order
    // 1, 0, 2, with 0 put in front of 1, so a log of 0, 1, 2 shows that they are freed in show
    // order and not in the order they were made, and that the one without an entry is freed too.
    list.Delete(2);
  }
  ASSERT_EQ(log.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log[i].first, i);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ModelTest, AddToShowInsertsByNameAndMarksTheShow) {
  TSlideShow show(nullptr, nullptr), other(nullptr, nullptr);
  AddSlide(show, "c:\\one.jpg");
  auto* s = new TSlide(&other);
  s->FFileName = "C:\\Pics\\Two.JPG";
  // AddSlide has already marked the show as modified, so the mark is cleared to see the next call
  // set it.
  show.FModified = false;
  s->AddToShow(&show, 0);
  EXPECT_TRUE(show.FModified);
  EXPECT_EQ(show.SlideCount(), 2);
  EXPECT_EQ(show.Slides(0), s);
  // The entry's text is the file name in lower case, without the folder.
  EXPECT_EQ(show.FSlides->Strings(0), "two.jpg");
  // AddToShow puts the slide into a show's list but does not touch FSlideShow, which still names
  // the show given to the constructor.
  EXPECT_EQ(s->FSlideShow, &other);
}

TEST_F(ModelTest, NumberSlidesCountsFromOne) {
  TSlideShow show(nullptr, nullptr);
  for (int i = 0; i < 3; ++i) AddSlide(show, "c:\\x.jpg");
  show.NumberSlides();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(show.Slides(i)->FSlideNumber, i + 1);
}

TEST_F(ModelTest, AssignCopiesTheSlideButNotItsOwnStoredFields) {
  TSlideShow show(nullptr, nullptr);
  TSlide src(&show);
  MakeUnusual(src);
  TSlide dst(nullptr);
  AddCaption(dst, "old");
  // The second argument asks for the thumbnail too, the third for the attributes only. With both
  // off the whole slide is copied. The captions dst had are dropped first, and the show is taken
  // from src, so dst gets &show in place of its null.
  dst.Assign(&src, false, false);

  EXPECT_EQ(dst.FFileName, src.FFileName);
  EXPECT_FALSE(dst.Center);
  EXPECT_EQ(dst.Duration, sdForeSoundSync);
  EXPECT_EQ(dst.Additional_Time, 777);
  EXPECT_EQ(dst.Rotation, r270);
  EXPECT_EQ(dst.Style_Sheet_Options, src.Style_Sheet_Options);
  EXPECT_TRUE(dst.Overlay);
  EXPECT_TRUE(dst.Spacer);
  EXPECT_EQ(dst.BorderWidth, 4);
  EXPECT_EQ(dst.BorderColor, 0x123456);
  EXPECT_EQ(dst.FBackground->Color, 0x00FF00);
  EXPECT_EQ(dst.FBackground->Brush_Style, bsCross);
  EXPECT_EQ(dst.FBackground->Texture, "c:\\tex.bmp");
  EXPECT_TRUE(dst.FBackground->Use_Texture);
  EXPECT_FALSE(dst.FBackground->Texture_Tiled);
  // The background's values are copied, but it goes on pointing to the slide it is part of. A
  // pointer to src here would be left dangling once src is freed.
  EXPECT_EQ(dst.FBackground->FSlide, &dst);
  EXPECT_EQ(dst.FPicHeight, 11);
  EXPECT_EQ(dst.FPicWidth, 22);
  EXPECT_EQ(dst.FPicTop, 33);
  EXPECT_EQ(dst.FPicLeft, 44);
  EXPECT_EQ(dst.FTransition->TransitionNumber, 151);
  EXPECT_EQ(dst.FTransition->Milliseconds, 900);
  EXPECT_EQ(dst.FForeSound->FFileName, "c:\\a.mp3");
  EXPECT_EQ(dst.FForeSound->Volume, 10);
  EXPECT_EQ(dst.FBackSound->FFileName, "c:\\b.mp3");
  EXPECT_EQ(dst.FBackSound->FSoundKind, 1);
  EXPECT_EQ(dst.FSchedule->DayMask, SDayOfWeek({Mon}));
  EXPECT_EQ(dst.FCropRect, TRect(1, 2, 3, 4));
  EXPECT_EQ(dst.FTransitionRect, TRect(5, 6, 7, 8));
  EXPECT_TRUE(dst.FTransitionOnPicture);
  EXPECT_EQ(dst.FSlideNumber, 9);
  EXPECT_EQ(dst.FSlideShow, &show);
  ASSERT_EQ(dst.FCaptions.size(), 2u);
  EXPECT_EQ(dst.FCaptions[0]->FLines.Strings(0), "first");
  EXPECT_EQ(dst.FCaptions[0]->FTop, 100);
  EXPECT_EQ(dst.FCaptions[1]->FLeft, 200);
  // The captions are copies and not shared: both slides own theirs and free them.
  EXPECT_NE(dst.FCaptions[0].get(), src.FCaptions[0].get());
  // Not copied.
  EXPECT_FALSE(dst.Animate);
  EXPECT_EQ(dst.FPicRectStored.Height, 0);
  EXPECT_EQ(dst.FRunTransitionRect, TRect());
  EXPECT_EQ(dst.FImageIndex, -1);  // without thumbnail
}

TEST_F(ModelTest, AssignWithThumbnailTakesTheIndex) {
  TSlideShow show(nullptr, nullptr);
  TSlide src(&show), dst(nullptr);
  src.FImageIndex = 3;
  // The index is copied as it stands, so both slides then name the same image. Nothing is added to
  // a list, and the show here has none.
  dst.Assign(&src, true, false);
  EXPECT_EQ(dst.FImageIndex, 3);
}

TEST_F(ModelTest, AssignAttributesOnly) {
  TSlideShow show(nullptr, nullptr);
  TSlide src(&show);
  MakeUnusual(src);
  TSlide dst(nullptr);
  dst.FFileName = "c:\\mine.jpg";
  dst.FPicWidth = 5;
  AddCaption(dst, "mine");
  // Attributes are the background, the transition, the duration with its extra time and the style
  // sheet options. File name, picture size, rotation, sounds and crop stay as dst had them. The
  // captions are the exception: dst loses its own and gets none from src.
  dst.Assign(&src, false, true);
  EXPECT_TRUE(dst.FCaptions.empty());
  EXPECT_EQ(dst.FFileName, "c:\\mine.jpg");
  EXPECT_EQ(dst.FPicWidth, 5);
  EXPECT_TRUE(dst.Center);
  EXPECT_FALSE(dst.Spacer);
  EXPECT_EQ(dst.Rotation, r0);
  EXPECT_EQ(dst.FForeSound->FFileName, "");
  EXPECT_EQ(dst.FCropRect, TRect());
  // The attributes themselves.
  EXPECT_EQ(dst.FBackground->Color, 0x00FF00);
  EXPECT_EQ(dst.FTransition->TransitionNumber, 151);
  EXPECT_EQ(dst.Duration, sdForeSoundSync);
  EXPECT_EQ(dst.Additional_Time, 777);
  EXPECT_EQ(dst.Style_Sheet_Options, src.Style_Sheet_Options);
  EXPECT_EQ(dst.FSlideShow, &show);
}

TEST_F(ModelTest, WorkCopyIsIndependentOfTheStoredSlide) {
  TSlideShow show(nullptr, nullptr);
  TSlide* stored = AddSlide(show, "c:\\pics\\a.jpg");
  MakeUnusual(*stored);
  std::unique_ptr<TSlide> w = TSlide::CreateWorkCopy();
  // A working copy starts without a show and gets it from the stored slide in ApplyStyleSheet.
  // Code that needs FSlideShow must therefore call that first.
  EXPECT_EQ(w->FSlideShow, nullptr);
  EXPECT_EQ(w->FRunTransitionRect, TRect());
  w->ApplyStyleSheet(stored, show.FStyleSheet.get(), false);
  EXPECT_EQ(w->FSlideShow, &show);

  // Each part that is an object of its own (captions, font, transition, background, sound,
  // schedule) is changed in the copy. If one were shared, the change would show up in the stored
  // slide below.
  w->FCaptions[0]->FLines.SetString(0, "changed");
  w->FCaptions[0]->FFont.Name = "Arial";
  w->FCaptions.pop_back();
  w->FTransition->Milliseconds = 1;
  w->FBackground->Color = 1;
  w->FForeSound->FFileName = "c:\\other.mp3";
  w->FSchedule->DayMask = {};
  w->FFileName = "c:\\other.jpg";

  EXPECT_EQ(stored->FCaptions.size(), 2u);
  EXPECT_EQ(stored->FCaptions[0]->FLines.Strings(0), "first");
  EXPECT_EQ(stored->FCaptions[0]->FFont.Name, "Times New Roman");
  EXPECT_EQ(stored->FTransition->Milliseconds, 900);
  EXPECT_EQ(stored->FBackground->Color, 0x00FF00);
  EXPECT_EQ(stored->FForeSound->FFileName, "c:\\a.mp3");
  EXPECT_EQ(stored->FSchedule->DayMask, SDayOfWeek({Mon}));
  EXPECT_EQ(stored->FFileName, "C:\\Pics\\Tree.JPG");
  EXPECT_EQ(stored->FBackground->FSlide, stored);
}

// Style sheet ----------------------------------------------------------------

TEST_F(ModelTest, StyleSheetDefaults) {
  TStyleSheet ss;
  // A sheet's background belongs to no slide.
  EXPECT_EQ(ss.FBackground->FSlide, nullptr);
  EXPECT_EQ(ss.FBackground->Brush_Style, bsClear);
  EXPECT_EQ(ss.FTransition->TransitionNumber, 55);
  EXPECT_EQ(ss.FDuration, sdTimeElapsed);
  // A sheet's time differs from the 3000 of a new slide, so taking the duration from an untouched
  // sheet changes how long the slide stays.
  EXPECT_EQ(ss.FAdditionalTime, 5000);
  ASSERT_EQ(ss.FRandomTransitions.size(), 170u);
  // The list starts with all 170 numbers, 0 to 169, each at its own position.
  for (int i = 0; i < 170; ++i) EXPECT_EQ(ss.FRandomTransitions[static_cast<size_t>(i)], i);
  EXPECT_EQ(ss.FBorderWidth, 0);
  EXPECT_EQ(ss.FBorderColor, 0);
  EXPECT_EQ(ss.FCaption->FHorzPlacement, 0);
  EXPECT_FALSE(ss.FCaption->FSingleLine);
  // The extra captions do not share the main caption's defaults: they have placements of their own
  // and are single-line.
  for (const auto& c : ss.FExtraCaptions) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FHorzPlacement, 1);
    EXPECT_EQ(c->FVertPlacement, 2);
    EXPECT_TRUE(c->FSingleLine);
    EXPECT_TRUE(c->FVisible);
    EXPECT_EQ(c->FFont.Name, "Times New Roman");
  }
}

// A style sheet whose every item differs from both the defaults and MakeUnusual.
void MakeStyleSheet(TStyleSheet& ss) {
  ss.FTransition->TransitionNumber = 0;
  ss.FTransition->Milliseconds = 4444;
  ss.FBackground->Color = 0x0000FF;
  ss.FBackground->Brush_Style = bsHorizontal;
  ss.FBackground->Texture = "c:\\sheet.bmp";
  // A bool can differ from only one of the two. This value and the next are the opposite of
  // MakeUnusual's, because the checks have to tell the sheet's value from the slide's.
  ss.FBackground->Use_Texture = false;
  ss.FBackground->Texture_Tiled = true;
  ss.FDuration = sdEnterPressed;
  ss.FAdditionalTime = 6000;
  ss.FBorderWidth = 9;
  ss.FBorderColor = 0xABCDEF;
  ss.FCaption->FFont.Name = "Courier New";
  ss.FCaption->FBorderWidth = 3;
  ss.FCaption->FBorderColor = 0x111111;
  ss.FCaption->FAlignment = 2;
  ss.FCaption->FHorzPlacement = 3;
  ss.FCaption->FVertPlacement = 3;
  ss.FCaption->FBackColor = 0x222222;
  ss.FCaption->FTransparent = true;
}

// Each option is tried clear and set on a slide from MakeUnusual, and the check is told which of
// the two values to expect. With ssDuration clear the copy keeps 777; with it set it gets 6000 and
// sdEnterPressed from the sheet. A new option needs an entry here, plus a value in both helpers
// that tells them apart.
TEST_F(ModelTest, ApplyStyleSheetTakesEachSlideOption) {
  TSlideShow show(nullptr, nullptr);
  MakeStyleSheet(*show.FStyleSheet);
  struct Case {
    TStyleSheetOptions Option;
    void (*Check)(const TSlide& w, bool taken);
  } cases[] = {
      {ssTransition,
       [](const TSlide& w, bool taken) { EXPECT_EQ(w.FTransition->Milliseconds, taken ? 4444 : 900); }},
      {ssBackground,
       [](const TSlide& w, bool taken) {
         EXPECT_EQ(w.FBackground->Color, taken ? 0x0000FF : 0x00FF00);
         EXPECT_EQ(w.FBackground->Brush_Style, taken ? bsHorizontal : bsCross);
         EXPECT_EQ(w.FBackground->Texture, taken ? "c:\\sheet.bmp" : "c:\\tex.bmp");
         // The sheet has false here and the slide true, so the expected value is the reverse of
         // taken. For Texture_Tiled it is the other way round.
         EXPECT_EQ(w.FBackground->Use_Texture, !taken);
         EXPECT_EQ(w.FBackground->Texture_Tiled, taken);
         // The owner must be the working copy whether the values came from the slide or from the
         // sheet, whose own background has none.
         EXPECT_EQ(w.FBackground->FSlide, &w);
       }},
      {ssDuration,
       [](const TSlide& w, bool taken) {
         EXPECT_EQ(w.Duration, taken ? sdEnterPressed : sdForeSoundSync);
         EXPECT_EQ(w.Additional_Time, taken ? 6000 : 777);
       }},
      {ssImageBorder,
       [](const TSlide& w, bool taken) {
         EXPECT_EQ(w.BorderWidth, taken ? 9 : 4);
         EXPECT_EQ(w.BorderColor, taken ? 0xABCDEF : 0x123456);
       }},
  };
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(testing::Message() << "option " << int(c.Option) << (on ? " set" : " clear"));
      TSlide src(&show);
      MakeUnusual(src);
      // This replaces the ssCaptionBorder that MakeUnusual sets, so that the option under test is
      // the only one.
      src.Style_Sheet_Options = on ? SStyleSheetOptions{c.Option} : SStyleSheetOptions{};
      auto w = TSlide::CreateWorkCopy();
      w->ApplyStyleSheet(&src, show.FStyleSheet.get(), false);
      c.Check(*w, on);
    }
  }
}

TEST_F(ModelTest, SlideCaptionOptionsActOnlyThroughTheCaptions) {
  TSlideShow show(nullptr, nullptr);
  MakeStyleSheet(*show.FStyleSheet);
  TSlide src(&show);
  // All four caption options are set on the slide, and yet the plain caption must come out
  // unchanged: what counts is the caption's own FStyleSheetOptions, which is empty there. The
  // styled one names font and border, so it gets Courier New and the 3-wide border, but keeps its
  // back colour, alignment and left edge.
  src.Style_Sheet_Options = {ssCaptionFont, ssCaptionJustification, ssCaptionBorder, ssCaptionBackground};
  TSlideCaption* plain = AddCaption(src, "plain");
  TSlideCaption* styled = AddCaption(src, "styled");
  styled->FStyleSheetOptions = {ssCaptionFont, ssCaptionBorder};
  styled->FBackColor = 0x333333;
  styled->FAlignment = 1;
  styled->FLeft = 17;
  auto w = TSlide::CreateWorkCopy();
  w->ApplyStyleSheet(&src, show.FStyleSheet.get(), false);
  ASSERT_EQ(w->FCaptions.size(), 2u);
  const TSlideCaption& p = *w->FCaptions[0];
  EXPECT_EQ(p.FFont.Name, "Times New Roman");
  EXPECT_EQ(p.FBorderWidth, plain->FBorderWidth);
  EXPECT_EQ(p.FBackColor, 0xFFFFFF);
  const TSlideCaption& s = *w->FCaptions[1];
  EXPECT_EQ(s.FFont.Name, "Courier New");
  EXPECT_EQ(s.FBorderWidth, 3);
  EXPECT_EQ(s.FBorderColor, 0x111111);
  EXPECT_EQ(s.FBackColor, 0x333333);
  EXPECT_FALSE(s.FTransparent);
  EXPECT_EQ(s.FAlignment, 1);
  EXPECT_EQ(s.FHorzPlacement, 0);
  EXPECT_EQ(s.FLeft, 17);
  EXPECT_EQ(s.FLines.Strings(0), "styled");
}

// File-name parts --------------------------------------------------------------

template <typename T>
void CheckFileNameParts(T& obj) {
  // The getters give their part in lower case, while the setters change FFileName itself and keep
  // the case of the part they leave alone. The steps build on each other, so their order matters.
  // It is a template because show, slide and sound offer the same members.
  obj.FFileName = "C:\\Pics\\A.jpg";
  obj.SetFileNamePart("b.jpg");
  EXPECT_EQ(obj.FFileName, "C:\\Pics\\b.jpg");
  EXPECT_EQ(obj.FilePathPart(), "c:\\pics\\");
  EXPECT_EQ(obj.FileNamePart(), "b.jpg");
  obj.FFileName = "C:\\Pics\\Holiday.JPG";
  EXPECT_EQ(obj.FileNamePart(), "holiday.jpg");
  obj.SetFilePathPart("D:\\Other");  // no separator is added
  // "D:\Other" is joined directly to the old name, so a caller that means a folder has to end it
  // with a backslash itself.
  EXPECT_EQ(obj.FFileName, "D:\\OtherHoliday.JPG");
  // A drive's colon ends the path part just as a backslash does, so "E:Name.Bmp" splits into "e:"
  // and "name.bmp".
  obj.FFileName = "E:Name.Bmp";
  EXPECT_EQ(obj.FilePathPart(), "e:");
  EXPECT_EQ(obj.FileNamePart(), "name.bmp");
  obj.FFileName = "Bare.TXT";
  EXPECT_EQ(obj.FilePathPart(), "");
  obj.SetFilePathPart("F:\\x\\");
  EXPECT_EQ(obj.FFileName, "F:\\x\\Bare.TXT");
  // A name that ends in a backslash is all path. Its name part is empty, and setting one appends
  // it.
  obj.FFileName = "G:\\folder\\";
  EXPECT_EQ(obj.FileNamePart(), "");
  obj.SetFileNamePart("n.wav");
  EXPECT_EQ(obj.FFileName, "G:\\folder\\n.wav");
}

TEST_F(ModelTest, FileNamePartsOfShowSlideAndSound) {
  TSlideShow show(nullptr, nullptr);
  TSlide slide(&show);
  TSlideSound sound(0);
  {
    SCOPED_TRACE("show");
    CheckFileNameParts(show);
  }
  {
    SCOPED_TRACE("slide");
    CheckFileNameParts(slide);
  }
  {
    SCOPED_TRACE("sound");
    CheckFileNameParts(sound);
  }
}

// Thumbnails -------------------------------------------------------------------

std::unique_ptr<TBitmap> Solid(TColor c, int size = 20) {
  auto b = std::make_unique<TBitmap>();
  // A fixed 24-bit format keeps the pure colours exact whatever the screen's colour depth, so the
  // tests can compare pixels for equality.
  b->SetPixelFormat(pf24bit);
  b->SetSize(size, size);
  b->Canvas()->Brush.Color = c;
  b->Canvas()->FillRect(TRect(0, 0, size, size));
  return b;
}

TColor ThumbColor(const TImageList& list, int index) {
  TBitmap b;
  EXPECT_TRUE(list.GetBitmap(index, &b));
  // (30, 30) is the middle of a 60 x 60 cell.
  return b.Canvas()->Pixels(30, 30);
}

class ThumbnailTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // MaxBytes is static and so shared by all image lists. The old limit is put back in TearDown;
    // otherwise a small one set by LimitTo would stay in force for later tests.
    FSavedMax = TImageList::MaxBytes;
  }
  void TearDown() override {
    TImageList::MaxBytes = FSavedMax;
    ModelTest::TearDown();
  }
  // Room for n unmasked 60 x 60 thumbnails.
  static void LimitTo(int n) { TImageList::MaxBytes = int64_t(DibRowBytes(60, 24)) * 60 * n; }
  int64_t FSavedMax = 0;
};

TEST_F(ThumbnailTest, NothingToAddTo) {
  TImageList thumbs;
  TSlideShow show(nullptr, &thumbs);
  EXPECT_EQ(show.AddThumbnail(nullptr), -1);
  EXPECT_EQ(thumbs.Count(), 0);
  // A show without an image list answers -1 as well, even for a good bitmap.
  TSlideShow bare(nullptr, nullptr);
  EXPECT_EQ(bare.AddThumbnail(Solid(clRed).get()), -1);
}

TEST_F(ThumbnailTest, AddDrawsStretchedToTheCell) {
  TImageList thumbs;
  TSlideShow show(nullptr, &thumbs);
  // One bitmap is smaller than the cell and one larger, so both enlarging and shrinking are
  // covered. Red in the opposite corners (0, 0) and (59, 59) shows that the 10 x 10 one fills the
  // whole cell.
  EXPECT_EQ(show.AddThumbnail(Solid(clRed, 10).get()), 0);
  EXPECT_EQ(show.AddThumbnail(Solid(clBlue, 200).get()), 1);
  TBitmap b;
  ASSERT_TRUE(thumbs.GetBitmap(0, &b));
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(59, 59), clRed);
  EXPECT_EQ(ThumbColor(thumbs, 1), clBlue);
}

TEST_F(ThumbnailTest, FullListIsRebuiltInShowOrder) {
  TImageList thumbs;
  TSlideShow show(nullptr, &thumbs);
  TSlide* a = AddSlide(show, "c:\\a.jpg");
  TSlide* b = AddSlide(show, "c:\\b.jpg");
  TSlide* c = AddSlide(show, "c:\\c.jpg");
  // A row of 60 pixels at 24 bits takes 180 bytes, so a thumbnail takes 180 x 60 = 10,800 bytes
  // and three take 32,400. The fourth add no longer fits.
  LimitTo(3);
  // AddThumbnail returns an int, but a slide keeps its index in 16 bits, hence the cast.
  c->FImageIndex = static_cast<int16_t>(show.AddThumbnail(Solid(clRed).get()));
  int orphan = show.AddThumbnail(Solid(clLime).get());  // its slide went away
  a->FImageIndex = static_cast<int16_t>(show.AddThumbnail(Solid(clBlue).get()));
  ASSERT_EQ(c->FImageIndex, 0);
  ASSERT_EQ(orphan, 1);
  ASSERT_EQ(a->FImageIndex, 2);
  ASSERT_EQ(b->FImageIndex, -1);

  TMessageBoxCloser box("Thumbnail Capacity Exceeded");  // only if the rebuild fails
  // The list holds red (c), lime (no slide) and blue (a) and is full. The rebuild goes through the
  // slides in show order and keeps only images that a slide names: a gets 0, b has none and stays
  // at -1, c gets 1, and lime is dropped. That leaves room for yellow at 2. Any index kept outside
  // the slides is stale after such a rebuild.
  EXPECT_EQ(show.AddThumbnail(Solid(clYellow).get()), 2);
  EXPECT_FALSE(box.Stop());
  EXPECT_EQ(a->FImageIndex, 0);
  EXPECT_EQ(b->FImageIndex, -1);
  EXPECT_EQ(c->FImageIndex, 1);
  EXPECT_EQ(thumbs.Count(), 3);
  EXPECT_EQ(ThumbColor(thumbs, 0), clBlue);
  EXPECT_EQ(ThumbColor(thumbs, 1), clRed);
  EXPECT_EQ(ThumbColor(thumbs, 2), clYellow);
}

TEST_F(ThumbnailTest, StillFullAfterTheRebuildTellsTheUser) {
  TImageList thumbs;
  TSlideShow show(nullptr, &thumbs);
  TSlide* a = AddSlide(show, "c:\\a.jpg");
  TSlide* b = AddSlide(show, "c:\\b.jpg");
  LimitTo(2);
  a->FImageIndex = static_cast<int16_t>(show.AddThumbnail(Solid(clRed).get()));
  b->FImageIndex = static_cast<int16_t>(show.AddThumbnail(Solid(clBlue).get()));
  // The closer has to be there before the add, because the message box holds up AddThumbnail until
  // somebody answers it.
  TMessageBoxCloser box("Thumbnail Capacity Exceeded");
  // Both images belong to slides, so the rebuild frees no room. The new one is refused with -1,
  // and the slides' own images must survive the attempt.
  EXPECT_EQ(show.AddThumbnail(Solid(clYellow).get()), -1);
  ASSERT_TRUE(box.Closed());
  EXPECT_EQ(box.Text(), "The thumbnail image capacity has been exceeded. Remaining thumbnails will be blank.");
  // Rebuilt once: both slides keep their pictures, in show order.
  EXPECT_EQ(a->FImageIndex, 0);
  EXPECT_EQ(b->FImageIndex, 1);
  EXPECT_EQ(ThumbColor(thumbs, 0), clRed);
  EXPECT_EQ(ThumbColor(thumbs, 1), clBlue);
  // As the message says, the remaining ones are blank, without another box.
  TMessageBoxCloser again("Thumbnail Capacity Exceeded", 1000);
  EXPECT_EQ(show.AddThumbnail(Solid(clLime).get()), -1);
  EXPECT_FALSE(again.Stop());
}

TEST_F(ThumbnailTest, AScreenSaverRebuildsAFullListOnceAndDropsTheRestSilently) {
  // A box over a running screen saver takes the keys meant to end it, and
  // every rebuild redraws the whole list: seconds for a long show.
  TImageList thumbs;
  TSlideShow show(nullptr, &thumbs);
  show.FScreenSaver = true;
  TSlide* a = AddSlide(show, "c:\a.jpg");
  TSlide* b = AddSlide(show, "c:\b.jpg");
  LimitTo(2);
  // b gets index 0 and a index 1, the reverse of show order, so the rebuild that the first refused
  // add causes can be seen: it turns them into a = 0 and b = 1.
  b->FImageIndex = static_cast<int16_t>(show.AddThumbnail(Solid(clRed).get()));
  a->FImageIndex = static_cast<int16_t>(show.AddThumbnail(Solid(clBlue).get()));
  // Each add answers a box that comes, so a wrong one fails instead of
  // waiting for a user.
  auto add = [&](TColor c) {
    TMessageBoxCloser box("Thumbnail Capacity Exceeded", 5000);
    int index = show.AddThumbnail(Solid(c).get());
    EXPECT_FALSE(box.Stop()) << "a message over the screen saver";
    return index;
  };
  EXPECT_EQ(add(clYellow), -1);
  EXPECT_EQ(a->FImageIndex, 0) << "not rebuilt";
  EXPECT_EQ(b->FImageIndex, 1);
  // A rebuild numbers the slides in show order: out of order, they show
  // whether another one runs.
  std::swap(a->FImageIndex, b->FImageIndex);
  // After the swap a has 1 and b has 0. Another rebuild would number them 0 and 1 again, so
  // finding them still swapped after three more adds shows that none ran.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(add(clLime), -1);
  EXPECT_EQ(a->FImageIndex, 1) << "rebuilt again";
  EXPECT_EQ(b->FImageIndex, 0);
  EXPECT_EQ(thumbs.Count(), 2);
}

TEST_F(ThumbnailTest, GetSlideThumbnailSizesToTheShowsEdge) {
  TImageList thumbs;
  TSlideShow show(nullptr, &thumbs);
  TSlide* s = AddSlide(show, "c:\\a.jpg");
  s->FImageIndex = static_cast<int16_t>(show.AddThumbnail(Solid(clRed).get()));
  TBitmap out;
  // The bitmap comes in empty and is given the show's thumbnail size, 60 x 60, before the image
  // goes in.
  GetSlideThumbnail(s, &out);
  EXPECT_EQ(out.Width(), 60);
  EXPECT_EQ(out.Height(), 60);
  EXPECT_EQ(out.Canvas()->Pixels(10, 10), clRed);
  // The list has a single image, so index 7 is out of range. Filling the bitmap with blue first
  // shows that the call leaves it alone and does not clear it or draw another slide's picture.
  s->FImageIndex = 7;  // no such image: the bitmap keeps what it holds
  out.Canvas()->Brush.Color = clBlue;
  out.Canvas()->FillRect(TRect(0, 0, 60, 60));
  GetSlideThumbnail(s, &out);
  EXPECT_EQ(out.Canvas()->Pixels(10, 10), clBlue);
}

TEST_F(ThumbnailTest, ClipBoardSlidesCarryTheirOwnThumbnail) {
  TImageList thumbs;
  TSlideShow show(nullptr, &thumbs);
  TSlide* s = AddSlide(show, "c:\\a.jpg");
  s->FImageIndex = static_cast<int16_t>(show.AddThumbnail(Solid(clRed).get()));
  TClipBoardSlide clip(&show);
  // Unlike a plain slide, this one also takes the picture itself into its own Thumbnail, so it
  // does not depend on the show's image list. It has no show afterwards, although the constructor
  // was given one.
  clip.Assign(s, true, false);
  EXPECT_EQ(clip.FSlideShow, nullptr);
  EXPECT_EQ(clip.FImageIndex, 0);
  ASSERT_EQ(clip.Thumbnail->Width(), 60);
  EXPECT_EQ(clip.Thumbnail->Canvas()->Pixels(5, 5), clRed);

  // Back into a show slide: its thumbnail goes into that show's list.
  clip.Thumbnail = Solid(clBlue, 60);
  TSlide* pasted = AddSlide(show, "c:\\b.jpg");
  pasted->Assign(&clip, true, false);
  // The clip's empty show must not overwrite the one the pasted slide already has.
  EXPECT_EQ(pasted->FSlideShow, &show);
  EXPECT_EQ(pasted->FImageIndex, 1);
  EXPECT_EQ(ThumbColor(thumbs, 1), clBlue);

  TClipBoardSlide noThumb(&show);
  noThumb.Assign(s, false, false);
  EXPECT_EQ(noThumb.FImageIndex, -1);
}

// Rotation ---------------------------------------------------------------------

TEST_F(ModelTest, RotateSlidePicture) {
  TSlide s(nullptr);
  TBitmap pic;
  pic.SetPixelFormat(pf24bit);
  pic.SetSize(40, 30);
  pic.Canvas()->Brush.Color = clWhite;
  pic.Canvas()->FillRect(TRect(0, 0, 40, 30));
  pic.Canvas()->Brush.Color = clRed;
  pic.Canvas()->FillRect(TRect(0, 0, 2, 2));  // marks the top-left corner
  // Without a rotation there is no new bitmap, and null tells the caller to go on with the picture
  // it has.
  EXPECT_EQ(RotateSlidePicture(&s, &pic), nullptr);

  struct Case {
    TRotation R;
    int W, H, X, Y;  // where the corner lands
  } cases[] = {{r90, 30, 40, 29, 0}, {r180, 40, 30, 39, 29}, {r270, 30, 40, 0, 39}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.R));
    s.Rotation = c.R;
    // The result is a new bitmap that the caller owns, in the same pixel format as the picture.
    std::unique_ptr<TBitmap> r = RotateSlidePicture(&s, &pic);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->PixelFormat(), pf24bit);
    EXPECT_EQ(r->Width(), c.W);
    EXPECT_EQ(r->Height(), c.H);
    EXPECT_EQ(r->Canvas()->Pixels(c.X, c.Y), clRed);
    EXPECT_EQ(pic.Width(), 40);  // the picture itself stays
  }
}

}  // namespace
