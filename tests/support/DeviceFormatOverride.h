// Stands in for a display of another depth (and, optionally, a processor
// without MMX) for the life of the object, then puts the real ones back.
#pragma once
#include "effects/teRender.h"

namespace testpics {

class DeviceFormatOverride {
 public:
  DeviceFormatOverride(int Bits, vcl::TPixelFormat Format)
      : FBits(DeviceBitsPerPixel()), FFormat(DevicePixelFormat()), FMMX(HasMMX), FMMXExt(HasMMXExtensions) {
    SetDeviceFormatCache(Bits, Format);
  }
  // Keeps the display, changes the processor.
  explicit DeviceFormatOverride(bool MMX) : DeviceFormatOverride(DeviceBitsPerPixel(), DevicePixelFormat()) {
    HasMMX = MMX;
    HasMMXExtensions = HasMMXExtensions && MMX;
  }
  ~DeviceFormatOverride() {
    SetDeviceFormatCache(FBits, FFormat);
    HasMMX = FMMX;
    HasMMXExtensions = FMMXExt;
  }
  DeviceFormatOverride(const DeviceFormatOverride&) = delete;
  DeviceFormatOverride& operator=(const DeviceFormatOverride&) = delete;

 private:
  int FBits;
  vcl::TPixelFormat FFormat;
  bool FMMX, FMMXExt;
};

}  // namespace testpics
