// Builds the window and its web view, and runs the application on the GTK
// main loop.
#include "../builder.hpp"

#include <cstdlib>

#include "../core_services.hpp"
#include "backend.hpp"

namespace quorvane::shell {

using nlohmann::json;

namespace gtk {
namespace {

GdkPixbuf* icon_pixbuf(const Icon& icon) {
    if (icon.width == 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4)
        return nullptr;
    return gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                    static_cast<int>(icon.width), static_cast<int>(icon.height),
                                    static_cast<int>(icon.width * 4), nullptr, nullptr);
}

Status create_window(Backend& backend, const WindowConfig& config) {
    const auto& context = backend.app->context();
    WebKitWebContext* web_context = webkit_web_context_get_default();
    // The application is one document served from the program itself: a
    // browser's caches only cost memory here. Under the default (web browser)
    // cache model the web process grew by some 0.7 MiB per scan taken, in
    // WebKit's own allocator, 68 MiB from the tenth scan to the hundredth;
    // with no cache of finished loads (nor a disk cache holding the API's
    // answers about patients) it grows by about 26 MiB and then levels off.
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(web_context, std::string(kLocalScheme).c_str(),
                                           serve_local_asset, &backend, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    // A secure context gives the web client Web Crypto; CORS lets it call the
    // local services.
    webkit_security_manager_register_uri_scheme_as_secure(security,
                                                          std::string(kLocalScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                                std::string(kLocalScheme).c_str());
#if defined(QUORVANE_TRUST_DEV_CERTIFICATE)
    if (auto status = trust_development_certificate(web_context); !status)
        return status;
#endif
    allow_automation(backend, web_context);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::quorvane", G_CALLBACK(on_invoke),
                     &backend);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorvane",
                                                                                nullptr)) {
        g_object_unref(content);
        return Error{"failed to register the page bridge"};
    }
    backend.origin = origin_of(window_start_url(context.config, config));
    // Our extension in the web process hands the page the files it reads,
    // only to the bridge of this run in the top frame of this origin.
    const auto extensions = web_extension_directory();
    if (!extensions.empty()) {
        webkit_web_context_set_web_extensions_directory(web_context, extensions.c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(
            web_context, g_variant_new("(ss)", backend.key.c_str(), backend.origin.c_str()));
    }
    std::string script = bridge_script(backend.key, backend.origin) + backend.app->page_scripts();
    if (backend.report_load)
        script += kFirstControlWatch;
    // Match patterns name no port; the bridge checks the full origin itself.
    std::string origin_pattern = backend.origin;
    const auto port = origin_pattern.find(':', origin_pattern.find("://") + 3);
    if (port != std::string::npos)
        origin_pattern.resize(port);
    origin_pattern += "/*";
    const char* allow[] = {origin_pattern.c_str(), nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    backend.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(backend.window);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(config.width),
                                static_cast<int>(config.height));
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_keep_above(window, config.always_on_top);
    if (GdkPixbuf* icon = icon_pixbuf(context.default_window_icon)) {
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }
    g_signal_connect(backend.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(backend.window, "window-state-event", G_CALLBACK(on_window_state), &backend);

    backend.view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content,
        "is-controlled-by-automation", automation_enabled() ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    ask_page_before_closing(backend);
    restart_after_web_process_ends(backend);
    WebKitSettings* settings = webkit_web_view_get_settings(backend.view);
    webkit_settings_set_enable_javascript(settings, TRUE);
#ifdef NDEBUG
    const bool devtools_default = false;
#else
    const bool devtools_default = true;
#endif
    webkit_settings_set_enable_developer_extras(settings,
                                                config.devtools.value_or(devtools_default));
    // Page console on standard output, for diagnosing the web client in the shell.
    const char* console = std::getenv("QUORVANE_SHELL_CONSOLE");
    webkit_settings_set_enable_write_console_messages_to_stdout(
        settings, console != nullptr && *console == '1');
    g_signal_connect(backend.view, "load-changed", G_CALLBACK(on_load_changed), &backend);
    g_signal_connect(backend.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(backend.view, "load-failed", G_CALLBACK(on_load_failed), &backend);
    open_page_windows(backend);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(backend.view));

    if (config.maximized)
        gtk_window_maximize(window);
    if (config.fullscreen)
        gtk_window_fullscreen(window);
    if (config.visible)
        gtk_widget_show_all(backend.window);
    if (extensions.empty())
        tell_extension_missing(backend);
    std::string start_url = window_start_url(context.config, config);
#if defined(QUORVANE_DEV_START_ADDRESS)
    start_url = development_start_url(start_url);
#endif
    backend.start_url = start_url;
    load_start_page(backend);
    return {};
}

}  // namespace
}  // namespace gtk

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Status Builder::run(Context context) {
    if (!gtk_init_check(nullptr, nullptr))
        return Error{"failed to initialise GTK (no display?)"};
    g_set_prgname(context.package.name.c_str());
    g_set_application_name(context.package.name.c_str());

    // Lives until the process ends: workers of the runtime may still hold it.
    auto* backend = new gtk::Backend;
    backend->key = gtk::random_key();
    const char* report = std::getenv("QUORVANE_SHELL_REPORT_LOAD");
    backend->report_load = report != nullptr && *report == '1';
    backend->app = std::make_unique<App>(std::move(context), backend->main_thread);
    App& app = *backend->app;

    std::vector<std::unique_ptr<Plugin>> services;
    services.push_back(make_path_service());
    services.push_back(make_event_service());
    services.push_back(gtk::make_window_service(*backend));
    services.push_back(gtk::make_webview_service(*backend));
    services.push_back(make_app_service());
    services.push_back(make_resources_service());
    services.push_back(make_image_service());
    services.push_back(make_menu_service());
    services.push_back(make_channel_service());
    for (auto& plugin : services) {
        if (auto status = app.add_plugin(std::move(plugin)); !status)
            return status;
    }
    for (auto& plugin : plugins_) {
        if (auto status = app.add_plugin(std::move(plugin)); !status)
            return status;
    }
    plugins_.clear();
    app.set_command_handler(std::move(handler_));

    for (const auto& window : app.context().config.windows) {
        if (window.label != "main")
            return Error{"only the window \"main\" is supported, not " + window.label};
        if (auto status = gtk::create_window(*backend, window); !status)
            return status;
    }
    if (backend->window == nullptr)
        return Error{"no window configured"};
    if (setup_) {
        if (auto status = setup_(app); !status)
            return status;
    }
    gtk_main();
    return {};
}

}  // namespace quorvane::shell
