// Test videos written through the platform's own AVIFile writer.
#pragma once
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Graphics.h"

// An uncompressed video of Frames key frames at 10 a second, Width x
// Height, each pixel's colour (red in the low byte) given by
// Pixel(frame, x, y); Frames 0 writes no video stream. Audio adds an 8-bit
// mono sound. BitCount is 24 or 32 (the platform's player shows only 32-bit
// raw frames right). Answers false when the writer refuses any step.
bool WriteTestAvi(const std::string& Name, int Width, int Height, int Frames,
                  const std::function<vcl::TColor(int, int, int)>& Pixel, bool Audio, int BitCount = 24);

// Sets one field of the first video stream's headers in the bytes of an AVI
// file, for damaged videos: "start", "length", "scale", "rate", "buffer"
// and "samplesize" (the stream header's dwStart, dwLength, dwScale, dwRate,
// dwSuggestedBufferSize and dwSampleSize), "frames" (the main header's
// total frame count), "width", "height", "bits", "compression" and
// "sizeimage" (the format's biWidth, biHeight, biBitCount, biCompression
// and biSizeImage). Answers false for another name or a file without those
// headers.
bool PokeAviVideoField(std::vector<uint8_t>& Avi, const std::string& Field, int64_t Value);
