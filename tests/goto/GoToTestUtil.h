// Shows to pick from and a way to act inside a modal loop.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "player/SlideShow.h"
#include "vcl/ImgList.h"

// Runs steps on the GUI thread after their delays, also while a modal
// dialog's own loop is running.
class TModalScript {
 public:
  TModalScript() = default;
  ~TModalScript();
  TModalScript(const TModalScript&) = delete;
  TModalScript& operator=(const TModalScript&) = delete;
  void At(unsigned Ms, std::function<void()> Step);

 private:
  static void CALLBACK Fire(HWND, UINT, UINT_PTR Id, DWORD);
  static std::map<UINT_PTR, std::function<void()>>& Steps();
  std::vector<UINT_PTR> FIds;
};

// A show whose slides are named, optionally with a solid thumbnail each.
struct TPickShow {
  explicit TPickShow(int ThumbnailSize = 60);
  TSlide* Add(const std::string& FileName, vcl::TColor Thumbnail = vcl::clNone);
  vcl::TImageList Thumbs;
  TSlideShow Show{nullptr, &Thumbs};
};

// Arial 8, as the cells use it, on Canvas.
void UseCellFont(vcl::TCanvas* Canvas);
// A small canvas in the cells' font, for measuring text.
struct TCellFontCanvas {
  TCellFontCanvas();
  vcl::TBitmap B;
  vcl::TCanvas* C() { return B.Canvas(); }
};
// The height of "M" in the cells' font.
int CellTextHeight();
