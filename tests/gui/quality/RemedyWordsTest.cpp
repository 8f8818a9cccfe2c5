// Each finding that a correction mends names it as the reader's front end sets it:
// velk-batch by its option, the windows by the control's caption.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "batch/BatchWords.h"
#include "batch/DataQuality.h"
#include "gui/common/WindowWords.h"

namespace velk {
namespace {

// One case of the suite: a fault that makes a pass raise exactly one finding, the remedy that
// finding must carry, and the words each front end must show for it.
struct RemedyCase {
    const char* name;
    std::function<void(AnalysisState&)> fault;  // sets the counters of a pass
    Remedy remedy;
    std::string option;   // as velk-batch names it
    std::string caption;  // as the windows name it
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const RemedyCase& c) {
    return out << c.name;
}

// Captions the window sentences must show in double quotes; every case with the same remedy shares
// one.
const std::string kGate = "Gate window (ns) when the log sets none";
const std::string kAccept = "Count data lines without a GPS fix as good";
const std::string kFix = "Correct GPS time glitches";
const std::string kOld = "Log of the older board series";

void GpsLostForAWhile(AnalysisState& s) {
    s.Counters.DataLines = 100;
    s.Quality.GpsUnlocked = {4, 12};
}

// The first value of GpsUnlocked equals DataLines here (10 and 10), while GpsLostForAWhile has 4
// of 100; both must still name --accept-unlocked-gps.
void GpsNeverLocked(AnalysisState& s) {
    s.Counters.DataLines = 10;
    s.Quality.GpsUnlocked = {10, 2};
}

// Events come from data lines: a pass without any would find no-data as well.
void TimeBackwards(AnalysisState& s) {
    s.Counters.DataLines = 100;
    s.Quality.TimeBackwards = {3, 40};
}

void DateRollover(AnalysisState& s) {
    s.Counters.DataLines = 100;
    s.Quality.DateRollover = {1, 9};
}

// Several faults lead to the same remedy, and some cases already have the correction turned on, so
// the wording is checked both with the correction off and with it on.
const RemedyCase kCases[] = {
    {"NoGate",
     [](AnalysisState& s) {
         s.Counters.DataLines = 100;
         s.Quality.NoGate = {4, 3};
     },
     Remedy::DefaultGate, "--gate NS", kGate},
    {"GpsLostForAWhile", GpsLostForAWhile, Remedy::AcceptUnlockedGps, "--accept-unlocked-gps",
     kAccept},
    {"GpsNeverLocked", GpsNeverLocked, Remedy::AcceptUnlockedGps, "--accept-unlocked-gps", kAccept},
    {"GpsAccepted",
     [](AnalysisState& s) {
         GpsNeverLocked(s);
         s.Corrections.AcceptUnlockedGps = true;
     },
     Remedy::AcceptUnlockedGps, "--accept-unlocked-gps", kAccept},
    {"TimeBackwards", TimeBackwards, Remedy::FixTime, "--fix-time", kFix},
    {"TimeBackwardsFixed",
     [](AnalysisState& s) {
         TimeBackwards(s);
         s.Corrections.FixTime = true;
     },
     Remedy::FixTime, "--fix-time", kFix},
    {"TimeBackwardsPartlyFixed",
     [](AnalysisState& s) {
         TimeBackwards(s);
         s.Corrections.FixTime = true;
         // FixTime is on, yet one backwards step is still counted after it; the finding must still
         // name --fix-time.
         s.Quality.BackwardsAfterFix = 1;
     },
     Remedy::FixTime, "--fix-time", kFix},
    {"DateRollover", DateRollover, Remedy::FixTime, "--fix-time", kFix},
    {"OlderBoardsClock",
     [](AnalysisState& s) {
         s.Counters.DataLines = 100;
         s.Quality.Clock = {41666661LL * 30, 30, 7};
     },
     Remedy::OldBoard, "--old-board", kOld},
    {"OlderBoardsPrompts",
     [](AnalysisState& s) {
         s.Counters.DataLines = 100;
         s.Quality.SplicedLine = {3, 20};
         s.Quality.SplicedAfterPrompt = 3;
     },
     Remedy::OldBoard, "--old-board", kOld},
    {"PromptsAndTypedKeys",
     [](AnalysisState& s) {
         s.Counters.DataLines = 100;
         s.Quality.SplicedLine = {3, 20};
         // Differs from OlderBoardsPrompts only in SplicedAfterPrompt being 1 rather than 3; the
         // remedy is still OldBoard.
         s.Quality.SplicedAfterPrompt = 1;
     },
     Remedy::OldBoard, "--old-board", kOld},
    {"OlderBoardsTimingStatus",
     [](AnalysisState& s) {
         s.Counters.DataLines = 100;
         s.Quality.TimingStatus = {40, 2};
         s.Quality.TimingStatusTwo = 40;
     },
     Remedy::OldBoard, "--old-board", kOld},
    {"GateFromRegisterWrites",
     [](AnalysisState& s) {
         s.Counters.DataLines = 100;
         s.Quality.NoGate = {4, 3};
         // Same NoGate counts as the NoGate case, but with RegisterGateNs set the remedy moves
         // from DefaultGate to OldBoard.
         s.Setup.RegisterGateNs = 1500;
     },
     Remedy::OldBoard, "--old-board", kOld},
    {"DateRolloverFixed",
     [](AnalysisState& s) {
         DateRollover(s);
         s.Corrections.FixTime = true;
     },
     Remedy::FixTime, "--fix-time", kFix},
};

class RemedyWording : public ::testing::TestWithParam<RemedyCase> {
  protected:
    // Builds a fresh state, applies the case's fault and collects the findings. It expects exactly
    // one, and returns an empty finding when there is none so that the test's own checks fail
    // instead of reading an empty vector.
    QualityFinding finding() const {
        AnalysisState state;
        GetParam().fault(state);
        const std::vector<QualityFinding> findings = DataQualityFindings(state);
        EXPECT_EQ(findings.size(), 1u);
        return findings.empty() ? QualityFinding{} : findings.front();
    }
};

TEST_P(RemedyWording, EachFrontEndNamesItsOwnControl) {
    const RemedyCase& c = GetParam();
    const QualityFinding f = finding();
    EXPECT_EQ(f.remedy, c.remedy);
    // The same finding rendered with each front end's word table; only the naming of the control
    // may differ between the two.
    const std::string batch = f.message(BatchRemedyWords());
    const std::string window = f.message(WindowRemedyWords());
    EXPECT_NE(batch.find(c.option), std::string::npos) << batch;
    EXPECT_NE(window.find("\"" + c.caption + "\""), std::string::npos) << window;
    // No option spelling may reach the window's sentence.
    EXPECT_EQ(window.find("--"), std::string::npos) << window;
    // The window's sentence is velk-batch's with the control named for the option.
    std::string swapped = batch;
    // The option text, such as --fix-time, is replaced by the quoted caption, such as "Correct GPS
    // time glitches". The result must equal the window's sentence exactly.
    swapped.replace(swapped.find(c.option), c.option.size(), "\"" + c.caption + "\"");
    EXPECT_EQ(window, swapped);
}

// Each instantiated test is named after its case, so case names must be unique and made only of
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Findings, RemedyWording, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
