/*
 * Holds one process-wide query and rations the calls to it by tick count.
 */
#include "GraphicsDecodeStop.h"

#include <windows.h>

#include <functional>
#include <utility>

namespace vcl {

namespace {

std::function<bool()> DecodeStopQuery;
DWORD DecodeStopAsked = 0;
unsigned DecodeStopCount = 0;

}  // namespace

void SetDecodeStopQuery(std::function<bool()> Query) {
  DecodeStopQuery = std::move(Query);
  // Backdated by a second, so the first DecodeShouldStop after a new query asks it at once.
  DecodeStopAsked = GetTickCount() - 1000;
}

bool DecodeStopQuerySet() { return static_cast<bool>(DecodeStopQuery); }

bool DecodeShouldStop() {
  if (!DecodeStopQuery) return false;
  const DWORD now = GetTickCount();
  // Unsigned subtraction survives the tick count wrapping: 5 - 0xFFFFFFFB gives 10.
  if (now - DecodeStopAsked < 20) return false;
  DecodeStopAsked = now;
  if (!DecodeStopQuery()) return false;
  ++DecodeStopCount;
  return true;
}

unsigned DecodeStops() { return DecodeStopCount; }

}  // namespace vcl
