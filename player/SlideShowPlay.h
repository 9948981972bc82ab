// Playing a loaded show from the extraction window: the show's own Play and
// Preview around the playback and preview windows.
#pragma once
#include <functional>
#include <string>

#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "zip/ZipMaster.h"

// Loads ShowFile into a new show and plays it full screen or as a preview;
// the show is freed also when that raises, and the error passes on.
// Play takes the ScreenSaver flag; the extraction window's other arguments
// are fixed (start at 0, loop, full screen). LoadAbortQuery, when set, is
// asked while the show is read; True ends the run there with EAbort.
void PlayOrPreviewShow(const std::string& ShowFile, vcl::TImageList* Thumbnails, bool Preview, bool ScreenSaver,
                       vcl::TZipMaster* Archive, std::function<bool()> LoadAbortQuery = nullptr);
