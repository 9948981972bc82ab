// Loads picture files (and the first frame of AVI videos) into a TPicture and
// reports a status instead of raising.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "vcl/Graphics.h"

// Load status codes.
constexpr uint16_t lsLoaded = 1;
constexpr uint16_t lsNothing = 2;
constexpr uint16_t lsFailed = 7;

// The running load's status and the last error text (GUI thread only).
extern uint16_t LoadStatus;
extern std::string LoadErrorText;

// The trailing integer and Booleans are accepted and ignored.
uint16_t LoadPictureFromFile(const std::string& FileName, vcl::TPicture* Picture, std::string& ErrorText,
                             const vcl::TRect& CropRect, int32_t = 0, bool = false, bool = false);
// Stream is positioned at the picture's first byte; FileName's extension
// chooses the decoder. Errors of the crop step are raised to the caller.
uint16_t LoadPictureFromStream(vcl::TStream& Stream, const std::string& FileName, vcl::TPicture* Picture,
                               std::string& ErrorText, const vcl::TRect& CropRect, int32_t = 0, bool = false,
                               bool = false);
uint16_t DoLoadPicture(vcl::TStream& Stream, const std::string& FileName, vcl::TPicture* Picture,
                       std::string& ErrorText);
uint16_t LoadGraphic(vcl::TStream& Stream, const std::string& FileName, vcl::TPicture* Picture);
// The frame at the video stream's start; a stream whose start, length or
// frame size is not sane is a failed picture (2, "Damaged video stream").
uint16_t LoadAviFirstFrame(const std::string& FileName, vcl::TPicture* Picture);
// The file's first video stream has headers of that kind, which the
// system's video player trips over as well. False for a file without a
// video stream or one the AVI library cannot open.
bool DamagedVideoStream(const std::string& FileName);
void SetLoadError(const std::exception& E);
