// Attaches a show (an unzip engine module and a ZIP archive) to a copy of
// the screen saver by the appended-data format.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace showattach {

// The program with the block appended at its end and the block's offset
// written at 48.
std::vector<uint8_t> Attach(std::vector<uint8_t> Program, const std::vector<uint8_t>& Engine,
                            const std::vector<uint8_t>& Archive);
// What the appended engine module holds: the player writes it out and
// deletes it again, but never loads it.
std::vector<uint8_t> PlaceholderEngine();

std::vector<uint8_t> ReadFileBytes(const std::string& Path);  // raises std::runtime_error
void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);
void PutU32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value);

}  // namespace showattach
