// The input rules of the extraction over a key state and a cursor that the
// test moves, kept as this Wine keeps them: a key going down sets its
// "pressed since" mark, which the next question about that key clears.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "player/ExtractionInput.h"

namespace {

struct TFakeInput {
  SHORT State[256] = {};
  POINT Cursor{300, 300};
  bool Swapped = false;

  void Down(int Key) {
    if (!(State[Key] & 0x8000)) State[Key] = SHORT(0x8001);
  }
  void Up(int Key) { State[Key] = SHORT(State[Key] & ~0x8000); }
  void Tap(int Key) {
    Down(Key);
    Up(Key);
  }
  void MoveBy(int Dx, int Dy) {
    Cursor.x += Dx;
    Cursor.y += Dy;
  }
  TInputSource Source() {
    TInputSource s;
    s.KeyState = [this](int Key) {
      SHORT v = State[Key];
      State[Key] = SHORT(v & ~1);
      return v;
    };
    s.CursorPos = [this](POINT& P) {
      P = Cursor;
      return true;
    };
    s.ButtonsSwapped = [this] { return Swapped; };
    return s;
  }
};

struct TStep {
  const char* what;
  std::function<void(TFakeInput&)> input;
  bool ends;
};

struct TCase {
  const char* what;
  std::function<void(TFakeInput&)> before;  // before the extraction starts
  std::vector<TStep> steps;                 // one look after each
};

TEST(ExtractionInput, OnlyWhatWouldEndTheShowEndsTheRun) {
  const auto nothing = [](TFakeInput&) {};
  const TCase cases[] = {
      {"a key down", nothing, {{"down", [](TFakeInput& i) { i.Down('A'); }, true}}},
      {"a key pressed and released between two looks", nothing,
       {{"tap", [](TFakeInput& i) { i.Tap(VK_SPACE); }, true}}},
      {"a modifier", nothing, {{"left shift", [](TFakeInput& i) { i.Tap(VK_LSHIFT); }, true}}},
      {"a key held from before", [](TFakeInput& i) { i.Down('B'); },
       {{"still held", nothing, false},
        {"released alone", [](TFakeInput& i) { i.Up('B'); }, false},
        {"pressed again", [](TFakeInput& i) { i.Down('B'); }, true}}},
      {"a key pressed long before the run", [](TFakeInput& i) { i.Tap('C'); }, {{"nothing new", nothing, false}}},
      {"a key released alone", nothing, {{"up", [](TFakeInput& i) { i.Up(VK_SPACE); }, false}}},
      {"the mouse",
       nothing,
       {{"no move", nothing, false},
        {"first move: the reference", [](TFakeInput& i) { i.MoveBy(5, 0); }, false},
        {"the same place again", [](TFakeInput& i) { i.MoveBy(0, 0); }, false},
        {"a move elsewhere", [](TFakeInput& i) { i.MoveBy(0, 3); }, true}}},
      {"the buttons",
       nothing,
       {{"right", [](TFakeInput& i) { i.Tap(VK_RBUTTON); }, false},
        {"middle and extra", [](TFakeInput& i) { i.Tap(VK_MBUTTON), i.Tap(VK_XBUTTON1), i.Tap(VK_XBUTTON2); }, false},
        {"left", [](TFakeInput& i) { i.Tap(VK_LBUTTON); }, true}}},
      {"the buttons of a left-handed mouse", [](TFakeInput& i) { i.Swapped = true; },
       {{"the physical left, a right click", [](TFakeInput& i) { i.Tap(VK_LBUTTON); }, false},
        {"the physical right, a left click", [](TFakeInput& i) { i.Tap(VK_RBUTTON); }, true}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeInput in;
    c.before(in);
    TExtractionInput input(in.Source());
    input.Start();
    for (const TStep& s : c.steps) {
      s.input(in);
      EXPECT_EQ(input.EndsShow(), s.ends) << s.what;
    }
  }
}

}  // namespace
