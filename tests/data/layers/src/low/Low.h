/*
 * Inline function returning the fixed label "low", which Mid and Top build on.
 */
#pragma once

#include <string>

#include "gsl/gsl_math.h"

inline std::string Low() {
    return "low";
}
