// Builds ZIP archives in memory for tests and the show-making tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zipbuilder {

struct ZipItem {
  std::string Name;  // stored as given, raw bytes, folders and all
  std::vector<uint8_t> Data;
  bool Stored = false;  // else deflated
};

// Raises std::runtime_error when the archive cannot be made.
std::vector<uint8_t> MakeZip(const std::vector<ZipItem>& Items);

std::vector<uint8_t> Bytes(const std::string& s);

}  // namespace zipbuilder
