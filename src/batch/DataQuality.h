#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PassTotals.h"

namespace velk {

// The correction that mends a finding, which each front end names as its user sets
// it: velk-batch by its option, a window by its control.
enum class Remedy { None, DefaultGate, AcceptUnlockedGps, FixTime, OldBoard };

// What one front end calls each correction in the findings' sentences.
struct RemedyWords {
    std::string defaultGate;
    std::string acceptUnlockedGps;
    std::string fixTime;
    std::string oldBoard;

    // Empty for Remedy::None.
    const std::string& of(Remedy remedy) const;
};

// One thing wrong with a log, found during a pass.
struct QualityFinding {
    std::string code;            // stable: "no-gate", "gps-unlocked", ...
    std::int64_t count = 0;      // how many lines, events, gaps or seconds it concerns
    std::int64_t firstLine = 0;  // 1-based record number of the first case
    // One sentence, what it means and what to do: `lead`, the remedy's name, `tail`.
    std::string lead;
    Remedy remedy = Remedy::None;
    std::string tail;

    // The sentence with the remedy named in the front end's words.
    std::string message(const RemedyWords& words) const;
};

// The findings of the pass just made, in a fixed order; none for a clean log.
std::vector<QualityFinding> DataQualityFindings(const PassTotals& state);

// The corrections that changed something in the pass just made, each named in a
// few words with how much it changed; empty when none was chosen or none applied.
std::vector<std::string> AppliedCorrections(const PassTotals& state);

// The member "quality": [{"code", "count", "first_line", "message"}, ...] of a
// JSON object, without a separating comma, the remedies named in `words`. Bytes
// above 0x7F are written \u00XX.
std::string QualityJsonMember(const std::vector<QualityFinding>& findings,
                              const RemedyWords& words);

// The findings, their remedies named in `words`, and the applied corrections as a
// text block for the report.
std::string QualityReportText(const std::vector<QualityFinding>& findings,
                              const std::vector<std::string>& corrections,
                              const RemedyWords& words);

}  // namespace velk
