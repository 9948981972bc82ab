// Blocks: the area is a grid of cells revealed one cell per mask step (two
// with Dual, from both ends of the order) at random, by rows, columns,
// snakes or spirals; with Puzzle the cells are jigsaw pieces.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "effects/teMasked.h"

class TBlockTransition : public TMaskedTransition {
  VCL_DECLARE_CLASS(TBlockTransition)
 public:
  explicit TBlockTransition(vcl::TComponent* AOwner = nullptr);
  ~TBlockTransition() override;

  void Assign(const vcl::TPersistent* Source) override;
  std::string GetDescription() const override { return "Blocks"; }
  std::string GetEditorClassName() const override { return "TBlockTransitionEditor"; }
  bool IsSmooth() const override { return false; }
  uint16_t GetMaxSubStyle(uint16_t AStyle) const override;
  uint16_t GetReversedSubStyle(uint16_t AStyle, uint16_t ASubStyle) const override;

  int BlockWidth() const { return FBlockWidth; }
  void SetBlockWidth(int Value);
  int BlockHeight() const { return FBlockHeight; }
  void SetBlockHeight(int Value);
  int Cols() const { return FCols; }
  void SetCols(int Value);
  int Rows() const { return FRows; }
  void SetRows(int Value);
  bool Puzzle = false;
  bool Dual = false;

  // The cell of the k-th position (k from 1), as the run's order gives it.
  struct TCell {
    int Row, Col;
  };
  TCell CellOrder(int k, int Count, bool ADual) const;

 protected:
  void Initialize(TTETransitionData& Data, int& TotalSteps) override;
  void Finalize(TTETransitionData& Data) override;
  void RenderStep(TTETransitionData& Data, int CurrentStep, int StepDelta, int TotalSteps,
                  int PreviousStep) override;
  int CalcTotalSteps(TTETransitionData& Data) override;
  void PaintMask(vcl::TBitmap* AMask, int CurrentStep, int StepDelta, int TotalSteps, int PreviousStep,
                 TTETransitionData& Data, bool Draw, bool TrackDirty) override;
  // Unbuffered steps draw straight onto the target, so frames are read there.
  vcl::TCanvas* FrameSourceCanvas(TTETransitionData& Data) override;

  vcl::TRect GetCellRect(const TTETransitionData& Data, bool WithTabs, int Col, int Row) const;
  void ShuffleCells();
  void BuildSpiralClockwise();
  void BuildSpiralCounterClockwise();
  void MakePuzzlePieces(const TTETransitionData& Data);
  void FreePuzzlePieces();

  int PuzzleTabSize = 0;
  bool PixelCells = false;
  std::vector<uint32_t> CellList;  // entry k - 1: row << 16 | column, both from 1
  std::array<vcl::TBitmap*, 8> PuzzlePieces{};  // 0..3 vertical tabs, 4..7 horizontal, by size variant
  int GridCols = 0;
  int GridRows = 0;

 private:
  int FCols = 0, FRows = 0, FBlockHeight = 50, FBlockWidth = 50;
  // The order of the run, read from the style table.
  uint8_t FOrder = 0;
  bool FBack = false;
};
