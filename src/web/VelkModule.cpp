// The bindings of the browser edition's module (velk-core.cjs + .wasm), which
// velk.mjs wraps into its API. Bytes come in as Uint8Array (embind's std::string)
// and go out as copies, so that no view of the module's memory outlives a call.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include <memory>

#include "WebClockScan.h"
#include "WebLive.h"
#include "WebOptions.h"
#include "WebPass.h"
#include "WebReview.h"
#include "engine/BoardClock.h"

namespace velk {

namespace {

emscripten::val CopiedBytes(const std::string& bytes) {
    return emscripten::val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(),
                                            reinterpret_cast<const unsigned char*>(bytes.data())));
}

// One pass: its options are set one by one, then it is begun, fed and finished.
class PassCore {
  public:
    // velk-batch's refusal of the option, or "".
    std::string setOption(const std::string& name, const std::string& value) {
        return options_.set(name, value).value_or("");
    }
    // velk-batch's refusal of the options taken together, or "".
    std::string check() const { return options_.check().value_or(""); }
    // The options ask for the board's own clock, which velk-batch finds in a file by
    // a scan before the pass: the page feeds the scan first when it can read the
    // log twice, and as a stream (the pass then finds the clock as it goes) when not.
    bool needsClockScan() const {
        return ChosenClockHz(options_.batch().corrections) == kClockHzAuto;
    }
    // The scan's next bytes; true once it needs no more.
    bool scanFeed(const std::string& bytes) { return scan().feed(bytes); }
    void scanFinish() { scan().finish(); }
    // velk-batch's refusal of the options together, or "".
    std::string begin() {
        if (scan_)
            options_.batch().corrections.ClockHz = scan_->clockHz();
        scan_.reset();
        return pass_.begin(options_).value_or("");
    }
    void feed(const std::string& bytes) { pass_.feed(bytes); }
    bool finish() { return pass_.finish(); }
    // 0 events, 1 lifetimes, 2 CSV: the bytes made since the last take.
    emscripten::val take(int output) {
        return CopiedBytes(pass_.takeOutput(static_cast<WebPass::Output>(output)));
    }
    double lines() const { return static_cast<double>(pass_.linesRead()); }
    double bytes() const { return static_cast<double>(pass_.bytesFed()); }
    std::string message() const { return pass_.message(); }
    std::string json() const { return pass_.json(); }
    std::string plots() const { return pass_.plotsJson(); }

  private:
    WebClockScan& scan() {
        if (!scan_)
            scan_ = std::make_unique<WebClockScan>(options_.batch().corrections);
        return *scan_;
    }

    WebOptions options_;
    std::unique_ptr<WebClockScan> scan_;
    WebPass pass_;
};

class ReviewCore {
  public:
    ReviewCore(const std::string& bytes, const std::string& name) : review_(bytes, name) {}
    bool run(const std::string& command) { return review_.run(command); }
    std::string json() const { return review_.json(); }

  private:
    WebReview review_;
};

class LiveCore {
  public:
    void feed(const std::string& bytes) { live_.feed(bytes); }
    void finish() { live_.finish(); }
    std::string json() const { return live_.json(); }

  private:
    WebLive live_;
};

}  // namespace

}  // namespace velk

EMSCRIPTEN_BINDINGS(velk_core) {
    using namespace emscripten;
    using velk::LiveCore;
    using velk::PassCore;
    using velk::ReviewCore;
    class_<PassCore>("PassCore")
        .constructor<>()
        .function("setOption", &PassCore::setOption)
        .function("check", &PassCore::check)
        .function("needsClockScan", &PassCore::needsClockScan)
        .function("scanFeed", &PassCore::scanFeed)
        .function("scanFinish", &PassCore::scanFinish)
        .function("begin", &PassCore::begin)
        .function("feed", &PassCore::feed)
        .function("finish", &PassCore::finish)
        .function("take", &PassCore::take)
        .function("lines", &PassCore::lines)
        .function("bytes", &PassCore::bytes)
        .function("message", &PassCore::message)
        .function("json", &PassCore::json)
        .function("plots", &PassCore::plots);
    class_<ReviewCore>("ReviewCore")
        .constructor<const std::string&, const std::string&>()
        .function("run", &ReviewCore::run)
        .function("json", &ReviewCore::json);
    class_<LiveCore>("LiveCore")
        .constructor<>()
        .function("feed", &LiveCore::feed)
        .function("finish", &LiveCore::finish)
        .function("json", &LiveCore::json);
}
