// The base of stepped effects: which steps are drawn and when, so that a
// pass takes Milliseconds on any machine.
#pragma once
#include <memory>

#include "effects/TransEff.h"
#include "effects/teChrono.h"

// The pacing arithmetic of one pass, in single precision as the step loop
// keeps it.
struct TTEPacing {
  float MsPerStep = 0;
  float Increment = 0;
  void CalcInitialStepping(int Milliseconds, int TotalSteps, int StepSize);
  // Spreads the steps left over as many frames as still fit into TimeLeft
  // at WorkTime a frame.
  void CalcStepIncrement(int StepSize, int StepsLeft, float TimeLeft, float WorkTime);
};
// The nearest integer, halves to the even neighbour.
int Near(float X);

class TTimedTransitionEffect : public TTransitionEffect {
  VCL_DECLARE_CLASS(TTimedTransitionEffect)
 public:
  explicit TTimedTransitionEffect(vcl::TComponent* AOwner = nullptr);
  ~TTimedTransitionEffect() override;

 protected:
  void DoExecute(TTETransitionData& Data) override;
  // Sets TotalSteps, the number of steps from the old to the new picture;
  // the base makes DirtyRects.
  virtual void Initialize(TTETransitionData& Data, int& TotalSteps);
  virtual void Finalize(TTETransitionData& Data);
  virtual void ExecuteTimed(int StepSize, int TotalSteps, TTETransitionData& Data);
  // Brings the frame from PreviousStep to CurrentStep (1 .. TotalSteps - 1;
  // the new picture at TotalSteps is the base's). Overrides call this first.
  virtual void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep);
  virtual int GetStepSize() { return 1; }
  // Busy-waits Delay milliseconds on DelayChrono, polling for an abort at
  // the abort interval; returns early once aborted.
  void WaitMilliseconds(float Delay);

  std::unique_ptr<TTEChrono> DelayChrono;

 private:
  // Frames path: the area on the pass's canvases starts as the pass's old
  // picture, also for effects whose Initialize skips the base.
  void SeedFrameCanvases(TTETransitionData& Data);
  void CopyFinalFrame(TTETransitionData& Data);
};
