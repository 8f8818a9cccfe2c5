#include "mid/Mid.h"

// "/dev/" in a comment is no call of the system.
std::string MidInput() {
    return Mid() + " input";
}
