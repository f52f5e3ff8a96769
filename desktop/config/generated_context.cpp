/*
 * Turns the constants embedded at build time into the one context value the shell starts from:
 * window and updater settings, package identity, icon, web assets, capabilities and installer
 * kind. Two helpers build the configuration and the package part, and generated_context() joins
 * them with the rest. A failed check throws, so the caller gets a complete context or none.
 */
#include "generated_context.hpp"

#include <stdexcept>

#include "build_settings.hpp"

namespace quorvane {

namespace bs = build_settings;

namespace {

// The installer-kind marker lives in a section of its own so that release
// tooling can read (and the self-update facility trust) the kind of package
// without running the program.
[[gnu::section(".quorvane_bundle_type"), gnu::used]] const char kInstallerKind[4] = "NSS";

shell::AppConfig app_config() {
    shell::AppConfig config;
    config.identifier = bs::kIdentifier;
    shell::WindowConfig main;
    main.label = "main";
    main.title = "Quorvane";
    // window_start_url() maps this name to the root of the local origin, and ignores it when
    // use_dev_url is set.
    main.url = "index.html";
    main.width = 800.0;
    main.height = 600.0;
    main.use_https_scheme = true;
    config.windows.push_back(main);
    config.content_security_policy.reset();
    config.dev_url = bs::kDevUrl;
    config.use_dev_url = bs::kUseDevUrl;
    // Checked even when use_dev_url is false.
    if (!config.dev_url.starts_with("http://") && !config.dev_url.starts_with("https://")) {
        throw std::runtime_error("development URL is not a URL");
    }
    config.frontend_dist = "../out";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
    config.plugins = {{"updater",
                       {{"endpoints", {bs::kUpdaterEndpoint}},
                        {"pubkey", bs::kUpdaterPubkey},
                        {"windows", {{"installMode", bs::kUpdaterInstallMode}}}}}};
    return config;
}

shell::PackageInfo package_info() {
    auto version = shell::SemanticVersion::parse(bs::kVersion);
    if (!version)
        throw std::runtime_error("package version: " + version.error());
    return {"quorvane", std::move(version.value()), "Quorvane",
            "Native desktop wrapper around the static Quorvane web application."};
}

}  // namespace

shell::Context generated_context() {
    shell::Context context;
    context.config = app_config();
    context.package = package_info();
    context.default_window_icon = {
        32, 32, {std::begin(bs::kDefaultWindowIcon), std::end(bs::kDefaultWindowIcon)}};
    // Only the address is kept, so the table must outlive the context.
    context.assets = &generated::packaged_assets();
    // Text that is not JSON throws from the parser itself; JSON that is no capability set comes
    // back as an error and throws below.
    auto capabilities = shell::CapabilitySet::parse(nlohmann::json::parse(bs::kCapabilities));
    if (!capabilities)
        throw std::runtime_error("capability set: " + capabilities.error());
    context.capabilities = std::move(capabilities.value());
    // Length 3 leaves out the terminating zero of the four-byte marker.
    context.installer_kind = std::string(kInstallerKind, 3);
    return context;
}

}  // namespace quorvane
