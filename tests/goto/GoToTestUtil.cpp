/*
 * Runs queued closures from timers that belong to no window, and builds the shows and canvases the
 * cell tests use. At stores a closure in one static map under its timer's id, and Fire finds it
 * there when the timer message is dispatched, even by a modal loop. The destructor drops whatever
 * a script still has waiting.
 */
#include "GoToTestUtil.h"

using namespace vcl;

std::map<UINT_PTR, std::function<void()>>& TModalScript::Steps() {
  static std::map<UINT_PTR, std::function<void()>> steps;
  return steps;
}

void CALLBACK TModalScript::Fire(HWND, UINT, UINT_PTR Id, DWORD) {
  // Windows timers repeat, so this one is stopped to make its step run once.
  KillTimer(nullptr, Id);
  auto it = Steps().find(Id);
  if (it == Steps().end()) return;
  // Moved out and erased before the call, because the step may open a modal loop in which other
  // timers fire and change the map.
  std::function<void()> step = std::move(it->second);
  Steps().erase(it);
  step();
}

void TModalScript::At(unsigned Ms, std::function<void()> Step) {
  UINT_PTR id = SetTimer(nullptr, 0, Ms, Fire);
  Steps()[id] = std::move(Step);
  FIds.push_back(id);
}

TModalScript::~TModalScript() {
  for (UINT_PTR id : FIds) {
    KillTimer(nullptr, id);
    Steps().erase(id);
  }
}

TPickShow::TPickShow(int ThumbnailSize) {
  Show.FThumbnailSize = static_cast<uint8_t>(ThumbnailSize);
}

TSlide* TPickShow::Add(const std::string& FileName, TColor Thumbnail) {
  auto* s = new TSlide(&Show);
  s->FFileName = FileName;
  s->AddToShow(&Show, Show.SlideCount());
  if (Thumbnail != clNone) {
    TBitmap b;
    b.SetSize(Thumbs.Width(), Thumbs.Height());
    b.Canvas()->Brush.Color = Thumbnail;
    b.Canvas()->FillRect(Rect(0, 0, b.Width(), b.Height()));
    s->FImageIndex = static_cast<int16_t>(Show.AddThumbnail(&b));
  }
  return s;
}

void UseCellFont(TCanvas* Canvas) {
  Canvas->Font.Name = "Arial";
  Canvas->Font.SetSize(8);
}

TCellFontCanvas::TCellFontCanvas() {
  B.SetSize(4, 4);
  UseCellFont(B.Canvas());
}

int CellTextHeight() { return TCellFontCanvas().C()->TextHeight("M"); }
