/*
 * Builds the services that answer pages about the application, its events, file paths and open
 * resources. Each one with operations fills its command table in its constructor, and handle()
 * later looks them up by name. No operation here asks for a worker, so they run on the thread that
 * calls handle(). The functions capture nothing: state is reached through the App passed to each
 * call, and a CommandError thrown here becomes the page's rejection text.
 */
#include "core_services.hpp"

#include <filesystem>

#include "command_table.hpp"

namespace quorvane::shell {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// These operations ignore their arguments and read the context anew on each call, except
// "shell_version", which answers a constant.
class AppService : public CommandTablePlugin {
  public:
    AppService() : CommandTablePlugin("app") {
        add("name", [](const json&, App& app) { return json(app.context().package.name); });
        add("version",
            [](const json&, App& app) { return json(app.context().package.version.to_string()); });
        add("identifier",
            [](const json&, App& app) { return json(app.context().config.identifier); });
        add("installer_kind",
            [](const json&, App& app) { return json(app.context().installer_kind); });
        add("shell_version", [](const json&, App&) { return json(std::string(kShellVersion)); });
    }
};

class EventService : public CommandTablePlugin {
  public:
    EventService() : CommandTablePlugin("event") {
        add("listen", [](const json& args, App& app) {
            const auto event = required_arg<std::string>(args, "event");
            // The caller chooses the id and gets the same one back; "unlisten" needs the same
            // event and id.
            const auto id = required_arg<std::uint64_t>(args, "id");
            if (auto status = app.listen(event, id); !status)
                throw CommandError(status.error());
            return json(id);
        });
        add("unlisten", [](const json& args, App& app) {
            app.unlisten(required_arg<std::string>(args, "event"),
                         required_arg<std::uint64_t>(args, "id"));
            return json(nullptr);
        });
        add("emit", [](const json& args, App& app) {
            const auto event = required_arg<std::string>(args, "event");
            // A missing payload and an explicit null are the same to optional_arg, so both are
            // sent as null.
            if (auto status = app.emit(event, optional_arg<json>(args, "payload", nullptr));
                !status) {
                throw CommandError(status.error());
            }
            return json(nullptr);
        });
        add("emit_to", [](const json& args, App& app) {
            // C++ leaves the evaluation order of these arguments open, so when both target and
            // event are missing, either may be the one named in the rejection.
            const auto status = app.emit_to(required_arg<std::string>(args, "target"),
                                            required_arg<std::string>(args, "event"),
                                            optional_arg<json>(args, "payload", nullptr));
            if (!status)
                throw CommandError(status.error());
            return json(nullptr);
        });
    }
};

class PathService : public CommandTablePlugin {
  public:
    PathService() : CommandTablePlugin("path") {
        add("basename", [](const json& args, App&) {
            // A path that ends in a separator has an empty filename, so "/a/b/" answers an empty
            // text.
            auto name = fs::path(required_arg<std::string>(args, "path")).filename().string();
            const auto ext = optional_arg<std::string>(args, "ext", "");
            // The extension is compared as plain text, dot included: "b.txt" with ".txt" is cut
            // from 5 characters to 1, "b", while "txt" would leave "b.". A name equal to the
            // extension is kept whole.
            if (!ext.empty() && name.ends_with(ext) && name != ext)
                name.resize(name.size() - ext.size());
            return json(name);
        });
        add("dirname", [](const json& args, App&) {
            const fs::path path(required_arg<std::string>(args, "path"));
            // A bare "file.txt" is rejected here, but "/" is its own parent and answers "/".
            if (!path.has_parent_path())
                throw CommandError("path has no parent directory");
            return json(path.parent_path().string());
        });
        add("extname", [](const json& args, App&) {
            // Only the last extension counts, so "a.tar.gz" gives "gz". A leading dot starts a
            // name, not an extension, so ".profile" is rejected.
            const auto ext = fs::path(required_arg<std::string>(args, "path")).extension().string();
            if (ext.empty())
                throw CommandError("path has no extension");
            // The text starts with its dot and is not empty, so substr(1) stays in range; "name."
            // answers an empty text.
            return json(ext.substr(1));
        });
        add("is_absolute", [](const json& args, App&) {
            return json(fs::path(required_arg<std::string>(args, "path")).is_absolute());
        });
        add("join", [](const json& args, App&) {
            fs::path joined;
            for (const auto& part : required_arg<std::vector<std::string>>(args, "paths")) {
                // An absolute part replaces everything before it: "/a" then "/b" gives "/b", not
                // "/a/b".
                joined /= part;
            }
            return json(joined.lexically_normal().string());
        });
        add("normalize", [](const json& args, App&) {
            // Works on the text alone: "a/../b" becomes "b" even if "a" is a symlink or does not
            // exist. FsScope::check() resolves links itself when a path is to be used.
            return json(
                fs::path(required_arg<std::string>(args, "path")).lexically_normal().string());
        });
        add("resolve", [](const json& args, App& app) {
            // Relative parts start from the home folder, or from "/" when that is unknown. As in
            // "join", an absolute part discards what came before.
            fs::path resolved = app.directories().resolve("Home").value_or("/");
            for (const auto& part : required_arg<std::vector<std::string>>(args, "paths"))
                resolved /= part;
            return json(resolved.lexically_normal().string());
        });
        add("resolve_directory", [](const json& args, App& app) {
            const auto name = required_arg<std::string>(args, "directory");
            auto dir = app.directories().resolve(name);
            if (!dir)
                throw CommandError("unknown base directory " + name);
            const auto rest = optional_arg<std::string>(args, "path", "");
            // An empty rest is kept apart because appending an empty path would add a trailing
            // separator to the directory.
            return json((rest.empty() ? *dir : (*dir / rest).lexically_normal()).string());
        });
    }
};

class ResourcesService : public CommandTablePlugin {
  public:
    ResourcesService() : CommandTablePlugin("resources") {
        // Registered as an answering operation because closing needs the calling page as well as
        // the id, and a plain operation sees only the arguments.
        add_answering("close", [](const Invocation& invocation, App& app) {
            const auto rid = required_arg<std::uint32_t>(invocation.args, "rid");
            if (!app.resources().close(invocation.page, rid))
                throw CommandError("resource id is invalid");
            invocation.resolve(nullptr);
        });
    }
};

}  // namespace

// The service classes are local to this file, so other code can create them only through these
// functions. The caller owns the result.
std::unique_ptr<Plugin> make_app_service() {
    return std::make_unique<AppService>();
}
std::unique_ptr<Plugin> make_event_service() {
    return std::make_unique<EventService>();
}
std::unique_ptr<Plugin> make_path_service() {
    return std::make_unique<PathService>();
}
std::unique_ptr<Plugin> make_resources_service() {
    return std::make_unique<ResourcesService>();
}
// Registered so that their names are known; the web client uses none of their
// operations, so none are offered yet.
std::unique_ptr<Plugin> make_image_service() {
    // With an empty table, handle() returns false for every command.
    return std::make_unique<CommandTablePlugin>("image");
}
std::unique_ptr<Plugin> make_menu_service() {
    return std::make_unique<CommandTablePlugin>("menu");
}
std::unique_ptr<Plugin> make_channel_service() {
    return std::make_unique<CommandTablePlugin>("channel");
}

}  // namespace quorvane::shell
