// Damaged show files: each gives a read error, a short show or an empty
// result, never a crash, an unbounded allocation or a hang.
#include <cmath>
#include <random>

#include "ShowFileFixture.h"
#include "ShowSamples.h"

using namespace showwriter;

namespace {

// What a load came to.
enum class Outcome { Refused, Loaded, ReadError };

// Tests compare one of these as std::string, since two const char* would be compared by address. A
// failure then prints a word instead of a number.
const char* OutcomeName(Outcome o) {
  return o == Outcome::Refused ? "refused" : o == Outcome::Loaded ? "loaded" : "read error";
}

// A slide record with every kind of field and no thumbnail; its trailing
// fixed fields are set away from their defaults.
WShow TwoSlides(ShowVersion v) {
  WShow show = showsamples::OneSlide(v);
  show.Slides.resize(2);
  show.Slides[0].PicName = "a.jpg";
  WSlide& s = show.Slides[1];
  s.PicFolder = "c:\\p\\";
  s.PicName = "b.jpg";
  s.Background.Texture = "t.bmp";
  WCaption c;
  c.Lines = {"one", "two"};
  s.Captions = {c, c};
  s.ForeSound.Path = "f.wav";
  s.BackSound.Path = "b.wav";
  s.ForeSoundFolder = "c:\\s\\";
  s.ForeSoundName = "f.wav";
  // These values differ from what a cut-off field must read as, a border width of 6 against 0 for
  // instance, so a default cannot be mistaken for a stored value.
  s.StyleSheetOptions = 0x80;
  s.CropRect = {11, 12, 13, 14};
  s.Spacer = 1;
  s.BorderWidth = 6;
  s.BorderColor = 0x010203;
  s.Captions[0].Lines = {"old caption"};
  return show;
}

}  // namespace

// Turns the ways a load can end, a returned bool or a thrown EReadError, into one comparable
// value. Tests then inspect the show as the load left it.
class DamagedShow : public ShowFileTest {
 protected:
  // Only EReadError is caught. Anything else, such as std::bad_alloc from an oversized allocation,
  // passes through and fails the test.
  Outcome Try(const std::vector<uint8_t>& bytes) {
    try {
      return Load(bytes) ? Outcome::Loaded : Outcome::Refused;
    } catch (const vcl::EReadError&) {
      return Outcome::ReadError;
    }
  }
};

// Cuts the file at each byte of the second record, end included, and expects three zones. Say the
// record starts at 500, its last list ends at 700 and the record at 730: a cut at 500 loads one
// slide, 501 to 699 give a read error with one slide kept, and 700 to 730 load two.
TEST_F(DamagedShow, EveryTruncationOfAFieldByFieldSlideRecord) {
  for (ShowVersion v : {ShowVersion::V6_0, ShowVersion::V7_0, ShowVersion::V8_0, ShowVersion::V8_3}) {
    SCOPED_TRACE(VersionName(v));
    WLayout l;
    const std::vector<uint8_t> bytes = WriteShow(TwoSlides(v), &l);
    const size_t start = l.SlideOffsets[1], end = l.SlidesEnd;
    const std::vector<const WField*> fields = l.FieldsOfSlide(1);
    // The furthest end of a field that is not Fixed; from there on a cut can only hit fixed
    // fields.
    size_t lastListEnd = start;
    for (const WField* f : fields)
      if (f->Kind != WFieldKind::Fixed) lastListEnd = std::max(lastListEnd, f->Offset + f->Size);
    ASSERT_GT(lastListEnd, start);
    // Guards the test itself: without fixed fields after the last list, no cut would check the
    // defaults.
    ASSERT_LT(lastListEnd, end);

    for (size_t t = start; t <= end; ++t) {
      SCOPED_TRACE("cut at " + std::to_string(t));
      Outcome o = Try(Truncated(bytes, t));
      // A string list that is not complete is a read error; a file that ends
      // in the fixed fields after the last list ends the loop after that slide.
      Outcome want = (t == start || t >= lastListEnd) ? Outcome::Loaded : Outcome::ReadError;
      ASSERT_EQ(OutcomeName(o), std::string(OutcomeName(want)));
      ASSERT_EQ(Show->SlideCount(), t == start ? 1 : (t >= lastListEnd ? 2 : 1));
      if (t < lastListEnd || t == start) continue;
      // Cut-off fields keep their defaults.
      const TSlide& s = Slide(1);
      for (const WField* f : fields) {
        // A field counts as present only if its last byte is. With four bytes at 710, a cut at 712
        // leaves two of them, 714 is past the cut, and the default is expected, not half a value.
        if (f->Offset + f->Size <= t) continue;
        if (f->Name == "slide1.BorderColor") {
          EXPECT_EQ(s.BorderColor, 0);
        }
        if (f->Name == "slide1.BorderWidth") {
          EXPECT_EQ(s.BorderWidth, 0);
        }
        if (f->Name == "slide1.Spacer") {
          EXPECT_FALSE(s.Spacer);
        }
        if (f->Name == "slide1.FCropRect.Left") {
          EXPECT_EQ(s.FCropRect.Left, 0);
        }
        if (f->Name == "slide1.FCropRect.Bottom") {
          EXPECT_EQ(s.FCropRect.Bottom, 0);
        }
        if (f->Name == "slide1.Style_Sheet_Options") {
          EXPECT_TRUE(s.Style_Sheet_Options.Empty());
        }
      }
    }
  }
}

// In these versions a record cut anywhere inside counts as unread: the count stays at one, and
// only a cut on the boundary between records loads.
TEST_F(DamagedShow, EveryTruncationOfAnOldSlideRecordIsAReadError) {
  for (ShowVersion v : {ShowVersion::V2_0, ShowVersion::V5_2}) {
    SCOPED_TRACE(VersionName(v));
    WLayout l;
    WShow show = TwoSlides(v);
    show.Slides[1].Thumbnail = showsamples::SmallBitmap(4, 4, 0x123456);
    const std::vector<uint8_t> bytes = WriteShow(show, &l);
    const size_t start = l.SlideOffsets[1], end = l.SlidesEnd;
    // Cuts at, just inside and just before each field of the fixed layout,
    // and at every byte after it. The caption lines always end the record,
    // so no cut leaves a whole one.
    std::vector<size_t> cuts;
    // Gives at - 1, at and at + 1 for each offset. The guard drops two cuts for offset 0: start -
    // 1 would fall in the first slide's record, and start itself is a clean end, tested below.
    // Only start + 1 is left.
    for (size_t at : {0x000, 0x100, 0x200, 0x204, 0x208, 0x210, 0x211, 0x218, 0x23A, 0x23C, 0x240, 0x244, 0x248,
                      0x24E, 0x250, 0x252, 0x253, 0x353, 0x453, 0x454, 0x458})
      for (size_t d : {size_t{0}, size_t{1}, size_t{2}})
        if (at + d > 1) cuts.push_back(start + at + d - 1);
    for (size_t t = start + 0x459; t < end; ++t) cuts.push_back(t);
    for (size_t t : cuts) {
      SCOPED_TRACE("cut at " + std::to_string(t));
      ASSERT_EQ(OutcomeName(Try(Truncated(bytes, t))), std::string(OutcomeName(Outcome::ReadError)));
      ASSERT_EQ(Show->SlideCount(), 1);
    }
    EXPECT_EQ(Try(Truncated(bytes, start)), Outcome::Loaded);
    EXPECT_EQ(Try(bytes), Outcome::Loaded);
    EXPECT_EQ(Show->SlideCount(), 2);
  }
}

TEST_F(DamagedShow, TruncatedHeadersAndStyleSheetsNeverGoWrong) {
  for (ShowVersion v : AllShowVersions) {
    SCOPED_TRACE(VersionName(v));
    WLayout l;
    const std::vector<uint8_t> bytes = WriteShow(TwoSlides(v), &l);
    const size_t sigEnd = 1 + std::string(SignatureOf(v)).size();
    // Every byte of the fixed header, then at, inside and before each field.
    std::vector<size_t> cuts;
    for (size_t t = 0; t <= 60 && t <= l.SlideOffsets[0]; ++t) cuts.push_back(t);
    for (const WField& f : l.Fields)
      if (f.Offset > 60 && f.Offset <= l.SlideOffsets[0])
        for (size_t t : {f.Offset - 1, f.Offset, f.Offset + 1}) cuts.push_back(t);
    cuts.push_back(l.SlideOffsets[0]);
    for (size_t t : cuts) {
      SCOPED_TRACE("cut at " + std::to_string(t));
      Outcome o = Try(Truncated(bytes, t));
      if (t < sigEnd) {
        ASSERT_EQ(o, Outcome::Refused);
      } else if (!(FlagsOf(v) & 0x020)) {
        ASSERT_EQ(o, Outcome::Loaded);  // fixed header fields only
        ASSERT_EQ(Show->SlideCount(), 0);
      } else {
        ASSERT_NE(o, Outcome::Refused);
      }
    }
  }
}

TEST_F(DamagedShow, WrongListMarkersAreReadErrors) {
  for (ShowVersion v : {ShowVersion::V5_2, ShowVersion::V6_0, ShowVersion::V8_3}) {
    SCOPED_TRACE(VersionName(v));
    WLayout l;
    const std::vector<uint8_t> bytes = WriteShow(TwoSlides(v), &l);
    for (const WField& f : l.Fields) {
      if (f.Kind != WFieldKind::List) continue;
      SCOPED_TRACE(f.Name);
      // The byte after the opening one belongs to the first item, or in an empty list is the
      // closing byte itself, so first and last can be the same position.
      const size_t begin = f.Offset, first = f.Offset + 1, last = f.Offset + f.Size - 1;
      ASSERT_EQ(bytes[begin], 0x01);
      ASSERT_EQ(bytes[last], 0x00);
      for (auto [at, value] : {std::pair{begin, 0x02}, std::pair{begin, 0x06}, std::pair{first, 0x07},
                               std::pair{first, 0x12}, std::pair{last, 0x05}}) {
        Outcome o = Try(WithByte(bytes, at, static_cast<uint8_t>(value)));
        // The style sheet's background falls back to a colour alone.
        if (f.Name == "stylesheet.background.Texture") continue;
        ASSERT_EQ(OutcomeName(o), std::string(OutcomeName(Outcome::ReadError))) << at << " := " << value;
      }
    }
  }
}

TEST_F(DamagedShow, HugeLengthsAreRefusedBeforeAllocating) {
  WLayout l;
  WShow show = TwoSlides(ShowVersion::V8_3);
  show.Slides[0].Thumbnail = showsamples::SmallBitmap(4, 4, 0x123456);
  const std::vector<uint8_t> bytes = WriteShow(show, &l);
  const WField* thumbLength = l.Find("slide0.ThumbnailLength");
  ASSERT_NE(thumbLength, nullptr);
  // Counts all bytes after the four-byte length, up to the end of the file and not just of the
  // bitmap, so left + 1 is the smallest length that the file cannot hold.
  const size_t left = bytes.size() - (thumbLength->Offset + 4);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // 0x7FFFFFFF is the largest signed 32-bit value, 0x80000000 turns negative when read as signed,
  // and 0xFFFF is modest but runs past the end. A thumbnail length of 20 fits the file but not the
  // 54 bytes of a bitmap's two headers. The slide stores two captions, so a count of 255 asks for
  // far more than follow.
  const Case cases[] = {
      {"0x0C with 0x7FFFFFFF in a picture name", WithHugeString(bytes, *l.Find("slide0.PicName"), 0x7FFFFFFF)},
      {"0x0C with 0x7FFFFFFF in caption lines", WithHugeString(bytes, *l.Find("slide1.caption0.Lines"), 0x7FFFFFFF)},
      {"0x0C with 0x7FFFFFFF in a style-sheet font", WithHugeString(bytes, *l.Find("stylesheet.caption.FontName"), 0x7FFFFFFF)},
      {"0x0C with 0x80000000", WithHugeString(bytes, *l.Find("slide1.PicName"), 0x80000000u)},
      {"0x0C past the end", WithHugeString(bytes, *l.Find("slide1.foresound.Path"), 0xFFFF)},
      {"thumbnail L = 2^31-1", WithInt32(bytes, thumbLength->Offset, 0x7FFFFFFF)},
      {"thumbnail L one past the end", WithInt32(bytes, thumbLength->Offset, static_cast<int32_t>(left + 1))},
      {"thumbnail L short of its bitmap", WithInt32(bytes, thumbLength->Offset, 20)},
      {"caption count 255 with no captions", WithByte(bytes, l.Find("slide1.CaptionCount")->Offset, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutcomeName(Try(c.bytes)), std::string(OutcomeName(Outcome::ReadError)));
    EXPECT_FALSE(Show->FLoaded);
  }
}

TEST_F(DamagedShow, DamagedThumbnails) {
  struct Case {
    const char* name;
    ShowVersion v;
    std::vector<uint8_t> thumbnail;
  };
  // 60000 x 60000 is 3.6 billion pixels, too many for a signed 32-bit count. The case above the
  // edge cap brings its pixels along, so missing data cannot be what rejects it. The cut at 100
  // leaves at most 46 bytes after the 54 of the headers, and offset 18 is the width in a bitmap
  // file.
  const Case cases[] = {
      {"60000 x 60000", ShowVersion::V8_3, MakeBitmapHeaderOnly(60000, 60000)},
      {"60000 x 60000 in an old record", ShowVersion::V5_0, MakeBitmapHeaderOnly(60000, 60000)},
      {"above the edge cap, pixels and all", ShowVersion::V8_3,
       MakeBitmapFile(MaxThumbnailEdge + 1, 1, [](int, int) { return 0u; })},
      {"not a bitmap", ShowVersion::V8_3, std::vector<uint8_t>(64, 'x')},
      {"pixels missing", ShowVersion::V7_0, Truncated(showsamples::SmallBitmap(16, 16, 0xFF), 100)},
      {"negative width", ShowVersion::V6_0, WithInt32(showsamples::SmallBitmap(16, 16, 0xFF), 18, -16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WShow show = TwoSlides(c.v);
    show.Slides[1].Thumbnail = c.thumbnail;
    EXPECT_EQ(OutcomeName(Try(WriteShow(show))), std::string(OutcomeName(Outcome::ReadError)));
    EXPECT_EQ(Show->SlideCount(), 1);
  }

  // Cut inside the length field: no thumbnail, the slide ends there.
  WLayout l;
  WShow show = TwoSlides(ShowVersion::V8_3);
  show.Slides[1].Thumbnail = showsamples::SmallBitmap(4, 4, 0x123456);
  std::vector<uint8_t> bytes = WriteShow(show, &l);
  const WField* len = l.Find("slide1.ThumbnailLength");
  // Two of the four length bytes remain, which is a tolerated short end. The later cut keeps the
  // length but only 10 bytes of the bitmap it promises, which is a read error.
  EXPECT_EQ(Try(Truncated(bytes, len->Offset + 2)), Outcome::Loaded);
  ASSERT_EQ(Show->SlideCount(), 2);
  EXPECT_EQ(Slide(1).FImageIndex, -1);
  EXPECT_EQ(Try(Truncated(bytes, len->Offset + 4 + 10)), Outcome::ReadError);
}

// Random damage to valid files of every kind: bytes set to random or to
// marker-like values, bytes dropped or doubled, files cut short.
TEST_F(DamagedShow, RandomlyMutatedFilesNeverGoWrong) {
  std::vector<std::vector<uint8_t>> bases;
  for (ShowVersion v : AllShowVersions) {
    WShow show = (FlagsOf(v) & 0x020) ? showsamples::RichShow(v) : showsamples::OldShow(v);
    bases.push_back(WriteShow(show));
  }
  // A fixed seed makes each run the same. The standard fixes this generator's sequence, and plain
  // remainders avoid the distributions, whose results vary between libraries.
  std::mt19937 rng(20261221);
  const uint8_t special[] = {0x00, 0x01, 0x06, 0x0C, 0x7F, 0x80, 0xFF};
  int counts[3] = {};
  const int Rounds = 3000;
  for (int round = 0; round < Rounds; ++round) {
    std::vector<uint8_t> b = bases[round % bases.size()];
    const int edits = 1 + static_cast<int>(rng() % 6);
    // An erase or a cut at 0 can empty the file; stopping there keeps rng() % b.size() from
    // dividing by zero.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      size_t at = rng() % b.size();
      // Of eight equal chances, one drops a byte, one doubles it, one cuts the file, two set a
      // marker-like value and three a random one.
      switch (rng() % 8) {
        case 0: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 1: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), b[at]); break;
        case 2: b.resize(at); break;
        case 3: case 4: b[at] = special[rng() % sizeof special]; break;
        default: b[at] = static_cast<uint8_t>(rng()); break;
      }
    }
    // Flips one bit in one of bytes 1 to 20, which changes the case of a letter, 0x61 to 0x41 for
    // example. Multiples of 50 are also multiples of 10, so the restore below does not undo it.
    // That restore writes 41 bytes in place; later bytes stay shifted by drops and inserts.
    if (round % 50 == 0 && b.size() > 21) b[1 + rng() % 20] ^= 0x20;
    // Keep most signatures intact so the damage reaches the records.
    if (round % 10 != 0 && !bases[round % bases.size()].empty() && b.size() > 41)
      std::copy(bases[round % bases.size()].begin(), bases[round % bases.size()].begin() + 41, b.begin());
    Outcome o;
    try {
      o = Try(b);
    } catch (const std::exception& e) {
      FAIL() << "round " << round << ": " << e.what();
    }
    ++counts[static_cast<int>(o)];
    if (o == Outcome::Loaded) {
      // Whatever loaded is safe to use: indexes within the list, finite sizes.
      ASSERT_GE(Show->FDesignSize.X, 1);
      ASSERT_GE(Show->FDesignSize.Y, 1);
      ASSERT_TRUE(std::isfinite(Show->FAspectRatio));
      for (int i = 0; i < Show->SlideCount(); ++i) {
        const TSlide& s = Slide(i);
        ASSERT_LT(s.FImageIndex, Thumbs->Count());
        // Numbers stop at 169; 255 stands apart as what unknown old codes become.
        ASSERT_TRUE(s.FTransition->TransitionNumber < 170 || s.FTransition->TransitionNumber == 255);
        ASSERT_LE(static_cast<int>(s.Duration), static_cast<int>(sdBackSoundSync));
        ASSERT_LE(static_cast<int>(s.Rotation), static_cast<int>(r270));
      }
    }
  }
  // The damage reached every outcome.
  EXPECT_GT(counts[static_cast<int>(Outcome::Refused)], 0);
  // More than 150 of the 3000 rounds must end this way, and as many in a read error, or the damage
  // is too harsh or too mild to test both paths.
  EXPECT_GT(counts[static_cast<int>(Outcome::Loaded)], Rounds / 20);
  EXPECT_GT(counts[static_cast<int>(Outcome::ReadError)], Rounds / 20);
}
