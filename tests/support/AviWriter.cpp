/*
 * Builds a small raw AVI on disk and, separately, alters header fields in an AVI already loaded
 * into memory. The writer goes in a fixed order: open the file, create the streams and set their
 * formats, write the samples, release. A refused step after the open clears the result, yet the
 * function runs on to the releases at the end. The patching half shares no state with the writer;
 * it finds a header by scanning for its chunk id and overwrites bytes in place, so the file keeps
 * its length.
 */
#include "tests/support/AviWriter.h"

#include <windows.h>
#include <vfw.h>

#include <cstring>
#include <vector>

bool WriteTestAvi(const std::string& Name, int Width, int Height, int Frames,
                  const std::function<vcl::TColor(int, int, int)>& Pixel, bool Audio, int BitCount) {
  if (BitCount != 24 && BitCount != 32) return false;
  const int pixelBytes = BitCount / 8;
  DeleteFileA(Name.c_str());
  AVIFileInit();
  PAVIFILE f = nullptr;
  if (AVIFileOpenA(&f, Name.c_str(), OF_CREATE | OF_WRITE, nullptr) != 0) {
    AVIFileExit();
    return false;
  }
  bool ok = true;
  // Rows of a DIB are padded to a multiple of four bytes: a 24-bit row of 5 pixels has 15 bytes
  // and takes (15 + 3) & ~3 = 16.
  const LONG rowBytes = (Width * pixelBytes + 3) & ~3;
  const LONG imageBytes = rowBytes * Height;
  // Every stream exists before any data is written: the writer takes no new
  // stream after that.
  PAVISTREAM vs = nullptr, as = nullptr;
  if (Frames > 0) {
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    // Rate divided by scale gives the samples per second, here 10 / 1 frames.
    si.dwScale = 1;
    si.dwRate = 10;
    si.dwSuggestedBufferSize = static_cast<DWORD>(imageBytes);
    SetRect(&si.rcFrame, 0, 0, Width, Height);
    ok &= AVIFileCreateStreamA(f, &vs, &si) == 0;
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = Width;
    bih.biHeight = Height;
    bih.biPlanes = 1;
    bih.biBitCount = static_cast<WORD>(BitCount);
    bih.biSizeImage = static_cast<DWORD>(imageBytes);
    // A stream that could not be created is still null here, which turns the result false without
    // making the call.
    ok &= vs && AVIStreamSetFormat(vs, 0, &bih, sizeof bih) == 0;
  }
  if (Audio) {
    AVISTREAMINFOA si{};
    si.fccType = streamtypeAUDIO;
    si.dwScale = 1;
    si.dwRate = 8000;
    si.dwSampleSize = 1;
    ok &= AVIFileCreateStreamA(f, &as, &si) == 0;
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    ok &= as && AVIStreamSetFormat(as, 0, &wf, sizeof wf) == 0;
  }
  // With no video stream the loop is skipped, so Pixel is never called.
  for (int frame = 0; vs && frame < Frames; ++frame) {
    std::vector<uint8_t> bits(static_cast<size_t>(imageBytes));
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        vcl::TColor c = Pixel(frame, x, y);
        // The first picture row goes last in memory: with Height 3, y = 0 lands in stored row 2.
        uint8_t* p = bits.data() + (Height - 1 - y) * rowBytes + x * pixelBytes;  // bottom-up rows
        // The colour has red in its low byte while the DIB wants blue first, hence the reversed
        // shifts. In 32-bit frames the fourth byte keeps the zero the vector started with.
        p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
      }
    ok &= AVIStreamWrite(vs, frame, 1, bits.data(), imageBytes, AVIIF_KEYFRAME, nullptr, nullptr) == 0;
  }
  if (as) {
    // 128 is the midpoint of unsigned 8-bit sound, so this is silence; 800 samples at 8000 a
    // second last a tenth of a second.
    std::vector<uint8_t> samples(800, 128);
    ok &= AVIStreamWrite(as, 0, 800, samples.data(), 800, 0, nullptr, nullptr) == 0;
  }
  if (vs) AVIStreamRelease(vs);
  if (as) AVIStreamRelease(as);
  AVIFileRelease(f);
  AVIFileExit();
  return ok;
}

namespace {

// The offset of the first chunk with this id at or after From whose data
// starts with Lead (when given), or npos.
size_t FindChunk(const std::vector<uint8_t>& Avi, const char* Id, const char* Lead, size_t From = 0) {
  // Tries every byte offset instead of following chunk sizes. The 12 bytes are the id, the size
  // and the first four data bytes, so both comparisons stay inside the buffer.
  for (size_t i = From; i + 12 <= Avi.size(); ++i)
    if (std::memcmp(&Avi[i], Id, 4) == 0 && (!Lead || std::memcmp(&Avi[i + 8], Lead, 4) == 0)) return i;
  return std::string::npos;
}

}  // namespace

bool PokeAviVideoField(std::vector<uint8_t>& Avi, const std::string& Field, int64_t Value) {
  struct Where {
    const char* Name;
    const char* Chunk;   // the stream header, the main header or the format
    size_t Offset, Size;  // within the chunk's data
  };
  static const Where fields[] = {
      {"scale", "strh", 20, 4},  {"rate", "strh", 24, 4},  {"start", "strh", 28, 4}, {"length", "strh", 32, 4},
      {"buffer", "strh", 36, 4}, {"samplesize", "strh", 44, 4}, {"frames", "avih", 16, 4}, {"width", "strf", 4, 4},  {"height", "strf", 8, 4},
      {"bits", "strf", 14, 2},   {"compression", "strf", 16, 4}, {"sizeimage", "strf", 20, 4},
  };
  for (const Where& w : fields) {
    if (Field != w.Name) continue;
    const size_t strh = FindChunk(Avi, "strh", "vids");
    size_t at = std::string::npos;
    // The format chunk is searched for from the video stream header onwards, so the format of an
    // audio stream placed before it is not taken by mistake.
    if (std::string(w.Chunk) == "strh") at = strh;
    else if (std::string(w.Chunk) == "avih") at = FindChunk(Avi, "avih", nullptr);
    else if (strh != std::string::npos) at = FindChunk(Avi, "strf", nullptr, strh);
    // npos is tested first because adding to it would wrap round to a small number. The 8 skips
    // the chunk's id and size; nothing has been changed yet when this answers false.
    if (at == std::string::npos || at + 8 + w.Offset + w.Size > Avi.size()) return false;
    // Stores the low bytes of Value in little-endian order: 258 in the two-byte "bits" field
    // becomes 02 01, and -1 in a four-byte field becomes FF FF FF FF.
    for (size_t i = 0; i < w.Size; ++i)
      Avi[at + 8 + w.Offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(Value) >> (8 * i));
    return true;
  }
  return false;
}
