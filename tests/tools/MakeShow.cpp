// make_show DESCRIPTION PROGRAM OUTPUT
// Builds a show from a small text description, zips it with its files and
// attaches it to a copy of the screen saver. Test and demo use only.
//
// Description, one statement a line ('#' starts a comment); file paths are
// relative to the description's folder:
//   loop | showcursor            show flags
//   design W H                   the screen the show was designed for (1024 768)
//   version V                    the show file's version ("8.3"; default 8.0,
//                                whose positions are pixels)
//   (damage statements: see Damage below)
//   file PATH                    one more file into the archive (fonts, libraries)
//   slide PICTURE                a new slide; the picture is fitted and centred
//   time MS                      the slide's time (default 4000)
//   enter                        the slide waits for the Enter key
//   transition NUMBER MS         the slide's transition
//   band N                       its band width (wipe), also the roll size
//   transitionrect L T R B       the rectangle it animates (design pixels)
//   caption TEXT                 a caption line at the bottom (more lines: repeat)
//   sound PATH [loop]            the slide's fore sound; backsound: its back sound
//   background RRGGBB            the slide's background colour
//   shownfrom DAYS               the first date the slide may show, in days
//                                from 1899-12-30 (a past end: shownuntil)
//   thumbnail PATH               the slide's thumbnail (a BMP file)
//   thumbnailsize N              the show's thumbnail edge (1..255, default 60)
//   crop LEFT TOP RIGHT BOTTOM   the slide's crop rectangle, in picture pixels
//   video W H FRAMES             a new slide playing a made-up W x H video of
//                                FRAMES frames (videoN.avi), fitted and centred
//   videopoke FIELD VALUE        a header field of the last slide's video set
//                                (start, length, scale, rate, buffer,
//                                samplesize, frames, width, height, bits,
//                                compression, sizeimage)
//   repeat N                     N more copies of the last slide
//   bigcaption COUNT LENGTH FLAGS PATTERN
//                                COUNT captions on the last slide, each one
//                                line of LENGTH characters repeating PATTERN
//                                (the rest of the line); FLAGS "plain" or
//                                single, transparent and tag joined by "+"
//                                (tag: the text is one date tag, in « »)
//   sheetcaption LENGTH PATTERN  the style sheet's three extra captions, drawn
//                                on every slide, get such a text
//   texture PATH                 the last slide's background: PATH, tiled
//   days MASK                    the weekdays the last slide may show (bit 0
//                                Sunday; 0: never)
//   randomlist N...              the style sheet's list for transition 255
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "player/LoadPictureUnit.h"
#include "tests/support/AviWriter.h"
#include "tests/support/ShowAttach.h"
#include "tests/support/ShowWriter.h"
#include "tests/support/ZipBuilder.h"
#include "vcl/SysUtils.h"

using namespace showwriter;

namespace {

// Where the show's files claim to live; the reader puts the show's own
// folder in its place.
const char* const kShowFolder = "C:\\Show\\";

// Damage to the written show file, for soaks of damaged shows. Field names
// are the writer's (slide0.transition.BandWidth, slide1.FCropRect.Right,
// stylesheet.RandomCount, slide0.caption0.Lines). Applied after the file is
// laid out, pokes first, then huge strings, then bytes, then the cut:
//   poke FIELD VALUE             a fixed field set to the integer (its width)
//   hugestring FIELD LENGTH      the list field's first string claims LENGTH
//   showbyte OFFSET VALUE        one byte of the file (OFFSET modulo its size)
//   showcut LENGTH               the file cut to LENGTH bytes
struct Damage {
  std::vector<std::pair<std::string, int64_t>> Pokes;
  std::vector<std::pair<std::string, uint32_t>> HugeStrings;
  std::vector<std::pair<uint64_t, uint8_t>> Bytes;
  std::optional<uint64_t> Cut;
};

struct Builder {
  std::string baseDir;
  WShow show;
  std::vector<zipbuilder::ZipItem> files;
  Damage damage;
  int videos = 0;

  std::string Path(const std::string& p) const {
    std::string r = p;
    for (char& c : r)
      if (c == '/') c = '\\';
    bool absolute = r.size() > 1 && (r[1] == ':' || r[0] == '\\');
    return absolute ? r : baseDir + r;
  }
  // Adds the file to the archive under its bare name; answers that name.
  std::string AddFile(const std::string& p) {
    std::string full = Path(p);
    std::string name = vcl::ExtractFileName(full);
    for (auto& f : files)
      if (vcl::SameText(f.Name, name)) return name;
    files.push_back({name, showattach::ReadFileBytes(full), false});
    return name;
  }
  // The archive's copy of a file added under this name.
  std::vector<uint8_t>& FileBytes(const std::string& name, int line) {
    for (auto& f : files)
      if (vcl::SameText(f.Name, name)) return f.Data;
    throw std::runtime_error("line " + std::to_string(line) + ": no file " + name);
  }
  WSlide& Last(int line) {
    if (show.Slides.empty()) throw std::runtime_error("line " + std::to_string(line) + ": no slide yet");
    return show.Slides.back();
  }
};

void FitPicture(WSlide& s, const std::string& file, int designW, int designH) {
  vcl::TPicture pic;
  std::string err;
  int w = designW, h = designH;
  if (LoadPictureFromFile(file, &pic, err, vcl::TRect{0, 0, 0, 0}) == lsLoaded && pic.Width() > 0 &&
      pic.Height() > 0) {
    double scale = std::min(double(designW) / pic.Width(), double(designH) / pic.Height());
    w = static_cast<int>(pic.Width() * scale);
    h = static_cast<int>(pic.Height() * scale);
  }
  s.PicWidth = w;
  s.PicHeight = h;
  s.PicLeft = (designW - w) / 2;
  s.PicTop = (designH - h) / 2;
}

std::vector<uint8_t> DamagedShow(const WShow& show, const Damage& d) {
  WLayout layout;
  std::vector<uint8_t> bytes = WriteShow(show, &layout);
  auto field = [&](const std::string& name) {
    const WField* f = layout.Find(name);
    if (!f) throw std::runtime_error("no field " + name + " in the show file");
    return *f;
  };
  for (const auto& [name, value] : d.Pokes) {
    WField f = field(name);
    if (f.Kind != WFieldKind::Fixed || f.Size > 8) throw std::runtime_error(name + " is not a number field");
    for (size_t i = 0; i < f.Size; ++i) bytes[f.Offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  }
  // From the back, so the fields still to change keep their offsets.
  std::vector<std::pair<WField, uint32_t>> huge;
  for (const auto& [name, length] : d.HugeStrings) huge.emplace_back(field(name), length);
  std::sort(huge.begin(), huge.end(), [](const auto& a, const auto& b) { return a.first.Offset > b.first.Offset; });
  for (const auto& [f, length] : huge) bytes = WithHugeString(bytes, f, length);
  for (const auto& [offset, value] : d.Bytes)
    if (!bytes.empty()) bytes[offset % bytes.size()] = value;
  if (d.Cut) bytes = Truncated(bytes, *d.Cut);
  return bytes;
}

std::vector<uint8_t> Build(const std::string& descPath) {
  Builder b;
  b.baseDir = vcl::ExtractFilePath(descPath);
  b.show.Version = ShowVersion::V8_0;  // positions in pixels
  b.show.RelativePaths = 1;
  b.show.DesignX = 1024;
  b.show.DesignY = 768;
  std::ifstream in(descPath);
  if (!in) throw std::runtime_error("cannot read " + descPath);
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream ls(text);
    std::string cmd;
    ls >> cmd;
    if (cmd.empty() || cmd[0] == '#') continue;
    std::string rest;
    std::getline(ls >> std::ws, rest);
    if (cmd == "loop") {
      b.show.Loop = 1;
    } else if (cmd == "showcursor") {
      b.show.ShowCursor = 1;
    } else if (cmd == "design") {
      std::istringstream(rest) >> b.show.DesignX >> b.show.DesignY;
    } else if (cmd == "file") {
      b.AddFile(rest);
    } else if (cmd == "slide") {
      WSlide s;
      s.Duration = 1;  // time elapsed
      s.AdditionalTime = 4000;
      s.PicFolder = kShowFolder;
      s.PicName = b.AddFile(rest);
      FitPicture(s, b.Path(rest), b.show.DesignX, b.show.DesignY);
      b.show.Slides.push_back(s);
    } else if (cmd == "video") {
      int w = 0, h = 0, frames = 0;
      std::istringstream(rest) >> w >> h >> frames;
      std::string name = "video" + std::to_string(b.videos++) + ".avi";
      char tmp[MAX_PATH] = "";
      GetTempPathA(MAX_PATH, tmp);
      std::string path = std::string(tmp) + "make_show_" + std::to_string(GetCurrentProcessId()) + "_" + name;
      auto pixel = [](int frame, int x, int y) { return vcl::TColor(((x * 7 + frame * 40) & 0xFF) | ((y * 5) & 0xFF) << 8); };
      if (!WriteTestAvi(path, w, h, frames, pixel, false, 32))
        throw std::runtime_error("line " + std::to_string(line) + ": cannot write a " + rest + " video");
      WSlide s;
      s.Duration = 1;
      s.AdditionalTime = 4000;
      s.PicFolder = kShowFolder;
      s.PicName = name;
      FitPicture(s, path, b.show.DesignX, b.show.DesignY);
      b.files.push_back({name, showattach::ReadFileBytes(path), false});
      DeleteFileA(path.c_str());
      b.show.Slides.push_back(s);
    } else if (cmd == "videopoke") {
      std::istringstream rs(rest);
      std::string field;
      int64_t value = 0;
      if (!(rs >> field >> value)) throw std::runtime_error("line " + std::to_string(line) + ": videopoke FIELD VALUE");
      if (!PokeAviVideoField(b.FileBytes(b.Last(line).PicName, line), field, value))
        throw std::runtime_error("line " + std::to_string(line) + ": no video field " + field);
    } else if (cmd == "repeat") {
      WSlide copy = b.Last(line);
      const int n = std::stoi(rest);
      for (int i = 0; i < n; ++i) b.show.Slides.push_back(copy);
    } else if (cmd == "bigcaption" || cmd == "sheetcaption") {
      std::istringstream rs(rest);
      int count = 1;
      size_t length = 0;
      std::string flags = "single", pattern;
      if (cmd == "bigcaption") rs >> count >> length >> flags;
      else rs >> length;
      std::getline(rs >> std::ws, pattern);
      if (pattern.empty()) pattern = "x";
      if (count < 1 || count > 255) throw std::runtime_error("line " + std::to_string(line) + ": 1 to 255 captions");
      const bool tag = flags.find("tag") != std::string::npos;
      std::string text;
      while (text.size() < length) text += pattern;
      text.resize(length);
      if (tag) text = "\xAB" + text + "\xBB";
      WCaption c;
      c.FontName = "Arial";
      c.FontSize = 20;
      c.Width = b.show.DesignX;
      c.Lines = {text};
      c.SingleLine = flags.find("single") != std::string::npos;
      c.Transparent = flags.find("transparent") != std::string::npos;
      if (cmd == "sheetcaption") {
        c.HorzPlacement = 1;  // centred at the top, as the style sheet's own
        c.VertPlacement = 2;
        for (WCaption& e : b.show.StyleSheet.ExtraCaptions) e = c;
      } else {
        WSlide& sl = b.Last(line);
        for (int i = 0; i < count; ++i) {
          c.Top = 40 * (i % 16);
          sl.Captions.push_back(c);
        }
      }
    } else if (cmd == "texture") {
      WBackground& back = b.Last(line).Background;
      back.Texture = kShowFolder + b.AddFile(rest);
      back.UseTexture = 1;
      back.TextureTiled = 1;
    } else if (cmd == "days") {
      b.Last(line).Schedule.DayMask = static_cast<uint8_t>(std::stoi(rest));
    } else if (cmd == "randomlist") {
      std::istringstream rs(rest);
      b.show.StyleSheet.RandomTransitions.clear();
      for (int n; rs >> n;) b.show.StyleSheet.RandomTransitions.push_back(static_cast<uint8_t>(n));
    } else if (cmd == "thumbnailsize") {
      b.show.ThumbnailSize = static_cast<uint8_t>(std::stoi(rest));
    } else if (cmd == "time") {
      b.Last(line).AdditionalTime = std::stoi(rest);
    } else if (cmd == "enter") {
      b.Last(line).Duration = 0;
    } else if (cmd == "transition") {
      WSlide& s = b.Last(line);
      int number = 0, ms = 0;
      std::istringstream(rest) >> number >> ms;
      s.Transition.Number = static_cast<uint8_t>(number);
      s.Transition.Milliseconds = ms;
    } else if (cmd == "band") {
      b.Last(line).Transition.BandWidth = std::stoi(rest);
    } else if (cmd == "transitionrect") {
      auto& r = b.Last(line).TransitionRect;
      std::istringstream(rest) >> r[0] >> r[1] >> r[2] >> r[3];
    } else if (cmd == "caption") {
      WSlide& s = b.Last(line);
      if (s.Captions.empty()) {
        WCaption c;
        c.FontName = "Arial";
        c.FontSize = 28;
        c.FontColor = 0xFFFFFF;
        c.Transparent = 1;
        c.Left = 0;
        c.Width = b.show.DesignX;
        c.Top = b.show.DesignY - 110;
        c.Alignment = 2;  // centred
        s.Captions.push_back(c);
      }
      s.Captions.back().Lines.push_back(rest);
    } else if (cmd == "sound" || cmd == "backsound") {
      WSlide& s = b.Last(line);
      WSound& snd = cmd == "sound" ? s.ForeSound : s.BackSound;
      std::istringstream rs(rest);
      std::string file, flag;
      rs >> file >> flag;
      snd.PlaySound = 1;
      snd.Path = kShowFolder + b.AddFile(file);
      snd.Loop = flag == "loop";
    } else if (cmd == "background") {
      unsigned rgb = std::stoul(rest, nullptr, 16);
      b.Last(line).Background.Color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    } else if (cmd == "shownfrom") {
      b.Last(line).Schedule.Start = std::stod(rest);
    } else if (cmd == "shownuntil") {
      b.Last(line).Schedule.End = std::stod(rest);
    } else if (cmd == "crop") {
      std::array<int32_t, 4>& r = b.Last(line).CropRect;
      std::istringstream(rest) >> r[0] >> r[1] >> r[2] >> r[3];
    } else if (cmd == "thumbnail") {
      b.Last(line).Thumbnail = showattach::ReadFileBytes(b.Path(rest));
    } else if (cmd == "version") {
      bool known = false;
      for (ShowVersion v : AllShowVersions)
        if (rest == VersionName(v)) b.show.Version = v, known = true;
      if (!known) throw std::runtime_error("line " + std::to_string(line) + ": unknown version " + rest);
    } else if (cmd == "poke" || cmd == "hugestring") {
      std::istringstream rs(rest);
      std::string name;
      int64_t value = 0;
      if (!(rs >> name >> value)) throw std::runtime_error("line " + std::to_string(line) + ": " + cmd + " FIELD VALUE");
      if (cmd == "poke")
        b.damage.Pokes.emplace_back(name, value);
      else
        b.damage.HugeStrings.emplace_back(name, static_cast<uint32_t>(value));
    } else if (cmd == "showbyte") {
      std::istringstream rs(rest);
      uint64_t offset = 0;
      unsigned value = 0;
      rs >> offset >> value;
      b.damage.Bytes.emplace_back(offset, static_cast<uint8_t>(value));
    } else if (cmd == "showcut") {
      b.damage.Cut = std::stoull(rest);
    } else {
      throw std::runtime_error("line " + std::to_string(line) + ": unknown statement " + cmd);
    }
  }
  std::vector<zipbuilder::ZipItem> items;
  items.push_back({"QVLBFSS.bld", DamagedShow(b.show, b.damage), false});
  // Pictures are stored as they are: they are compressed already.
  for (auto& f : b.files) {
    f.Stored = true;
    items.push_back(f);
  }
  return zipbuilder::MakeZip(items);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_show DESCRIPTION PROGRAM OUTPUT\n");
    return 2;
  }
  try {
    std::vector<uint8_t> archive = Build(argv[1]);
    showattach::WriteFileBytes(argv[3], showattach::Attach(showattach::ReadFileBytes(argv[2]),
                                                           showattach::PlaceholderEngine(), archive));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_show: %s\n", e.what());
    return 1;
  }
  return 0;
}
