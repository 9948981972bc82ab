// Drawing a slide caption: its lines become one text, its tags are expanded,
// the block is measured, placed in the drawing area, filled, written and
// framed, and what it covers goes into the slide's dirty region.
#pragma once
#include <windows.h>

#include <string>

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
// nothing.
std::string ExpandCaptionTags(const std::string& Text, const TSlide* Slide, int SlideNumber);

// Width of the text block in the caption's font (empty Text: the caption's
// own text).
int MeasureCaptionWidth(const TSlideCaption* Caption, std::string Text);

// Draws the caption within an AreaWidth x AreaHeight area of Canvas. PreScaled:
// the caption's position is already in area pixels, else it is scaled here
// from DesignSize. Region (may be 0) receives what was drawn; OutRect the
// rectangle covered, (0, 0, 0, 0) for an empty text.
void DrawCaption(const TSlideCaption* Caption, vcl::TCanvas* Canvas, int AreaWidth, int AreaHeight,
                 vcl::TPoint DesignSize, const TSlide* Slide, int SlideNumber, bool PreScaled, HRGN Region,
                 vcl::TRect& OutRect);
