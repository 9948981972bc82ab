// Transition effect framework.
#pragma once

#include "effects/TransEffTypes.h"
