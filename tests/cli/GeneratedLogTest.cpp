// The programs themselves on a freshly generated log with faults: velk-batch must
// succeed, give the same result twice, and its counters must keep the report's
// running subtractions.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/PassRules.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// Runs a program with its arguments, its standard output going to `out`; its exit status.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& out) {
    std::string command = "'" + program + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    command += " > '" + out + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The whole-number counters of the JSON report, by name.
std::map<std::string, std::int64_t> JsonCounters(const std::string& json) {
    std::map<std::string, std::int64_t> counters;
    const std::size_t at = json.find("\"counters\"");
    const std::regex number(R"re("(\w+)": (-?\d+))re");
    const std::string section = at == std::string::npos ? "" : json.substr(at);
    for (std::sregex_iterator it(section.begin(), section.end(), number), end; it != end; ++it)
        counters.emplace((*it)[1], std::stoll((*it)[2]));
    return counters;
}

TEST(GeneratedLog, TwoRunsAgreeAndTheRunningSubtractionsHold) {
    test::TempDir dir;
    const std::string log = dir.file("generated.txt");
    ASSERT_EQ(
        RunProgram(VELK_LOGGEN, {"--events", "3000", "--faults", "--lf", "--seed", "11", "-o", log},
                   dir.file("loggen.out")),
        0);
    for (const char* run : {"1", "2"}) {
        ASSERT_EQ(RunProgram(VELK_BATCH,
                             {log, "--json", "--events", dir.file(std::string("e") + run),
                              "--lifetimes", dir.file(std::string("l") + run)},
                             dir.file(std::string("json") + run)),
                  0)
            << run;
    }
    const std::string json = test::ReadFile(dir.path() / "json1");
    EXPECT_EQ(test::ReadFile(dir.path() / "json2"), json);
    EXPECT_EQ(test::ReadFile(dir.path() / "e2"), test::ReadFile(dir.path() / "e1"));
    EXPECT_EQ(test::ReadFile(dir.path() / "l2"), test::ReadFile(dir.path() / "l1"));

    std::map<std::string, std::int64_t> n = JsonCounters(json);
    RunCounters c;
    c.HeaderLines = n["HeaderLines"];
    c.DataLines = n["DataLines"];
    c.InvalidGPSStatus = n["InvalidGPSStatus"];
    c.NoGPSUpdate = n["NoGPSUpdate"];
    c.NoFPGAClock = n["NoFPGAClock"];
    c.ValidDataLines = n["ValidDataLines"];
    c.EventsTotal = n["EventsTotal"];
    c.InvalidEvents = n["InvalidEvents"];
    c.ValidEvents = n["ValidEvents"];
    c.TriggersTotal = n["TriggersTotal"];
    c.RisingOrphans = n["RisingOrphans"];
    c.FallingOrphans = n["FallingOrphans"];
    c.FallingBefore = n["FallingBefore"];
    c.NormalTriggers = n["NormalTriggers"];
    c.MultipleTriggers = n["MultipleTriggers"];
    ASSERT_GT(n["RecordsRead"], 3000) << json;
    EXPECT_EQ(test::BrokenRunningSubtractions(c, n["RecordsRead"]), std::vector<std::string>{});
    // The faults the generator put in were seen.
    EXPECT_GT(c.InvalidGPSStatus, 0);
    EXPECT_GT(c.NoFPGAClock, 0);
    EXPECT_GT(c.InvalidEvents, 0);
}

}  // namespace
}  // namespace velk
