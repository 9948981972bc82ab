// The "Go To Slide..." dialog of the playback window: one sideways-scrolling
// row of slide cells (thumbnail, name, number, sound marks) from which the
// user picks the slide at which the show goes on.
#pragma once
#include <cstdint>
#include <string>

#include "player/SlideShow.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TGoToSlideForm : public vcl::TForm {
  VCL_DECLARE_CLASS(TGoToSlideForm)
 public:
  // The caller sets FSlideShow and FSelectedIndex, shows the dialog modally
  // and reads FSelectedIndex when the answer is mrOk.
  explicit TGoToSlideForm(vcl::TComponent* AOwner);

  vcl::TListBox* ImageListBox;
  vcl::TBitBtn* BitBtn1;
  vcl::TBitBtn* BitBtn2;

  int32_t FColumnWidth = 76;
  int32_t FThumbSize = 60;
  TSlideShow* FSlideShow = nullptr;  // not owned
  // In: the slide to preselect; out: the chosen one.
  int32_t FSelectedIndex = 0;

  void FormCreate(vcl::TObject* Sender);
  void FormShow(vcl::TObject* Sender);
  void FormResize(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  void ImageListBoxDrawItem(vcl::TWinControl* Control, int Index, const vcl::TRect& Rect,
                            vcl::TOwnerDrawState State);
  void BitBtn1Click(vcl::TObject* Sender);
};

// Draws the cell of slide Index (0-based) into Rect: frame, thumbnail or
// background (spacers hatched), name, number and sound marks. The canvas's
// brush is the cell's colour. Does nothing for a nil slide.
void PaintSlideCell(vcl::TCanvas* Canvas, const TSlide* Slide, int Index, const TStyleSheet* StyleSheet,
                    bool Selected, const vcl::TRect& Rect);

// Label as it fits into Width pixels in the canvas's font: unchanged when it
// fits, else shortened before an appended "..." until it fits, and at the
// shortest "..." alone even when that is still too wide.
std::string FitCellLabel(vcl::TCanvas* Canvas, const std::string& Label, int Width);
