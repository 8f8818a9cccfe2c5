#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velk {

// Counts in equal bins over [lo, hi); values outside are only counted, so the
// memory a histogram takes is fixed when it is made.
class Histogram {
  public:
    Histogram(double lo, double hi, std::size_t bins)
        : lo_(lo), hi_(hi), width_((hi - lo) / static_cast<double>(bins)), counts_(bins, 0) {}

    void add(double x) {
        if (!(x >= lo_)) {  // also takes NaN, which belongs to no bin
            underflow_ += 1;
            return;
        }
        const double i = std::floor((x - lo_) / width_);
        if (x >= hi_ || i >= static_cast<double>(counts_.size())) {
            overflow_ += 1;
            return;
        }
        counts_[static_cast<std::size_t>(i)] += 1;
    }

    // Adds the counts of a histogram of the same bins; one of other bins is
    // refused (false), as its counts would land in the wrong places.
    bool merge(const Histogram& other) {
        if (other.lo_ != lo_ || other.hi_ != hi_ || other.counts_.size() != counts_.size())
            return false;
        for (std::size_t i = 0; i < counts_.size(); ++i)
            counts_[i] += other.counts_[i];
        underflow_ += other.underflow_;
        overflow_ += other.overflow_;
        return true;
    }

    double lo() const { return lo_; }
    double hi() const { return hi_; }
    double binWidth() const { return width_; }
    std::size_t size() const { return counts_.size(); }
    double lowEdge(std::size_t i) const { return lo_ + width_ * static_cast<double>(i); }
    std::int64_t count(std::size_t i) const { return counts_[i]; }
    const std::vector<std::int64_t>& counts() const { return counts_; }
    std::int64_t underflow() const { return underflow_; }
    std::int64_t overflow() const { return overflow_; }
    std::int64_t inRange() const {
        std::int64_t n = 0;
        for (std::int64_t c : counts_)
            n += c;
        return n;
    }

  private:
    double lo_;
    double hi_;
    double width_;
    std::vector<std::int64_t> counts_;
    std::int64_t underflow_ = 0;
    std::int64_t overflow_ = 0;
};

}  // namespace velk
