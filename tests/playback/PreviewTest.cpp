// The preview window in a parent window made by the test, as the display
// settings would make it: thumbnails in show order once a second, the first
// at once, the end when the parent goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "player/ScreenSaverPreview.h"
#include "player/SlideShow.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TimeBounds.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"

using namespace vcl;

namespace {

// A show whose slides have solid thumbnails (or none) on their own
// background colours.
struct PreviewShow {
  TImageList Thumbnails;
  TSlideShow Show{nullptr, &Thumbnails};

  void Add(TColor Background, TColor Thumbnail, int ThumbSize = 60) {
    auto* s = new TSlide(&Show);
    s->FBackground->Color = Background;
    if (Thumbnail != clNone) {
      TBitmap b;
      b.SetSize(ThumbSize, ThumbSize);
      b.Canvas()->Brush.Color = Thumbnail;
      b.Canvas()->FillRect(Rect(0, 0, ThumbSize, ThumbSize));
      s->FImageIndex = static_cast<int16_t>(Show.AddThumbnail(&b));
    }
    s->AddToShow(&Show, Show.SlideCount());
  }
};

HWND MakeParent(int W, int H) {
  return CreateWindowExA(0, "STATIC", "monitor", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, W, H, nullptr,
                         nullptr, nullptr, nullptr);
}

COLORREF PixelOf(HWND Wnd, int X, int Y) {
  HDC dc = GetDC(Wnd);
  COLORREF c = GetPixel(dc, X, Y);
  ReleaseDC(Wnd, dc);
  return c;
}

struct Sample {
  DWORD At;
  COLORREF Centre, Corner;
};

// Shows the preview modally; every 50 ms samples its centre and its
// top-left corner, and destroys the parent after DestroyAfter ms.
std::vector<Sample> RunPreview(TScreenSaverPreviewForm* Form, HWND Parent, DWORD DestroyAfter, bool& Returned) {
  std::vector<Sample> samples;
  DWORD start = GetTickCount();
  TTimer probe(nullptr);
  probe.SetInterval(50);
  probe.OnTimer = [&](TObject*) {
    DWORD at = GetTickCount() - start;
    if (IsWindow(Parent) && Form->HandleAllocated()) {
      HWND w = Form->WindowHandle();
      samples.push_back({at, PixelOf(w, Form->Width() / 2, Form->Height() / 2), PixelOf(w, 1, 1)});
    }
    if (at >= DestroyAfter && IsWindow(Parent)) DestroyWindow(Parent);
    // A preview that outlives its parent would keep the test waiting.
    if (at > DestroyAfter + 3000) Form->ModalResult = mrAbort;
  };
  probe.SetEnabled(true);
  TModalResult r = Form->ShowModal();
  Returned = r != mrAbort;
  return samples;
}

// The run of distinct centre colours, in order.
std::vector<COLORREF> Changes(const std::vector<Sample>& Samples) {
  std::vector<COLORREF> out;
  for (const Sample& s : Samples)
    if (out.empty() || out.back() != s.Centre) out.push_back(s.Centre);
  return out;
}

}  // namespace

TEST(Preview, CyclesThumbnailsOnTheirBackgroundsUntilTheParentGoes) {
  PreviewShow p;
  p.Add(clBlue, clRed);
  p.Add(clLime, clNone);  // no thumbnail: a plain field of its background
  p.Add(clFuchsia, clAqua);
  HWND parent = MakeParent(200, 150);
  ASSERT_TRUE(parent);
  auto* form = new TScreenSaverPreviewForm(Application, parent);
  form->FSlideShow = &p.Show;
  bool returned = false;
  std::vector<Sample> samples = RunPreview(form, parent, 3500, returned);
  EXPECT_TRUE(returned) << "the preview did not end with its parent";
  EXPECT_FALSE(form->HandleAllocated());
  // The clock below says only about when; the timer holds the second.
  EXPECT_EQ(form->Timer1->Interval(), 1000u);
  delete form;

  ASSERT_FALSE(samples.empty());
  // Sampled before the timer's first tick, so what it shows was drawn at once.
  EXPECT_LT(samples.front().At, 1000u);
  EXPECT_EQ(samples.front().Centre, COLORREF(clRed)) << "the first thumbnail is drawn at once";
  EXPECT_EQ(samples.front().Corner, COLORREF(clBlue));
  EXPECT_EQ(Changes(samples), (std::vector<COLORREF>{clRed, clLime, clAqua, clRed}));
  for (const Sample& s : samples) {
    if (s.Centre == COLORREF(clRed)) EXPECT_EQ(s.Corner, COLORREF(clBlue));
    if (s.Centre == COLORREF(clLime)) EXPECT_EQ(s.Corner, COLORREF(clLime));
    if (s.Centre == COLORREF(clAqua)) EXPECT_EQ(s.Corner, COLORREF(clFuchsia));
  }
  // One a second: the second thumbnail shows up about a second after the first.
  for (const Sample& s : samples)
    if (s.Centre == COLORREF(clLime)) {
      EXPECT_TRUE(timebounds::About(s.At, 1000, 200));
      break;
    }
}

TEST(Preview, TheChildCoversItsParentAndAThumbnailLargerThanItStartsAtTheCorner) {
  PreviewShow p;
  p.Add(clBlue, clRed, 60);
  HWND parent = MakeParent(40, 30);
  auto* form = new TScreenSaverPreviewForm(Application, parent);
  form->FSlideShow = &p.Show;
  bool returned = false;
  std::vector<Sample> samples = RunPreview(form, parent, 300, returned);
  EXPECT_TRUE(returned);
  delete form;
  ASSERT_FALSE(samples.empty());
  // Clamped offsets: the thumbnail fills the whole small preview.
  EXPECT_EQ(samples.front().Corner, COLORREF(clRed));
  EXPECT_EQ(samples.front().Centre, COLORREF(clRed));
}

TEST(Preview, AParentHandleThatIsNoWindowEndsThePreviewAtOnce) {
  PreviewShow p;
  p.Add(clBlue, clRed);
  HWND gone = MakeParent(50, 50);
  DestroyWindow(gone);
  auto* form = new TScreenSaverPreviewForm(Application, gone);
  form->FSlideShow = &p.Show;
  DWORD start = GetTickCount();
  form->ShowModal();
  EXPECT_LT(GetTickCount() - start, timebounds::EndBoundMs);
  EXPECT_FALSE(form->HandleAllocated());
  delete form;
}

TEST(Preview, WithoutAParentItIsAnOrdinaryWindow) {
  PreviewShow p;
  auto* form = new TScreenSaverPreviewForm(Application, nullptr);
  form->FSlideShow = &p.Show;
  HWND w = form->Handle();
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(form->Width(), 164);
  EXPECT_EQ(form->Height(), 132);
  // A show without slides draws nothing and does not fail.
  form->Timer1Timer(form);
  delete form;
}
