#pragma once
#include <functional>

namespace vcl {

// Long picture decodes ask DecodeShouldStop now and then and give up with
// EAbort when it answers True; the drawing of a slide's captions stops too.
// The query is the playback window's: whether input that ends the show
// waits. Without one (nullptr, the default) decodes run to the end.
void SetDecodeStopQuery(std::function<bool()> Query);
bool DecodeStopQuerySet();
// Asks the query at most every 20 ms; counts the times it answered True.
bool DecodeShouldStop();
unsigned DecodeStops();

}  // namespace vcl
