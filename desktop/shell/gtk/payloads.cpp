// Files read for the page cross to it as open descriptors, not as messages:
// the shell puts the bytes it has read and checked into a sealed in-memory
// file and sends that file's descriptor to the page's web process under a
// one-time ticket, and the answer to the invocation names the ticket and the
// size. Our web extension in that process (web_extension/) gives the file to
// the bridge script, which asks for it with the run's key, as an ArrayBuffer
// over its pages or as the text decoded from them. Sent through script
// messages instead, each megabyte was copied, converted and serialized some
// six times on its way (base64 or UTF-16, the script value, the message),
// about 30 ms per MiB; fetched from the local origin it came through WebKit's
// scheme handler 8 KiB at a time. What the page reads is what the shell
// checked: the sealed file can no longer change.
//
// Text with letters beyond Latin-1 crosses as UTF-16, the form the page's
// script engine holds such text in, so that the web process can make the
// page's string from the sealed file's pages with a single copy.
#include <gio/gunixfdlist.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backend.hpp"

namespace quorvane::shell::gtk {

namespace {

constexpr const char* kExtensionFile = "libquorvane-web-extension.so";

}  // namespace

std::string hand_over_file(Backend& backend, int fd, PayloadKind kind) {
    auto ticket = random_key();
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);
    const char* kind_name = kind == PayloadKind::Bytes  ? "bytes"
                            : kind == PayloadKind::Text ? "text"
                                                        : "utf16";
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        "quorvane-file", g_variant_new("(ss)", ticket.c_str(), kind_name), fds);
    g_object_unref(fds);
    webkit_web_view_send_message_to_page(backend.view, message, nullptr, nullptr, nullptr);
    return ticket;
}

// Installed, the extension lies beside the program's folder and nowhere
// else: WebKit loads what it finds into the process that holds the patients'
// data, so a release never looks in the folder it was built in (which anyone
// who can write there could fill). Development and test builds, run from the
// build, fall back to it.
std::string web_extension_directory() {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto program = fs::read_symlink("/proc/self/exe", error);
    std::vector<fs::path> folders;
    if (!error)
        folders.push_back(program.parent_path() / QUORVANE_WEB_EXTENSION_INSTALLED_DIR);
#if defined(QUORVANE_WEB_EXTENSION_BUILD_DIR)
    folders.emplace_back(QUORVANE_WEB_EXTENSION_BUILD_DIR);
#endif
    for (const auto& dir : folders) {
        error.clear();
        if (fs::is_regular_file(dir / kExtensionFile, error))
            return fs::weakly_canonical(dir, error).string();
    }
    std::fprintf(stderr,
                 "Quorvane's web extension (%s) is missing beside the program: files cannot be "
                 "read for the page. Install Quorvane again.\n",
                 kExtensionFile);
    return {};
}

namespace {

void on_missing_extension_notice_closed(GtkDialog* dialog, int, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void tell_extension_missing(Backend& backend) {
    GtkWidget* dialog =
        gtk_message_dialog_new(GTK_WINDOW(backend.window), GTK_DIALOG_DESTROY_WITH_PARENT,
                               GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "Part of Quorvane is missing");
    gtk_window_set_title(GTK_WINDOW(dialog), "Quorvane is not installed completely");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog),
        "Quorvane's web extension (%s) was not found beside the program, so files cannot be "
        "read: importing records and opening saved scans will fail. Install Quorvane again.",
        kExtensionFile);
    g_signal_connect(dialog, "response", G_CALLBACK(on_missing_extension_notice_closed), nullptr);
    gtk_widget_show_all(dialog);
}

}  // namespace quorvane::shell::gtk
