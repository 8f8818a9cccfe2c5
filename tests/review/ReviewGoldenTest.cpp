/*
 * Replays a recorded command sequence on a review session over a small reference log. After each
 * command, it compares every box text and each listed flag with the JSON reference for that step.
 * The commands run in file order, because each one acts on the state the previous one left. A
 * local helper looks a flag name up in either the review's stepping flags or the engine's pass
 * state.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <string>

#include "review/ReviewFixture.h"

namespace velk {
namespace {

// The engine's line flags from the pass state, the stepping flags from the review's own.
bool Flag(const ReviewSession& review, const QString& name) {
    // Both sets are read fresh on every call, so the values are those left by the command just
    // run.
    const AnalysisState& state = review.state();
    const ReviewFlags& stepping = review.flags();
    // The pairs copy the current values into one name table, so a single loop serves both sources.
    const std::pair<const char*, bool> flags[] = {{"LineHeld", stepping.LineHeld},
                                                  {"EventComplete", stepping.EventComplete},
                                                  {"EventInProgress", stepping.EventInProgress},
                                                  {"EndOfInput", state.EndOfInput},
                                                  {"AwaitingFirstEvent", state.AwaitingFirstEvent},
                                                  {"IsDataLine", state.IsDataLine},
                                                  {"IsGoodData", state.IsGoodData},
                                                  {"IsNewEvent", state.IsNewEvent},
                                                  {"BelongsToEvent", state.BelongsToEvent}};
    for (const auto& [key, value] : flags) {
        // An exact, case-sensitive match against the Latin-1 key; "linheld" would not match.
        if (name == QLatin1String(key))
            return value;
    }
    // A name the reference uses but the table lacks fails the test. The false that follows also
    // makes the caller's comparison fail when the reference expected true.
    ADD_FAILURE() << "unknown flag " << name.toStdString();
    return false;
}

// The reference run of the review over review-small.txt: after every command
// of its sequence, every box text and every flag must match.
TEST(ReviewGolden, EveryStepMatchesTheReference) {
    const auto golden = test::GoldenDir();
    const std::string json = test::ReadFile(golden / "review-small.steps.json");
    const QJsonArray steps = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
    // ASSERT stops the test on a shorter or longer reference, so a partial sequence is never
    // compared.
    ASSERT_EQ(steps.size(), 22);

    test::Review review(test::ReadFile(golden / "review-small.txt"), "review-small.txt");
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps[i].toObject();
        const std::string command = step["command"].toString().toStdString();
        // run takes a single character, so an empty or longer command stops the test here.
        ASSERT_EQ(command.size(), 1u);
        review.run(command[0]);
        // Placed inside the loop, the trace labels every failure of this step with its index and
        // command.
        SCOPED_TRACE("step " + std::to_string(i) + " (" + command + ")");

        // Every box of the reference and no other, each with its text.
        const QJsonObject boxes = step["boxes"].toObject();
        // Both sides are ordered maps, so the comparison checks the same keys with the same texts
        // whatever order they come in. A missing or extra box makes it fail.
        std::map<std::string, std::string> expected;
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            expected[it.key().toStdString()] = it.value().toString().toStdString();
        std::map<std::string, std::string> shown;
        for (const BoxText& box : review.boxes().all())
            shown[box.key()] = box.text;
        EXPECT_EQ(shown, expected);
        const QJsonObject flags = step["flags"].toObject();
        // Only flags named in this step's reference are checked; others may hold any value.
        for (auto it = flags.begin(); it != flags.end(); ++it)
            EXPECT_EQ(Flag(review.session, it.key()), it.value().toBool())
                << it.key().toStdString();
    }
}

}  // namespace
}  // namespace velk
