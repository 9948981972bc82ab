// Which files are pictures, videos or programs, and the program-wide flags the
// player's units share.
#pragma once
#include <cstdint>
#include <string>

constexpr int PictureExtensionCount = 53;
// Extensions of at most three lower-case letters, in their fixed index order.
extern const char* const PictureExtensions[PictureExtensionCount];

// Index of the video entry "avi" and the first of the program files.
constexpr uint8_t VideoExtensionIndex = 30;
constexpr uint8_t FirstProgramExtensionIndex = 49;

// Name is a file name or a bare extension (with or without its dot). Index is
// written only when the extension is in the table, also for the program files,
// for which the answer is False.
bool IsPictureFile(const std::string& Name, uint8_t& Index);
