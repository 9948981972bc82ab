// The base of effects that reveal the new picture through a mask painted
// step by step: hard (1-bit, a pixel is new once its bit is black) or smooth
// (8-bit grey, each painted region fades from old to new over several steps).
// An effect says how many mask steps it has and paints the mask of a step.
#pragma once

#include <cstdint>
#include <optional>

#include "effects/teMskWk.h"
#include "effects/teTimed.h"

class TMaskedTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TMaskedTransition)
 public:
  explicit TMaskedTransition(vcl::TComponent* AOwner = nullptr);
  ~TMaskedTransition() override;

  void Assign(const vcl::TPersistent* Source) override;

  uint16_t Style() const { return FStyle; }
  void SetStyle(uint16_t Value);
  uint16_t SubStyle() const { return FSubStyle; }
  void SetSubStyle(uint16_t Value);
  uint16_t SmoothingLevel() const { return FSmoothingLevel; }
  void SetSmoothingLevel(uint16_t Value);
  uint16_t StyleCount() const { return FStyleCount; }

  int GetBitmapsWidth(int Width) const override;
  vcl::TPixelFormat GetPixelFormat() const override;
  bool RenderOldWhenObscured() const override { return false; }
  std::string GetEditorClassName() const override { return "TMaskedTransitionEditor"; }
  bool NeedWorkBitmap() const override { return true; }
  bool WorkOnOldPicture() const override { return !IsSmooth(); }

  virtual uint16_t GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const { return ASubStyle; }
  virtual bool KeepsPreviousMask() const { return false; }
  virtual bool ClearsMaskAfterStep() const { return false; }
  virtual bool InvertsMask() const { return false; }
  virtual bool UsesTwoSmoothMasks() const { return false; }
  virtual bool IsSmooth() const;
  virtual uint16_t GetMaxSubStyle(uint16_t AStyle) const { return AStyle == 0 ? 0 : 1; }

  // The style of the run: Style, or one drawn at first use and kept for the
  // pass (both passes of a two-pass run).
  uint16_t GetStyleToUse() const;
  uint16_t GetSubStyleToUse() const;

  // Grey-level arithmetic of a smoothing level (1..6).
  struct TSmoothLevels {
    int LevelStep, Levels, MaxLevel, MinLevel;
  };
  static TSmoothLevels SmoothLevelsFor(int SmoothingLevel);

 protected:
  virtual int CalcTotalSteps(TTETransitionData& Data) = 0;
  // Paints the steps after PreviousStep up to CurrentStep on Mask with its
  // pen and brush as the base leaves them; with Draw false only reports the
  // changed area in UpdateRect (and UnUpdateRect, DirtyRects when TrackDirty).
  virtual void PaintMask(vcl::TBitmap* Mask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                         TTETransitionData& Data, bool Draw, bool TrackDirty) = 0;

  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;

  // One hard step, or with MaskOnly only the painting of one.
  void ApplyMaskStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int PreviousStep, int TotalSteps,
                     vcl::TBitmap* AMask, vcl::TBitmap* APrevMask, bool MaskOnly, bool Draw, bool TrackDirty);
  // Fills R of a mask white (all bits 1) without touching its pen and brush.
  static void FillMaskWhite(vcl::TBitmap* AMask, const vcl::TRect& R);

  mutable uint16_t RandomStyle = 0;
  mutable uint16_t RandomSubStyle = 0;
  std::optional<TBlendProc> SmoothBlendProc;
  uint16_t FStyleCount = 1;
  vcl::TBitmap* Mask = nullptr;
  vcl::TBitmap* PrevMask = nullptr;
  vcl::TBitmap* GreyMask = nullptr;
  vcl::TBitmap* PrevGreyMask = nullptr;
  int MaskSteps = 0;
  int LevelStep = 0;
  int Levels = 0;
  int MaxLevel = 0;
  int MinLevel = 0;

 private:
  void RenderSmoothStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int PreviousStep);
  void PaintGreyStep(TTETransitionData& Data, int Level, int Step, int Delta);
  // Calls F(U, N) on the step's area: each dirty rectangle when there are two
  // or more, else UpdateRect less UnUpdateRect.
  template <class F>
  void ForEachArea(const vcl::TRect& U, const vcl::TRect& N, F&& f);
  void FreeMasks();

  uint16_t FStyle = 1;
  uint16_t FSubStyle = 1;
  uint16_t FSmoothingLevel = 0;
};
