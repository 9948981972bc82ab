/*
 * Assembles a program with an appended show as one byte vector, and reads and writes whole files
 * for it. Attach lays the block out strictly in order, with each PutU32 at the current end growing
 * the vector by the four bytes it fills.
 */
#include "ShowAttach.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace showattach {

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> Attach(std::vector<uint8_t> Program, const std::vector<uint8_t>& Engine,
                            const std::vector<uint8_t>& Archive) {
  // The offset field at 48 has to exist already; otherwise PutU32 would stretch a short input with
  // zeros.
  if (Program.size() < 64) throw std::runtime_error("not a program file");
  size_t a = Program.size();
  // Taken before anything is appended. With a 1000-byte program and a 10-byte engine, the block
  // starts at 1000, the engine's size is at 1008, the engine at 1012, the archive's size at 1022
  // and the archive at 1026.
  PutU32(Program, 48, static_cast<uint32_t>(a));
  Program.insert(Program.end(), 8, 0);  // the field the player skips
  PutU32(Program, Program.size(), static_cast<uint32_t>(Engine.size()));
  Program.insert(Program.end(), Engine.begin(), Engine.end());
  PutU32(Program, Program.size(), static_cast<uint32_t>(Archive.size()));
  Program.insert(Program.end(), Archive.begin(), Archive.end());
  return Program;
}

std::vector<uint8_t> PlaceholderEngine() {
  static const char text[] = "unzip engine: built into the player";
  // The minus one leaves out the terminating zero.
  return std::vector<uint8_t>(text, text + sizeof text - 1);
}

std::vector<uint8_t> ReadFileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Path);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream out(Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + Path);
}

}  // namespace showattach
