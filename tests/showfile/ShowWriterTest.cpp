// The writer's layout against the record sizes of the file format, so the
// reader's tests stand on files of the right shape.
#include <gtest/gtest.h>

#include "tests/support/ShowWriter.h"

using namespace showwriter;

namespace {
// Adds up the fields whose names begin with the prefix. Callers end it with a dot so that
// "slide1." would not also match "slide10."; with no match the sum is 0, which the old-record rows
// rely on.
size_t SizeOfFields(const WLayout& l, const std::string& prefix) {
  size_t n = 0;
  for (const WField& f : l.Fields)
    if (f.Name.compare(0, prefix.size(), prefix) == 0) n += f.Size;
  return n;
}
}  // namespace

TEST(ShowWriter, HeaderAndRecordSizesOfEveryVersion) {
  struct Row {
    ShowVersion v;
    size_t header;      // 43 + optional header fields
    size_t transition;  // of a slide, 0 for the old record
  };
  // The header grows by 5 bytes in 4.0, 8 in 5.0 and one each in 7.0 and 8.0: 43 + 5 + 8 + 1 + 1 =
  // 58.
  const Row rows[] = {
      {ShowVersion::V2_0, 43, 0},          {ShowVersion::V3_0, 43, 0},
      {ShowVersion::V4_0, 48, 0},          {ShowVersion::V5_0, 56, 0},
      {ShowVersion::V5_2, 56, 0},          {ShowVersion::V6_0, 56, 26},
      {ShowVersion::V7_0, 57, 31},         {ShowVersion::V8_0, 58, 31},
      {ShowVersion::V8_1, 58, 31},         {ShowVersion::V8_2, 58, 31},
      {ShowVersion::V8_3, 58, 31},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(VersionName(r.v));
    WShow show;
    show.Version = r.v;
    show.Slides.resize(2);
    WLayout l;
    std::vector<uint8_t> bytes = WriteShow(show, &l);
    EXPECT_EQ(SizeOfFields(l, "header."), r.header);
    EXPECT_EQ(SizeOfFields(l, "slide0.transition."), r.transition);
    // The signature is stored with its length in front, so the first byte of the file is that
    // length.
    EXPECT_EQ(bytes[0], std::string(SignatureOf(r.v)).size());
    if (r.transition == 0) {
      EXPECT_EQ(l.Find("slide0.OldRecord")->Size, 1116u);
      EXPECT_EQ(l.Find("slide0.OldSpare") != nullptr, r.v == ShowVersion::V5_2);
    } else {
      EXPECT_EQ(SizeOfFields(l, "stylesheet.transition."), r.transition);
    }
    if (r.v >= ShowVersion::V7_0) {
      // Four doubles and one byte for the day mask: 4 * 8 + 1 = 33.
      EXPECT_EQ(SizeOfFields(l, "slide0.schedule."), 33u);
    }
    ASSERT_EQ(l.SlideOffsets.size(), 2u);
    // Nothing may follow the last slide.
    EXPECT_EQ(l.SlidesEnd, bytes.size());
    // Fields follow one another without gaps.
    for (size_t i = 1; i < l.Fields.size(); ++i)
      ASSERT_EQ(l.Fields[i].Offset, l.Fields[i - 1].Offset + l.Fields[i - 1].Size) << l.Fields[i].Name;
  }
}

TEST(ShowWriter, StringsAndDamage) {
  WShow show;
  show.Version = ShowVersion::V8_3;
  show.Slides.resize(1);
  show.Slides[0].PicName = "a.jpg";
  show.Slides[0].Captions.resize(1);
  show.Slides[0].Captions[0].Lines = {"x", std::string(300, 'y')};
  WLayout l;
  std::vector<uint8_t> bytes = WriteShow(show, &l);
  const WField* name = l.Find("slide0.PicName");
  ASSERT_NE(name, nullptr);
  // The list begins with 1, then 6 marks a string with a one-byte length, here 5, and 0 ends the
  // list: 9 bytes in all.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + name->Offset, bytes.begin() + name->Offset + name->Size),
            (std::vector<uint8_t>{1, 6, 5, 'a', '.', 'j', 'p', 'g', 0}));
  const WField* lines = l.Find("slide0.caption0.Lines");
  // The begin marker and "x" with its marker and length take offsets 0 to 3, so the second
  // string's marker is at 4.
  EXPECT_EQ(bytes[lines->Offset + 4], 0x0C);  // a string of 300 takes the long form
  std::vector<uint8_t> huge = WithHugeString(bytes, *name, 0x7FFFFFFF);
  // The two bytes of marker and short length become a marker and four length bytes, 3 more. The
  // length is little-endian, so 0x7F comes last at offset 5 and the text, left as it was, starts
  // at 6.
  EXPECT_EQ(huge.size(), bytes.size() + 3);
  EXPECT_EQ(huge[name->Offset + 1], 0x0C);
  EXPECT_EQ(huge[name->Offset + 5], 0x7F);
  EXPECT_EQ(huge[name->Offset + 6], 'a');
}
