// Drawing a slide caption: its lines become one text, its tags are expanded,
// the block is measured, placed in the drawing area, filled, written and
// framed, and what it covers goes into the slide's dirty region.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "player/SlideShow.h"
#include "vcl/Graphics.h"

// Hard line break and tag brackets in caption text (ANSI).
constexpr char CaptionLineBreak = '\xB6';
constexpr char CaptionTagOpen = '\xAB';
constexpr char CaptionTagClose = '\xBB';

// The edited lines as one text: line ends are soft (a blank), the pilcrow is
// a hard break (CR LF), no line starts or ends with a blank, and trailing
// blanks and control characters are cut.
void GetCaptionText(const TSlideCaption* Caption, std::string& Text);

// Replaces each complete tag by its value in one pass from left to right; a
// value is not scanned again. An opener without a later closer ends the
// expansion and leaves the rest as it is. Without a slide the file tags give
// nothing. Every date tag shows the one moment the clock is read at.
std::string ExpandCaptionTags(const std::string& Text, const TSlide* Slide, int SlideNumber);

// Width of the text block in the caption's font (empty Text: the caption's
// own text).
int MeasureCaptionWidth(const TSlideCaption* Caption, std::string Text);

// A caption measured for drawing: its text with the tags expanded and the
// size of its text block. A long multi-line text also keeps where its lines
// start, so that only the lines that can reach the canvas are drawn.
struct TCaptionBlock {
  std::string Text;
  int Width = 0, Height = 0;
  int Border = 0;  // how far the fill and the frame reach past the text block
  // Kept for a long multi-line text only: the text as DrawTextW takes it,
  // the first character of each line and the height of a drawn line.
  std::wstring Wide;
  std::vector<int> LineStarts;
  int LineHeight = 0;
};

// Measures the caption in its font on Canvas; false when its text is empty.
bool MeasureCaption(const TSlideCaption* Caption, vcl::TCanvas* Canvas, const TSlide* Slide, int SlideNumber,
                    TCaptionBlock& Block);

// The measured block's text rectangle in an AreaWidth x AreaHeight area:
// the caption's position (scaled from DesignSize unless PreScaled), kept
// inside the area, then its placement.
vcl::TRect PlaceCaption(const TSlideCaption* Caption, const TCaptionBlock& Block, int AreaWidth, int AreaHeight,
                        vcl::TPoint DesignSize, bool PreScaled);

// What a caption placed at TextRect covers: the text rectangle, grown by the
// frame when there is one.
vcl::TRect CaptionCover(const TCaptionBlock& Block, const vcl::TRect& TextRect);

// Fills, writes and frames the measured caption at TextRect on Canvas; Region
// (may be 0) receives what was drawn, OutRect what it covers.
void PaintCaption(const TSlideCaption* Caption, const TCaptionBlock& Block, vcl::TCanvas* Canvas,
                  const vcl::TRect& TextRect, HRGN Region, vcl::TRect& OutRect);

// Draws the caption within an AreaWidth x AreaHeight area of Canvas. PreScaled:
// the caption's position is already in area pixels, else it is scaled here
// from DesignSize. Region (may be 0) receives what was drawn; OutRect the
// rectangle covered, (0, 0, 0, 0) for an empty text.
void DrawCaption(const TSlideCaption* Caption, vcl::TCanvas* Canvas, int AreaWidth, int AreaHeight,
                 vcl::TPoint DesignSize, const TSlide* Slide, int SlideNumber, bool PreScaled, HRGN Region,
                 vcl::TRect& OutRect);
