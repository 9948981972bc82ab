// The go-to-slide command's dialog. Until the dialog exists the choice is
// always cancelled: the show goes on with the slide that was next.
#include "SlidePrep.h"

bool ChooseSlideToGoTo(TSlideShow*, int&) { return false; }
