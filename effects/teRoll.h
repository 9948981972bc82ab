// The roll: like a sheet of paper, the new picture unrolls over the old one
// from an edge, or the old picture rolls up and uncovers the new one; the
// roll is a band showing the rolling picture mirrored, shaded to look round.
#pragma once
#include <cstdint>
#include <vector>

#include "effects/teTimed.h"

class TRollTransition : public TTimedTransitionEffect {
  VCL_DECLARE_CLASS(TRollTransition)
 public:
  explicit TRollTransition(vcl::TComponent* AOwner = nullptr);
  ~TRollTransition() override;

  void Assign(const vcl::TPersistent* Source) override;
  int GetBitmapsWidth(int Width) const override;
  vcl::TPixelFormat GetPixelFormat() const override;
  std::string GetDescription() const override { return "Roll"; }
  std::string GetEditorClassName() const override { return "TRollTransitionEditor"; }
  bool NeedWorkBitmap() const override { return true; }

  // Shading needs MMX and a display of 15 bits or more.
  bool UsesShading() const;
  bool IsUnrolling() const;

  int Size = 60;  // thickness of the roll in pixels
  bool Use3D = true;
  bool Unroll = true;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;
  // Entries 0 .. n for a roll n lines thick (rebuilt only when n changes),
  // entry n + 1 always 0.
  void BuildShadeTable(int n);
  // Adds each roll line's shade to its pixels in the work bitmap.
  void ApplyShading(TTETransitionData& Data);

  vcl::TRect FlatRect, RollRect;
  // Entry k: the signed shade of roll line k in each of its four bytes.
  std::vector<uint32_t> ShadeTable;
  int ShadeTableSize = 0;
  vcl::TBitmap* MirrorBitmap = nullptr;

 private:
  int FPassSize = 1;  // Size for the pass, at least 1
};

// The shade of a roll line in each of the four bytes of a word.
inline uint32_t ShadeWord(int Shade) { return static_cast<uint8_t>(static_cast<int8_t>(Shade)) * 0x01010101u; }
// Every byte of Count 32-bit pixels plus the signed byte of its shade, held
// within 0..255: Shades[0] for all of them with Step 0, Shades[i] for pixel i
// with Step 1. Runs the MMX loop when the processor has MMX.
void ShadePixels(uint8_t* Pixels, int Count, const uint32_t* Shades, int Step);
// The two ways of ShadePixels, for tests that hold them to the same bytes.
void ShadePixelsMMX(uint8_t* Pixels, int Count, const uint32_t* Shades, int Step);
void ShadePixelsScalar(uint8_t* Pixels, int Count, const uint32_t* Shades, int Step);
