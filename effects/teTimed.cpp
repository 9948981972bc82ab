/*
 * Runs one pass of a transition, either in strides of a fixed step size or paced to a length in
 * milliseconds. DoExecute seeds the canvases, has Initialize set the number of steps, calls
 * RenderStep for rising step numbers and ends by copying the new picture whole, so the step equal
 * to the total is not rendered. Both loops test FAborted after each RenderStep. Once Initialize
 * has returned, Finalize runs whether the pass ends, aborts or throws.
 */
#include "effects/teTimed.h"

#include "effects/teRender.h"
#include "vcl/System.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TTimedTransitionEffect, TTransitionEffect)

int Near(float X) { return static_cast<int>(Round(X)); }

// Milliseconds and TotalSteps must be above 0, which DoExecute checks first. The quotient comes to
// one step, so a larger step size replaces it: 1000 ms over 200 steps with step size 4 gives 5 ms
// per step and a first increment of 4.
void TTEPacing::CalcInitialStepping(int Milliseconds, int TotalSteps, int StepSize) {
  MsPerStep = static_cast<float>(Milliseconds) / static_cast<float>(TotalSteps);
  Increment = static_cast<float>(TotalSteps) / (static_cast<float>(Milliseconds) / MsPerStep);
  if (static_cast<float>(StepSize) > Increment) Increment = static_cast<float>(StepSize);
  if (Increment > static_cast<float>(TotalSteps)) Increment = static_cast<float>(TotalSteps);
}

// Spreads the steps left over the frames that still fit. With 100 steps, 500 ms and 20 ms of work,
// 25 frames fit at 4 steps each; step size 3 rounds that up to 6, and MsPerStep becomes 500 / (100
// / 6) = 30, the period of a whole frame.
void TTEPacing::CalcStepIncrement(int StepSize, int StepsLeft, float TimeLeft, float WorkTime) {
  float left = static_cast<float>(StepsLeft);
  if (TimeLeft <= 0) {
    // Out of time: taking all remaining steps at once ends the loop in ExecuteTimed.
    Increment = left;
  } else {
    // A frame that cost nothing makes the quotient infinite and the
    // increment 0, which the step size clamps.
    Increment = left / (TimeLeft / WorkTime);
    if (static_cast<float>(StepSize) > Increment)
      Increment = static_cast<float>(StepSize);
    else if (StepSize > 1 && Near(Increment) % StepSize != 0)
      Increment = static_cast<float>((Near(Increment) / StepSize + 1) * StepSize);
    if (Increment > left) Increment = left;
  }
  MsPerStep = TimeLeft / (left / Increment);
}

TTimedTransitionEffect::TTimedTransitionEffect(TComponent* AOwner)
    : TTransitionEffect(AOwner), DelayChrono(std::make_unique<TTEChrono>()) {}

TTimedTransitionEffect::~TTimedTransitionEffect() = default;

// Leaves TotalSteps alone, so a derived class must set it after calling this. DirtyRects is owned
// here until Finalize deletes it.
void TTimedTransitionEffect::Initialize(TTETransitionData& Data, int& TotalSteps) {
  DirtyRects = new TFCDirtyRects;
  DirtyRects->Bounds = Rect(0, 0, Data.Width, Data.Height);
}

void TTimedTransitionEffect::Finalize(TTETransitionData& Data) {
  delete DirtyRects;
  DirtyRects = nullptr;
}

void TTimedTransitionEffect::RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                                        int PreviousStep) {
  CheckAbort(true);
}

void TTimedTransitionEffect::WaitMilliseconds(float Delay) {
  if (Delay <= 0) return;
  DelayChrono->Start();
  // A pass of any length must still answer an abort within the interval.
  while (DelayChrono->Milliseconds() < Delay) {
    CheckAbort(true);
    if (FAborted) break;
  }
  DelayChrono->Reset();
}

void TTimedTransitionEffect::SeedFrameCanvases(TTETransitionData& Data) {
  if (!Data.OnFrame) return;
  HDC src;
  int x = 0, y = 0;
  if (Data.OldPicture) {
    src = Data.OldPicture->Canvas()->Handle();
  } else if (Data.FrameBackground) {
    src = Data.FrameBackground->Canvas()->Handle();
    x = TargetRect().Left;
    y = TargetRect().Top;
  } else {
    return;
  }
  if (!TargetUnread) BitBlt(Data.Canvas->Handle(), 0, 0, Data.Width, Data.Height, src, x, y, SRCCOPY);
  TCanvas* work = Data.GetCanvas();
  // The work canvas needs no seed when it is the target itself, or when its bitmap is the old
  // picture and would be copied onto itself.
  if (work != Data.Canvas && !(Data.WorkBitmap && Data.WorkBitmap == Data.OldPicture))
    BitBlt(work->Handle(), 0, 0, Data.Width, Data.Height, src, x, y, SRCCOPY);
}

void TTimedTransitionEffect::DoExecute(TTETransitionData& Data) {
  FPassCanvas = Data.Canvas;
  CheckAbort(false);
  if (FAborted) return;
  // Outside real time, when frames are composed from another canvas, the target is not read, so
  // seeding and the final copy skip it.
  TargetUnread = !Data.RealTime && FrameSourceCanvas(Data) != Data.Canvas;
  struct ClearTargetUnread {
    bool& b;
    ~ClearTargetUnread() { b = false; }
  } clearTargetUnread{TargetUnread};
  if (!TargetUnread) SizeFramesTarget();
  SeedFrameCanvases(Data);
  int totalSteps = 0;
  Initialize(Data, totalSteps);
  try {
    CheckAbort(false);
    int stepSize = GetStepSize();
    if (!FAborted) {
      // A tiny area can give no steps: a centred slide over 1 by 1 pixels has 1 / 2 = 0.
      if (totalSteps <= 0) throw EAbort();
      FrameBitmap = Data.WorkBitmap;
      if (Milliseconds > 0) {
        ExecuteTimed(stepSize, totalSteps, Data);
      } else {
        std::unique_ptr<TBitmap> frame(Data.OnFrame ? NewFrameBitmap(Data) : nullptr);
        // With 10 steps and step size 4 this renders 4 and 8. An abort leaves the loop but still
        // gets the final copy below.
        for (int step = stepSize; step < totalSteps; step += stepSize) {
          RenderStep(Data, step, stepSize, totalSteps, step - stepSize);
          if (FAborted) break;
          PaintFrame();
          if (Data.RealTime) FrameOnScreen();
          if (frame) {
            ++Data.Frames;
            ComposeFrame(Data, frame.get(), FrameSourceCanvas(Data));
          }
        }
        CopyFinalFrame(Data);
        if (frame) {
          if (ComposesFinalFrame()) ComposeFrame(Data, frame.get(), Data.NewPicture->Canvas());
          ++Data.Frames;
        }
      }
    }
  } catch (...) {
    Finalize(Data);
    FrameBitmap = nullptr;
    throw;
  }
  Finalize(Data);
  FrameBitmap = nullptr;
}

void TTimedTransitionEffect::CopyFinalFrame(TTETransitionData& Data) {
  if (TargetUnread) return;
  TCanvas* target = Data.Canvas;
  SelectRenderPalette();
  BitBlt(target->Handle(), 0, 0, Data.Width, Data.Height, Data.NewPicture->Canvas()->Handle(), 0, 0, SRCCOPY);
  if (Data.RealTime) FrameOnScreen();
}

void TTimedTransitionEffect::ExecuteTimed(int StepSize, int TotalSteps, TTETransitionData& Data) {
  std::unique_ptr<TBitmap> frame(Data.OnFrame ? NewFrameBitmap(Data) : nullptr);
  struct ClearFrame {
    TBitmap*& f;
    ~ClearFrame() { f = nullptr; }
  } clearFrame{FrameBitmap};
  TTEPacing pacing;
  pacing.CalcInitialStepping(Milliseconds, TotalSteps, StepSize);
  TTEChrono run;
  auto now = [&run] { return static_cast<float>(run.Milliseconds()); };
  int current = Near(pacing.Increment);
  int previous = 0;
  float prevStamp = 0, lastPaintTime = 0;
  run.Start();
  while (current < TotalSteps) {
    // The delta must reach back exactly to the last rendered step: TRollTransition, when rolling
    // up, copies only the lines uncovered since then.
    RenderStep(Data, current, current - previous, TotalSteps, previous);
    ++Data.Frames;
    if (frame) ComposeFrame(Data, frame.get(), FrameSourceCanvas(Data));
    if (FAborted) break;
    previous = current;
    if (Data.RealTime) {
      float oldPaint = lastPaintTime;
      float t1 = now();
      PaintFrame();
      lastPaintTime = now() - t1;
      FrameOnScreen();
      float t2 = now();
      // With a period of 30 ms, 2 ms for the previous paint and 12 ms since the last stamp, the
      // wait is 16 ms.
      WaitMilliseconds((pacing.MsPerStep - oldPaint) - (t2 - prevStamp));
      if (FAborted) break;
      float t3 = now();
      float waited = t3 - t2;
      float previousStamp = prevStamp;
      prevStamp = t3;
      // The wait is taken out of the work time, otherwise idle time would count as cost and
      // enlarge the next increment.
      pacing.CalcStepIncrement(StepSize, TotalSteps - current, static_cast<float>(Milliseconds) - t3,
                               t3 - previousStamp - waited);
    } else {
      // Simulated time: every frame takes exactly one frame period.
      float frameTime = Data.FramesPerSecond < 1 ? 1.0f : 1000.0f / static_cast<float>(Data.FramesPerSecond);
      PaintFrame();
      float previousStamp = prevStamp;
      prevStamp = static_cast<float>(Near(previousStamp + frameTime));
      // The whole frame period counts as work: at 25 frames per second, 1000 ms and 200 steps, the
      // first frame leaves 199 steps for 960 / 40 = 24 frames, about 8.3 each.
      pacing.CalcStepIncrement(StepSize, TotalSteps - current, static_cast<float>(Milliseconds) - prevStamp,
                               prevStamp - previousStamp);
    }
    current = Near(static_cast<float>(current) + pacing.Increment);
  }
  CopyFinalFrame(Data);
  if (frame && ComposesFinalFrame()) ComposeFrame(Data, frame.get(), Data.NewPicture->Canvas());
  ++Data.Frames;
  run.Pause();
}
