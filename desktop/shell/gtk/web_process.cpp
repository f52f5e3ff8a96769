// The web process draws the window and runs the application; when it dies
// (a crash, or the system ending it for its memory) the window keeps its last
// picture and takes no input. The shell loads the application again in a new
// web process and tells the user what happened: what is kept on disk for the
// server (the page kept each scan there once the shell answered that it was
// written), sent once the user who took it signs in again, and what was lost.
//
// A web process that keeps dying (at launch, or each time soon after) would
// otherwise be started again and again at once: each start waits longer than
// the one before, and after a few ends within a short time the shell stops
// starting new ones and shows a page of its own, which needs no web process,
// saying so and offering to quit.
//
// WebKit itself ends the program (a fatal GLib error) when a web process it
// launches dies before reporting its process id, or cannot be launched at
// all. Its code cannot go on from there, so the shell starts itself again in
// its place (the same process, program and arguments), handing the new run
// the ends counted so far: it waits its turn before loading, or shows the
// page of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "backend.hpp"
#include "restart_notice.hpp"

namespace quorvane::shell::gtk {
namespace {

// Ends counted together, and how many of them are followed by a new start.
constexpr auto kEndsWindow = std::chrono::minutes(2);
constexpr std::size_t kStartsAfterEnds = 3;
// The wait before the first new start; each further one waits twice as long.
constexpr guint kFirstWaitMs = 1000;
// The ends counted so far, for a run that replaces one WebKit could not go on
// in: milliseconds of the system's monotonic clock, separated by commas.
constexpr const char* kEndsVariable = "QUORVANE_SHELL_WEB_PROCESS_ENDS";

Backend* the_backend = nullptr;

void on_notice_closed(GtkDialog* dialog, int, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    backend->restart_notice = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Shown beside the window, not over it: the user signs in again meanwhile.
void tell_user(Backend& backend) {
    if (backend.window == nullptr || backend.restart_notice != nullptr)
        return;
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(backend.window), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
        GTK_BUTTONS_OK, "Quorvane stopped unexpectedly and was started again");
    gtk_window_set_title(GTK_WINDOW(dialog), "Quorvane was restarted");
    const std::string text = restart_notice_text(backend.app->kept_scans());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    if (backend.report_load) {
        std::printf("restart-notice-shown %s\n", text.c_str());
        std::fflush(stdout);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_notice_closed), &backend);
    backend.restart_notice = dialog;
    gtk_widget_show_all(dialog);
}

void on_quit(GtkButton*, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    if (GtkWidget* window = backend->window) {
        backend->window = nullptr;
        gtk_widget_destroy(window);
    }
}

// The shell's own page in place of the web view: what happened, and Quit.
void show_keeps_stopping_page(Backend& backend) {
    backend.web_process_given_up = true;
    if (backend.restart_notice != nullptr) {
        gtk_widget_destroy(backend.restart_notice);
        backend.restart_notice = nullptr;
    }
    // The view stays alive (others hold it), only out of the window.
    g_object_ref(backend.view);
    gtk_container_remove(GTK_CONTAINER(backend.window), GTK_WIDGET(backend.view));

    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
    gtk_widget_set_halign(page, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(page, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_start(page, 32);
    gtk_widget_set_margin_end(page, 32);
    GtkWidget* title = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(title),
                         "<span size='x-large' weight='bold'>Quorvane keeps stopping</span>");
    GtkWidget* text = gtk_label_new(
        "Quorvane stopped unexpectedly several times in a short time, so it was not started "
        "again. Scans kept on this computer are uploaded once you start Quorvane again and sign "
        "in.\n\nQuit, then start Quorvane again. If it keeps stopping, restart the computer or "
        "install Quorvane again.");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    GtkWidget* quit = gtk_button_new_with_mnemonic("_Quit");
    gtk_widget_set_halign(quit, GTK_ALIGN_CENTER);
    g_signal_connect(quit, "clicked", G_CALLBACK(on_quit), &backend);
    gtk_box_pack_start(GTK_BOX(page), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page), quit, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(backend.window), page);
    gtk_widget_show_all(page);
    gtk_widget_set_can_default(quit, TRUE);
    gtk_widget_grab_default(quit);
    gtk_widget_grab_focus(quit);
    if (backend.report_load) {
        std::printf("shell-page-shown web-process-keeps-stopping\n");
        std::fflush(stdout);
    }
}

gboolean on_restart_due(gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    backend->restart_source = 0;
    if (!backend->web_process_given_up && backend->window != nullptr) {
        // The application starts from its first page: what the old page held
        // in memory is gone, and its screens expect to be reached from there.
        webkit_web_view_load_uri(backend->view, backend->start_url.c_str());
    }
    return G_SOURCE_REMOVE;
}

// Schedules the next start after the ends counted, or gives up.
void start_again_or_give_up(Backend& backend, const char* what) {
    auto& ends = backend.web_process_ends;
    if (ends.size() > kStartsAfterEnds) {
        std::fprintf(stderr, "The web process %s, %zu times within %lld s; not starting it again\n",
                     what, ends.size(),
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(kEndsWindow).count()));
        if (backend.restart_source != 0) {
            g_source_remove(backend.restart_source);
            backend.restart_source = 0;
        }
        show_keeps_stopping_page(backend);
        return;
    }
    const guint wait = kFirstWaitMs << (ends.size() - 1);
    std::fprintf(stderr, "The web process %s; loading the application again in %u ms\n", what,
                 wait);
    if (backend.restart_source != 0)
        g_source_remove(backend.restart_source);
    backend.restart_source = g_timeout_add(wait, on_restart_due, &backend);
    tell_user(backend);
}

void count_end(Backend& backend) {
    const auto now = std::chrono::steady_clock::now();
    auto& ends = backend.web_process_ends;
    std::erase_if(ends, [&](auto end) { return now - end > kEndsWindow; });
    ends.push_back(now);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    // Ended on purpose (the view is going away): nothing to bring back.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || backend->window == nullptr ||
        backend->web_process_given_up)
        return;
    count_end(*backend);
    start_again_or_give_up(*backend, reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                         ? "exceeded its memory limit"
                                         : "crashed");
}

std::string program_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// WebKit's fatal errors about launching a web process: the shell runs again
// in its place, the end counted, instead of letting WebKit end the program.
void on_fatal_error(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    const bool launch_failed =
        message != nullptr &&
        (std::strncmp(message, "readPIDFromPeer", 15) == 0 ||
         std::strncmp(message, "Unable to spawn a new child process", 35) == 0);
    if (!launch_failed || the_backend == nullptr) {
        g_log_default_handler(nullptr, G_LOG_LEVEL_ERROR, message, nullptr);
        return;
    }
    std::fprintf(stderr, "%s\nThe web process could not be started; Quorvane starts again\n",
                 message);
    count_end(*the_backend);
    std::string ends;
    for (const auto end : the_backend->web_process_ends) {
        if (!ends.empty())
            ends += ',';
        ends += std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(end.time_since_epoch()).count());
    }
    ::setenv(kEndsVariable, ends.c_str(), 1);
    auto arguments = program_arguments();
    std::vector<char*> argv;
    for (std::size_t at = 0; at < arguments.size(); at += std::strlen(arguments.data() + at) + 1)
        argv.push_back(arguments.data() + at);
    argv.push_back(nullptr);
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::perror("Quorvane could not start again");
    std::_Exit(101);
}

// The ends an earlier run of this process counted before it was replaced.
void take_over_ends(Backend& backend) {
    const char* text = std::getenv(kEndsVariable);
    if (text == nullptr)
        return;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const long long ms = std::strtoll(item.c_str(), &end, 10);
        if (end != item.c_str() && *end == '\0')
            backend.web_process_ends.emplace_back(std::chrono::milliseconds(ms));
    }
    ::unsetenv(kEndsVariable);
}

}  // namespace

void restart_after_web_process_ends(Backend& backend) {
    the_backend = &backend;
    take_over_ends(backend);
    g_log_set_handler(
        nullptr,
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        on_fatal_error, nullptr);
    g_signal_connect(backend.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     &backend);
}

void load_start_page(Backend& backend) {
    if (backend.web_process_ends.empty())
        webkit_web_view_load_uri(backend.view, backend.start_url.c_str());
    else
        start_again_or_give_up(backend, "could not be started");
}

}  // namespace quorvane::shell::gtk
