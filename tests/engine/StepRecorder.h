// A timed effect that records the steps it is asked for, and a pass record
// over small bitmaps, for driving the step loop without windows.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "effects/teTimed.h"
#include "tests/support/CodedPictures.h"
#include "tests/support/SimulatedClock.h"

namespace enginetest {

// Records the steps asked for; each step may cost simulated time.
class StepRecorder : public TTimedTransitionEffect {
 public:
  int Total = 255;
  int StepSize = 1;
  std::vector<int> Steps;
  std::vector<int> Deltas;
  // Borrowed from the test. While it is null, StepCost has no effect.
  SimulatedClock* Clock = nullptr;
  double StepCost = 0;
  int Initialized = 0, Finalized = 0;
  // Called once the step is in Steps and Deltas but before its cost is added to the clock, so a
  // callback finds the current step as the last entry.
  std::function<void(TTETransitionData&, int)> OnStep;

  // Enters the step loop directly, with a pass record made by the test instead of one prepared
  // from a window.
  void Run(TTETransitionData& Data) { DoExecute(Data); }
  bool WantWorkBitmap = false;
  bool NeedWorkBitmap() const override { return WantWorkBitmap; }
  using TTransitionEffect::BufferedPaint;
  using TTransitionEffect::CheckAbort;
  using TTransitionEffect::DirtyRects;
  using TTransitionEffect::FAborted;
  using TTransitionEffect::PrevUnUpdateRect;
  using TTransitionEffect::PrevUpdateRect;
  using TTransitionEffect::UnUpdateRect;
  using TTransitionEffect::UpdateRect;
  // Gets one entry for each Initialize, taken after the inherited call, so it shows the duration
  // in force at that moment.
  std::vector<int> MillisecondsSeen;
  bool ThrowInInitialize = false;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override {
    TTimedTransitionEffect::Initialize(Data, TotalSteps);
    ++Initialized;
    MillisecondsSeen.push_back(Milliseconds);
    // Thrown after the counters are updated, so a test can still see that Initialize was reached.
    if (ThrowInInitialize) throw vcl::Exception("initialize failed");
    // Has to follow the inherited call, which gets the same reference and could otherwise
    // overwrite the count the test asked for.
    TotalSteps = Total;
  }
  void Finalize(TTETransitionData& Data) override {
    ++Finalized;
    TTimedTransitionEffect::Finalize(Data);
  }
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override {
    TTimedTransitionEffect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
    Steps.push_back(CurrentStep);
    Deltas.push_back(StepDelta);
    if (OnStep) OnStep(Data, CurrentStep);
    if (Clock) Clock->Advance(StepCost);
  }
  int GetStepSize() override { return StepSize; }
};

struct Pass {
  std::unique_ptr<vcl::TBitmap> Old = testpics::Solid(8, 6, vcl::clRed);
  std::unique_ptr<vcl::TBitmap> New = testpics::Coded(8, 6, 9);
  std::unique_ptr<vcl::TBitmap> Target = testpics::Solid(8, 6, vcl::clBlack);
  testpics::FrameRecorder Recorder;
  std::unique_ptr<TTETransitionData> Data;

  std::unique_ptr<vcl::TBitmap> Work;
  // Frames composed for a callback at Fps, or on screen (RealTime) when 0.
  explicit Pass(int Fps, bool WithWork = false) {
    // Must come before Data is built, because Data is given the raw pointer; without a work bitmap
    // it gets null.
    if (WithWork) Work = testpics::Solid(8, 6, vcl::clWhite);
    TTEFrameEvent onFrame;
    // Passed by reference so that the frames land in this Recorder and not in a copy held by the
    // callback. With Fps 0 the callback stays empty.
    if (Fps > 0) onFrame = std::ref(Recorder);
    Data = std::make_unique<TTETransitionData>(8, 6, Old.get(), New.get(), Work.get(), Target->Canvas(), vcl::pf32bit,
                                               Fps == 0, Fps, onFrame, Fps > 0 ? Old.get() : nullptr);
  }
};

}  // namespace enginetest
