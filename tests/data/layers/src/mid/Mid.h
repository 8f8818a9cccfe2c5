/*
 * Inline function extending Low's label, giving "low mid".
 */
#pragma once

#include "low/Low.h"

inline std::string Mid() {
    return Low() + " mid";
}
