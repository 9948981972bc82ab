/*
 * Decides by extension whether a file counts as a picture, searching a fixed table whose position
 * is handed back as Index.
 */
#include "App_Common.h"

#include "vcl/SysUtils.h"

// The order is fixed: "avi" must stay at 30 and "exe" at 49 to match the header's constants.
const char* const PictureExtensions[PictureExtensionCount] = {
    "bmp", "wmf", "ico", "jpg", "jif", "gif", "dib", "rle", "tga", "pcx", "wpg", "art", "cur", "cut",
    "emf", "gem", "hrz", "iff", "img", "lbm", "mac", "msp", "pbm", "pgm", "pic", "png", "pnm", "ppm",
    "ras", "tif", "avi", "mov", "ani", "fax", "bw",  "rgb", "sgi", "vst", "icb", "vda", "win", "pcc",
    "pcd", "pal", "rla", "rpf", "psd", "pdd", "psp", "exe", "dll", "scr", "cel"};

bool IsPictureFile(const std::string& Name, uint8_t& Index) {
  std::string ext = vcl::ExtractFileExt(Name);
  if (ext.empty()) ext = Name;
  ext = vcl::LowerCase(ext);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext == "jpeg") ext = "jpg";
  else if (ext == "tiff") ext = "tif";
  for (int i = 0; i < PictureExtensionCount; ++i) {
    if (ext == PictureExtensions[i]) {
      Index = static_cast<uint8_t>(i);
      // Turns down 49 to 51 (exe, dll, scr); "cel" at 52 passes.
      return i < FirstProgramExtensionIndex || i > FirstProgramExtensionIndex + 2;
    }
  }
  return false;
}
