#pragma once

#include <sys/types.h>

#include <string>

#include "gsl/gsl_math.h"

inline std::string Low() {
    return "low";
}
