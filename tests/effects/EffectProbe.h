// A timed effect under test: answers its step count without running, and
// lets a test look at each pass and step as the effect draws them.
#pragma once
#include <functional>

#include "effects/teTimed.h"

template <class Effect>
class EffectProbe : public Effect {
 public:
  int Total = -1;  // TotalSteps of the latest pass
  // Called as a step begins, while the target still shows the previous one.
  std::function<void(int Step)> BeforeStep;

  int TotalFor(TTETransitionData& Data) {
    int t = 0;
    this->Initialize(Data, t);
    this->Finalize(Data);
    return t;
  }

 protected:
  virtual void Initialized(TTETransitionData& Data) {}
  virtual void Stepped(TTETransitionData& Data, int Step) {}

  void Initialize(TTETransitionData& Data, int& TotalSteps) override {
    Effect::Initialize(Data, TotalSteps);
    Total = TotalSteps;
    Initialized(Data);
  }
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override {
    if (BeforeStep) BeforeStep(CurrentStep);
    Effect::RenderStep(Data, CurrentStep, StepDelta, TotalSteps, PreviousStep);
    Stepped(Data, CurrentStep);
  }
};
