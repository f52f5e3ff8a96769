/*
 * Shows GTK's native file chooser when the page invokes the open command, and answers with the
 * chosen paths once the user responds. The handler returns while the dialog is still up, so a
 * heap-allocated request carries the invocation to the response callback, which grants read
 * access, resolves and frees everything. A page script also routes alert and confirm through the
 * bridge.
 */
#include "../plugins/dialog_plugin.hpp"

#include <gtk/gtk.h>

#include "../command_table.hpp"

namespace quorvane::shell {

using nlohmann::json;

namespace {

// The page's alert() and confirm() become native dialogs; the capability set
// grants neither, so such calls are refused like any ungranted command.
constexpr const char* kDialogScript = R"js(
window.alert = (message) => {
  window.__QUORVANE__.invoke("plugin:dialog|message", { message: String(message) }).catch((e) => console.error(e));
};
window.confirm = (message) => window.__QUORVANE__.invoke("plugin:dialog|confirm", { message: String(message) });
)js";

// Keeps what the answer needs after handle() has returned; the App is borrowed and must outlive
// the dialog.
struct OpenRequest {
    Invocation invocation;
    App* app;
    bool directory;
    bool multiple;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Takes back ownership of the request, so it is freed on either path; a second response would
    // use freed memory.
    std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(data));
    if (response != GTK_RESPONSE_ACCEPT) {
        // Cancelling is an answer, not an error: the page gets null.
        request->invocation.resolve(nullptr);
    } else {
        json picked = json::array();
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item != nullptr; item = item->next) {
            const std::string path = static_cast<const char*>(item->data);
            // Access is granted before the path is returned, so the page can read it as soon as it
            // knows it.
            request->app->fs_scope().allow_read_for_session(path, request->directory);
            picked.push_back(path);
        }
        g_slist_free_full(files, g_free);
        if (request->multiple) {
            request->invocation.resolve(picked);
        } else {
            // A single choice resolves to a bare string such as "/a/b.png", a multiple one to an
            // array even for one file.
            request->invocation.resolve(picked.empty() ? json(nullptr) : picked.front());
        }
    }
    // Drops the reference from gtk_file_chooser_native_new(); no parent or container owns a native
    // dialog.
    g_object_unref(dialog);
}

class DialogPlugin : public Plugin {
  public:
    std::string name() const override { return "dialog"; }
    std::string page_script() const override { return kDialogScript; }

    bool handle(Invocation& invocation, App& app) override {
        if (invocation.command != "plugin:dialog|open")
            return false;
        try {
            const auto& args = invocation.args;
            const bool directory = optional_arg<bool>(args, "directory", false);
            const bool multiple = optional_arg<bool>(args, "multiple", false);
            const auto title = optional_arg<std::string>(
                args, "title", directory ? "Choose a folder" : "Choose a file");
            GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
                title.c_str(), nullptr,
                directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
                nullptr, nullptr);
            auto* chooser = GTK_FILE_CHOOSER(dialog);
            gtk_file_chooser_set_select_multiple(chooser, multiple);
            const auto default_path = optional_arg<std::string>(args, "default_path", "");
            if (!default_path.empty())
                gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
            for (const auto& filter : optional_arg<json>(args, "filters", json::array())) {
                GtkFileFilter* f = gtk_file_filter_new();
                gtk_file_filter_set_name(f, filter.value("name", std::string("Files")).c_str());
                for (const auto& ext : filter.value("extensions", std::vector<std::string>{})) {
                    // An extension comes without its dot: "png" becomes "*.png".
                    gtk_file_filter_add_pattern(f, ("*." + ext).c_str());
                }
                // The chooser takes over the filter's floating reference, so there is no unref
                // here.
                gtk_file_chooser_add_filter(chooser, f);
            }
            // The invocation moves out here, so from now on only on_response may answer it.
            auto* request = new OpenRequest{std::move(invocation), &app, directory, multiple};
            g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
            gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
        } catch (const std::exception& e) {
            invocation.reject(e.what());
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() {
    return std::make_unique<DialogPlugin>();
}

}  // namespace quorvane::shell
