/*
 * Checks memory and file streams on position, size, short reads and sharing modes. Read returns
 * what is there, while ReadBuffer and CopyFrom raise EReadError when the requested bytes run out.
 * The file test writes a temporary file, reopens it under share modes and deletes it after the
 * streams have gone out of scope.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "vcl/Classes.h"

using namespace vcl;

namespace {
std::string TempName(const char* leaf) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + leaf;
}
}  // namespace

TEST(MemoryStream, ReadWriteSeekAndShortReads) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size(), 5);
  m.SetPosition(1);
  char buf[8] = {};
  // Only four bytes remain after position 1, and the zeroed buffer terminates the text.
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  m.SetPosition(3);
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  EXPECT_EQ(m.Seek(-2, soEnd), 3);
  m.Seek(10, soBeginning);
  m.WriteBuffer("x", 1);  // writing past the end grows the stream
  EXPECT_EQ(m.Size(), 11);
}

TEST(FileStream, CreateOpenShareAndCopy) {
  std::string name = TempName("qvlb_stream_test.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("0123456789", 10);
  }
  {
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.Size(), 10);
    // Another reader is fine, a writer is refused while we deny writing.
    TFileStream g(name, fmOpenRead | fmShareDenyNone);
    EXPECT_THROW(TFileStream(name, fmOpenWrite | fmShareDenyNone), EFOpenError);
    f.SetPosition(2);
    TMemoryStream m;
    EXPECT_EQ(m.CopyFrom(f, 5), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Memory()), 5), "23456");
    // The copy above left f at position 7, so three bytes remain of the 100 requested.
    EXPECT_THROW(m.CopyFrom(f, 100), EReadError);
    TMemoryStream all;
    all.CopyFrom(g, 0);  // 0: the whole source from its start
    EXPECT_EQ(all.Size(), 10);
  }
  EXPECT_THROW(TFileStream(name + ".missing", fmOpenRead), EFOpenError);
  DeleteFileA(name.c_str());
}
