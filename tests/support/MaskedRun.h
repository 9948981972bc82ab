// Drives a masked effect's pass over plain bitmaps, without windows, and
// looks at its masks and work bitmap after every step.
#pragma once
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "effects/teMasked.h"
#include "effects/teRender.h"

namespace maskedtest {

// An effect with its pass loop, masks and rectangles in reach, and a hook
// called after every step.
template <class E>
class Observed : public E {
 public:
  using E::E;
  std::function<void(TTETransitionData& Data, int CurrentStep, int StepDelta, int PreviousStep)> AfterStep;
  void Run(TTETransitionData& Data) { this->DoExecute(Data); }
  using E::DirtyRects;
  using E::GreyMask;
  using E::Mask;
  using E::MaskSteps;
  using E::PrevGreyMask;
  using E::PrevMask;
  using E::UnUpdateRect;
  using E::UpdateRect;
  using E::BufferedPaint;
  using TTransitionEffect::FSecondPass;
  void CallInitialize(TTETransitionData& Data, int& Total) { this->Initialize(Data, Total); }
  void CallFinalize(TTETransitionData& Data) { this->Finalize(Data); }
  void CallRenderStep(TTETransitionData& Data, int C, int D, int Total, int P) { this->RenderStep(Data, C, D, Total, P); }

 protected:
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override {
    E::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
    if (AfterStep) AfterStep(Data, CurrentStep, StepDelta, PreviousStep);
  }
};

// Old and new pictures of random bytes in one pixel format, the bitmaps as
// wide as the effect makes them; the work bitmap is the old picture when the
// effect works on it (hard mode), a bitmap of its own otherwise.
struct MaskedPass {
  int Width, Height;
  std::unique_ptr<vcl::TBitmap> Old, New, OldCopy, OwnWork, Target;
  std::unique_ptr<TTETransitionData> Data;

  MaskedPass(const TTransitionEffect& Effect, int W, int H, vcl::TPixelFormat Format, unsigned Seed = 1)
      : Width(W), Height(H) {
    int bw = Effect.GetBitmapsWidth(W);
    std::mt19937 rng(Seed);
    auto make = [&](bool random) {
      auto b = std::make_unique<vcl::TBitmap>();
      SetupBitmap(b.get(), nullptr, bw, H, Format);
      GdiFlush();
      if (random)
        for (int y = 0; y < H; ++y)
          for (int i = 0; i < RowBytesOf(b.get()); ++i)
            // The fourth byte of a 32-bit pixel is 0, as on screen.
            b->ScanLine(y)[i] = (Format == vcl::pf32bit && i % 4 == 3) ? 0 : static_cast<uint8_t>(rng());
      return b;
    };
    Old = make(true);
    New = make(true);
    OldCopy = make(false);
    BitBlt(OldCopy->Canvas()->Handle(), 0, 0, bw, H, Old->Canvas()->Handle(), 0, 0, SRCCOPY);
    // The target shows the old picture, as the screen does when a pass begins.
    Target = make(false);
    BitBlt(Target->Canvas()->Handle(), 0, 0, bw, H, Old->Canvas()->Handle(), 0, 0, SRCCOPY);
    vcl::TBitmap* work = Old.get();
    if (!Effect.WorkOnOldPicture()) {
      OwnWork = make(false);
      work = OwnWork.get();
    }
    Data = std::make_unique<TTETransitionData>(W, H, Old.get(), New.get(), work, Target->Canvas(), Format, false, 0,
                                               TTEFrameEvent(), nullptr);
  }
  vcl::TBitmap* Work() const { return Data->WorkBitmap; }
};

// The number of the first transition table row of that kind and member; -1
// when there is none.
int TransitionNumberOf(int Kind, int Style, int SubStyle);

// Whether pixel (X, Y) of A has the bytes (or nibble) of the same pixel of B.
bool SamePixel(vcl::TBitmap* A, vcl::TBitmap* B, int X, int Y);
// Whether mask bit (X, Y) is black.
bool MaskBlack(vcl::TBitmap* Mask, int X, int Y);
// The first pixel of the area whose work pixel is not the new one where
// Revealed says so and the old one elsewhere, as "x,y (want new|old)"; empty
// when all match.
// Of is the bitmap looked at (the work bitmap when nil).
std::string FirstWrongPixel(const MaskedPass& Pass, const std::function<bool(int X, int Y)>& Revealed,
                            vcl::TBitmap* Of = nullptr);

}  // namespace maskedtest
