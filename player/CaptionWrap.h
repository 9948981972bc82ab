// DrawText's word wrap walked one line at a time. DrawText itself scans the
// rest of a paragraph for every line it lays out, so a long paragraph costs
// it the square of its length; this walk finds the same line starts in time
// linear in the text, so that the block's height comes from one pass and only
// the lines that can reach the canvas need to go through DrawText.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// DrawText lays out at most this many characters of one line (the line
// buffer of the platform's DrawText); the rest of a paragraph that fits
// beside them is dropped, and nothing past them decides where the line ends.
constexpr int DrawTextLineBuffer = 1024;

// Text as DrawTextA hands it on: converted with the code page of the font
// selected into DC.
std::wstring TextForDC(HDC DC, const std::string& Text);

// The index of the first character of each line that DrawTextW lays out for
// Text with DT_WORDBREAK | DT_NOPREFIX (left-aligned, no tab expansion) in
// a rectangle Width pixels wide, in the font selected into DC. Empty for an
// empty text.
std::vector<int> WrapLineStarts(HDC DC, const std::wstring& Text, int Width);
