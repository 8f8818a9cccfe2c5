#include "QualityCounters.h"

#include <cmath>

namespace velk {

namespace {

// Measurements this close to a group's mean belong to it.
constexpr double kGroupWidth = 0.001;

}  // namespace

void ClockEstimate::add(std::int64_t ticks) {
    measurements_ += 1;
    const double value = static_cast<double>(ticks);
    for (Group& group : groups_) {
        if (group.count > 0 && std::fabs(value - group.mean()) <= kGroupWidth * group.mean()) {
            group.count += 1;
            group.sum += value;
            return;
        }
    }
    // A value unlike any group so far starts a new one in place of the smallest.
    Group* smallest = &groups_[0];
    for (Group& group : groups_) {
        if (group.count < smallest->count)
            smallest = &group;
    }
    *smallest = Group{1, value};
}

double ClockEstimate::frequency() const {
    const Group* largest = nullptr;
    for (const Group& group : groups_) {
        if (group.count > 0 && (largest == nullptr || group.count > largest->count))
            largest = &group;
    }
    return largest == nullptr ? 0.0 : largest->mean();
}

}  // namespace velk
