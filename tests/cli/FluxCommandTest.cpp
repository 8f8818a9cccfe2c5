// velk-batch's flux study: always in the JSON report, in the text report only when
// --flux-interval asks for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CliRig.h"

namespace velk {
namespace {

using test::Batch;

// Half a day at 1 Hz with a status record every 5 minutes.
struct StatusLog {
    test::TempDir dir;
    std::string path = dir.file("status.txt");
    // Counts the lines of the generated log that begin with "ST "; the JSON flux section must
    // report exactly this many records.
    std::int64_t statusLines = 0;

    StatusLog() {
        loggen::Options options;
        options.seed = 12;
        options.rateHz = 1;
        // 12 * 3600 = 43200 events at 1 Hz span half a day; a status record every 5 minutes gives
        // about 144 of them, enough for the test's check of more than 100.
        options.events = 12 * 3600;
        options.statusMinutes = 5;
        options.weather.pressureCoefficient = -0.002;
        const std::string log = test::GenerateLog(options);
        for (std::string_view line : test::SplitLines(log))
            statusLines += line.substr(0, 3) == "ST " ? 1 : 0;
        test::WriteFile(path, log);
    }
};

TEST(FluxCommand, JsonHoldsTheStatusRecordsRead) {
    const StatusLog log;
    ASSERT_GT(log.statusLines, 100);
    const auto r = Batch({log.path, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Every later find starts at this position, so each key must appear inside the flux section or
    // after it, not earlier in the report.
    const std::size_t flux = r.out.find("\"flux\": {");
    ASSERT_NE(flux, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"records\": " + std::to_string(log.statusLines), flux),
              std::string::npos);
    EXPECT_NE(r.out.find("\"interval_seconds\": 600", flux), std::string::npos);
    EXPECT_NE(r.out.find("\"source\": \"scalers\"", flux), std::string::npos);
    EXPECT_NE(r.out.find("\"pressure_coefficient\": ", flux), std::string::npos);
}

TEST(FluxCommand, TextReportGainsTheFluxOnlyWhenAskedFor) {
    const StatusLog log;
    const auto plain = Batch({log.path});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("Flux"), std::string::npos);
    EXPECT_EQ(plain.out.find("Barometric"), std::string::npos);

    const auto withFlux = Batch({log.path, "--flux-interval", "status"});
    ASSERT_EQ(withFlux.status, 0) << withFlux.err;
    // The flux text must be appended after the plain report, which stays unchanged byte for byte;
    // rfind with position 0 checks for a prefix.
    ASSERT_EQ(withFlux.out.rfind(plain.out, 0), 0u) << withFlux.out;
    // Everything after the plain report, starting with the newline that opens the flux heading.
    const std::string added = withFlux.out.substr(plain.out.size());
    EXPECT_EQ(added.rfind("\nFlux (status intervals): " + std::to_string(log.statusLines) +
                              " status records, ",
                          0),
              0u)
        << added;
    EXPECT_NE(added.find("Hz from the scalers.\nBarometric coefficient: "), std::string::npos)
        << added;
}

}  // namespace
}  // namespace velk
