/*
 * Runs read_process_options over a table of argument lists, each with a flag for whether
 * automation is offered, and checks acceptance, the resulting setting and the one error text.
 */
#include "process_options.hpp"

#include <gtest/gtest.h>

namespace {

using quorvane::shell::read_process_options;

TEST(ProcessOptions, AutomationOnlyWhenAskedAndOffered) {
    struct Case {
        std::vector<std::string> args;
        bool offered;
        bool accepted;
        bool automation;
    };
    const Case cases[] = {
        {{}, false, true, false},
        {{}, true, true, false},
        {{"--automation"}, true, true, true},
        {{"--sync", "--automation"}, true, true, true},
        // A release program refuses to be driven from outside.
        {{"--automation"}, false, false, false},
        {{"--automation=1"}, false, true, false},
        {{"automation"}, true, true, false},
    };
    for (const auto& c : cases) {
        auto options = read_process_options(c.args, c.offered);
        ASSERT_EQ(options.ok(), c.accepted) << ::testing::PrintToString(c.args);
        // The assertion above has tied ok() to the row, so the matching accessor is valid here.
        // Only an exact "--automation" without the offer reaches the else.
        if (options)
            EXPECT_EQ(options.value().automation, c.automation) << ::testing::PrintToString(c.args);
        else
            EXPECT_EQ(options.error(), "automation is not available in this build");
    }
}

}  // namespace
