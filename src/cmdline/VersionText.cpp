/*
 * Joins the program name with VELK_VERSION, or with "unknown" when VELK_VERSION is not defined.
 */
#include "VersionText.h"

#ifndef VELK_VERSION
#define VELK_VERSION "unknown"
#endif

namespace velk {

std::string VersionText(const std::string& program) {
    return program + " " + VELK_VERSION + "\n";
}

}  // namespace velk
