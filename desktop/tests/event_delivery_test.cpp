// Events handed to the page through the web view: every scan sends some 245
// progress events, a long session tens of thousands, so each must reach the
// page in order and leave nothing behind in the shell once delivered. Needs a
// display (run under xvfb-run); without one it fails.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <string>

#include "gtk/backend.hpp"
#include "hardware_client/measurements/measurement_progress.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_EVENT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_EVENT_TEST_ASAN 1
#endif
#endif
#if defined(QUORVANE_EVENT_TEST_ASAN)
// The sanitizer's own count of live allocations (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using quorvane::shell::gtk::Backend;

// Bytes the process's allocator holds for live allocations (freed memory the
// allocator keeps for reuse is not counted, so fragmentation does not show).
std::size_t live_heap_bytes() {
#if defined(QUORVANE_EVENT_TEST_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Counts what arrives and whether each progress report follows the previous one.
constexpr const char* kPage = R"html(<!doctype html><script>
  window.received = 0;
  window.outOfOrder = 0;
  let last = -1;
  window.__QUORVANE_DELIVER__ = (event, payload) => {
    const report = JSON.parse(payload);
    if (event !== "scan_progress" || report.timestamp_ms !== last + 1) window.outOfOrder++;
    last = report.timestamp_ms;
    window.received++;
  };
</script>)html";

class EventDelivery : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under xvfb-run";
    }

    void SetUp() override {
        backend_.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        backend_.window = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(backend_.window), GTK_WIDGET(backend_.view));
        gtk_widget_show_all(backend_.window);
        webkit_web_view_load_html(backend_.view, kPage, nullptr);
        ASSERT_TRUE(iterate_until([this] { return !webkit_web_view_is_loading(backend_.view); }));
    }

    void TearDown() override { gtk_widget_destroy(backend_.window); }

    // Runs the main loop until `done`, for at most 60 seconds.
    template <class Done>
    static bool iterate_until(Done done) {
        const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
        while (!done()) {
            if (g_get_monotonic_time() > deadline)
                return false;
            g_main_context_iteration(nullptr, FALSE);
        }
        return true;
    }

    // A number the page holds. The answer comes after every earlier call
    // has run in the page and been answered.
    double page_number(const char* script) {
        struct Answer {
            bool done = false;
            double value = -1;
        } answer;
        webkit_web_view_evaluate_javascript(
            backend_.view, script, -1, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                auto* waiting = static_cast<Answer*>(data);
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view),
                                                                             result, nullptr);
                if (value != nullptr) {
                    waiting->value = jsc_value_to_double(value);
                    g_object_unref(value);
                }
                waiting->done = true;
            },
            &answer);
        EXPECT_TRUE(iterate_until([&answer] { return answer.done; }));
        return answer.value;
    }

    // One scan's progress events, as the scan command relays them.
    void deliver_scan() {
        for (int sample = 0; sample < 245; ++sample) {
            quorvane::hardware_client::MeasurementProgressReport report;
            report.front_electrode_index = static_cast<std::uint8_t>(sample / 35);
            report.back_electrode_index = static_cast<std::uint8_t>(sample % 7);
            report.sample_index = static_cast<std::uint8_t>(sample % 5);
            report.measurement_value = 1234.5678 + sample;
            report.timestamp_ms = next_timestamp_++;
            backend_.main_thread.deliver_event(
                "scan_progress", quorvane::hardware_client::serialize_progress_report(report));
        }
        // As a scan's answer does, the page's answer waits for its events.
        EXPECT_EQ(page_number("window.received"), static_cast<double>(next_timestamp_));
    }

    Backend backend_;
    std::uint64_t next_timestamp_ = 0;
};

TEST_F(EventDelivery, ScansOfProgressReachThePageInOrderAndLeaveNothingInTheShell) {
    // The first scans set up what WebKit keeps for the page and its calls.
    for (int scan = 0; scan < 10; ++scan)
        deliver_scan();
    const std::size_t before = live_heap_bytes();
    constexpr int kScans = 20;
    for (int scan = 0; scan < kScans; ++scan)
        deliver_scan();
    const std::size_t after = live_heap_bytes();

    EXPECT_EQ(page_number("window.received"), 30.0 * 245);
    EXPECT_EQ(page_number("window.outOfOrder"), 0.0);
    // A report's text is some 130 bytes and what carried it to WebKit some
    // 200 more; kept, a scan would leave tens of kilobytes behind.
    const double kept_per_scan =
        (static_cast<double>(after) - static_cast<double>(before)) / kScans;
    EXPECT_LT(kept_per_scan, 2048.0) << "bytes the shell kept per scan of progress events";
}

}  // namespace
