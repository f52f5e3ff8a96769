// Start-up: the configuration thread, the set-up hook and the fatal exits
// with status 101.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>

#include "start_application.hpp"
#include "test_support.hpp"

namespace {

using quorvane::kFatalExitStatus;

// The stack size and name are read inside the callback because pthread_self() must be the
// configuration thread; the test's own thread would report its own values.
TEST(ContextThread, BuildsTheConfigurationOnAnEightMebibyteStack) {
    std::size_t stack_size = 0;
    std::string thread_name;
    const auto context = quorvane::build_context_on_thread([&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        // Linux keeps at most 15 characters of a thread name plus the terminating NUL, hence 16
        // bytes.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
        return quorvane::context_thread_body();
    });
    // 0x800000 is 8 * 1024 * 1024 bytes; a larger stack passes too.
    EXPECT_GE(stack_size, 0x800000u);
    EXPECT_EQ(thread_name, std::string(quorvane::kContextThreadName).substr(0, 15));
    // sizeof counts the literal's NUL, so one is taken off: 32 characters, of which the thread
    // shows 15.
    EXPECT_EQ(sizeof quorvane::kContextThreadName - 1, 32u);
    EXPECT_EQ(context.package.version.to_string(), "0.30.0");
}

// The pattern is anchored at both ends, so printing the exception's own text as well would fail
// the test.
TEST(ContextThreadDeathTest, FailedConfigurationEndsWithOneLineAndStatus101) {
    EXPECT_EXIT(quorvane::build_context_on_thread([]() -> quorvane::shell::Context {
                    throw std::runtime_error("malformed embedded value");
                }),
                ::testing::ExitedWithCode(kFatalExitStatus),
                "^quorvane: the generated context failed during its creation\n$");
}

// The size asked for is 2^60 bytes, yet the message still says 8MiB: that part of the text does
// not follow the argument.
TEST(ContextThreadDeathTest, ThreadThatCannotBeCreatedEndsWithTheSystemError) {
    // A stack no system can map stands in for a refused thread.
    EXPECT_EXIT(
        quorvane::build_context_on_thread(quorvane::context_thread_body, std::size_t{1} << 60),
        ::testing::ExitedWithCode(kFatalExitStatus),
        "^unable to create thread with 8MiB stack: .+\n$");
}

TEST(SetupHook, AddsTheSelfUpdatePlugin) {
    quorvane::testing::QueueMainThread main_thread;
    quorvane::shell::App app(quorvane::generated_context(), main_thread);
    ASSERT_TRUE(quorvane::setup_hook(app).ok());
    EXPECT_TRUE(app.has_plugin("updater"));
    // Nothing drains main_thread here, so an answer that waited for a posted task would block this
    // call forever.
    const auto install = quorvane::testing::invoke(app, "plugin:updater|install");
    EXPECT_EQ(install.payload, "Installing updates is not supported on this platform");
}

TEST(SetupHookDeathTest, MalformedUpdaterSettingsEndTheProcess) {
    auto context = quorvane::generated_context();
    context.config.plugins["updater"]["pubkey"] = "not a key";
    quorvane::testing::QueueMainThread main_thread;
    quorvane::shell::App app(std::move(context), main_thread);
    // The statement runs in a child process, so the exit leaves the test run alive.
    EXPECT_EXIT(static_cast<void>(quorvane::setup_hook(app)),
                ::testing::ExitedWithCode(kFatalExitStatus),
                "Problem launching Quorvane application with auto-updater plugin enabled!\n$");
}

// The display variables are cleared in the child only; later tests keep theirs.
TEST(StartApplicationDeathTest, ShellFailureNamesTheApplicationAndTheError) {
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            quorvane::start_application();
        },
        ::testing::ExitedWithCode(kFatalExitStatus),
        "error while running quorvane application: .+");
}

}  // namespace
