// Access resolution against the packaged capability set, and the packaged
// configuration itself.
#include "capabilities.hpp"

#include <gtest/gtest.h>

#include "builder.hpp"
#include "generated_context.hpp"
#include "test_support.hpp"

namespace {

using quorvane::shell::Route;
using quorvane::shell::route_command;

const quorvane::shell::Context& context() {
    // Created at the first call and shared by the tests in this process, so it is const; a test
    // that needs other settings changes a copy.
    static const auto packaged = quorvane::generated_context();
    return packaged;
}

TEST(PackagedConfiguration, CarriesWindowVersionAndUpdaterSettings) {
    const auto& c = context();
    EXPECT_EQ(c.package.name, "quorvane");
    EXPECT_EQ(c.package.version.to_string(), "0.30.0");
    // Here and for the public key only the length is pinned, so another text of equal length would
    // still pass.
    EXPECT_EQ(c.package.description.size(), 66u);
    ASSERT_EQ(c.config.windows.size(), 1u);
    EXPECT_EQ(c.config.windows[0].label, "main");
    EXPECT_EQ(c.config.windows[0].title, "Quorvane");
    EXPECT_EQ(c.config.windows[0].url, "index.html");
    EXPECT_EQ(c.config.windows[0].width, 800.0);
    EXPECT_EQ(c.config.windows[0].height, 600.0);
    EXPECT_FALSE(c.config.content_security_policy.has_value());
    EXPECT_EQ(c.config.identifier.find("..."), std::string::npos);
    // at() throws when a key is absent, which fails the test; operator[] on a const JSON object
    // has no defined result for a missing key.
    const auto& updater = c.config.plugins.at("updater");
    EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);
    EXPECT_EQ(updater.at("windows").at("installMode"), "passive");
    // The placeholders in braces must still be unfilled in the packaged endpoint.
    EXPECT_NE(updater.at("endpoints")
                  .at(0)
                  .get<std::string>()
                  .find("/api/is_update_available/{{target}}/{{arch}}/{{current_version}}"),
              std::string::npos);
    // At four bytes a pixel this is 1024 pixels.
    EXPECT_EQ(c.default_window_icon.rgba.size(), 4096u);
    EXPECT_EQ(c.installer_kind, "NSS");
    // Pins the total, so a permission added to or dropped from the packaged set fails here until
    // the number is changed too.
    EXPECT_EQ(c.capabilities.grant_count(), 108u);
}

TEST(PackagedConfiguration, WindowOpensTheOriginRootOrTheDevelopmentServer) {
    // A copy, because use_dev_url is switched on further down and the shared context must stay as
    // packaged.
    auto config = context().config;
    // "index.html" opens as the bare root, while any other page, as below, keeps its file name in
    // the address.
    EXPECT_EQ(quorvane::shell::window_start_url(config, config.windows[0]),
              "quorvane://localhost/");
    auto other = config.windows[0];
    other.url = "patients.html";
    EXPECT_EQ(quorvane::shell::window_start_url(config, other),
              "quorvane://localhost/patients.html");
    config.use_dev_url = true;
    EXPECT_EQ(quorvane::shell::window_start_url(config, config.windows[0]),
              "http://localhost:3000/");
    // The origin ends before the first slash after the host, so path and query both go; an address
    // without that slash comes back unchanged.
    EXPECT_EQ(quorvane::shell::origin_of("http://localhost:3000/"), "http://localhost:3000");
    EXPECT_EQ(quorvane::shell::origin_of("quorvane://localhost/auth/authorize.html?x=1"),
              "quorvane://localhost");
    EXPECT_EQ(quorvane::shell::origin_of("quorvane://localhost"), "quorvane://localhost");
}

TEST(SemanticVersion, ParsesAndRefuses) {
    using quorvane::shell::SemanticVersion;
    EXPECT_EQ(SemanticVersion::parse("1.2.3-rc.1+build.5").value().to_string(),
              "1.2.3-rc.1+build.5");
    // Covers too few and too many parts, a leading zero, a letter for a number, an empty
    // pre-release after the dash, and a "v" prefix.
    for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.x.3", "1.2.3-", "v1.2.3"}) {
        EXPECT_FALSE(SemanticVersion::parse(bad).ok()) << bad;
    }
}

TEST(AccessResolution, AnswersEachKindOfName) {
    // Stands in for the running shell's plugin list. It leaves out dialog, http and tray on
    // purpose of the table below: dialog is still refused by the ACL, so grants are checked first,
    // and http and tray get past that check only to be reported as not found.
    const auto has_plugin = [](std::string_view name) {
        return name == "fs" || name == "app" || name == "updater" || name == "event" ||
               name == "shell";
    };
    struct Case {
        const char* command;
        Route::Kind kind;
        const char* rejection;
    };
    const Case cases[] = {
        {"plugin:app|version", Route::Kind::Plugin, ""},
        {"plugin:fs|write_file", Route::Kind::Plugin, ""},
        {"plugin:event|listen", Route::Kind::Plugin, ""},
        {"plugin:updater|check", Route::Kind::Plugin, ""},
        {"plugin:fs|remove", Route::Kind::Rejected, "Command plugin:fs|remove not allowed by ACL"},
        {"plugin:dialog|message", Route::Kind::Rejected,
         "Command plugin:dialog|message not allowed by ACL"},
        {"plugin:nosuch|thing", Route::Kind::Rejected,
         "Command plugin:nosuch|thing not allowed by ACL"},
        {"plugin:http|fetch", Route::Kind::Rejected, "plugin http not found"},
        {"plugin:tray|new", Route::Kind::Rejected, "plugin tray not found"},
        {"run_kestrin_usb_test", Route::Kind::Application, ""},
        {"run_kestrin_usb_test ", Route::Kind::Application, ""},
        {"anything_else", Route::Kind::Application, ""},
    };
    for (const auto& c : cases) {
        // A name without the "plugin:" prefix goes to the application unchecked, even with a
        // trailing space or when nothing is known by it, so that route does not prove that a
        // handler exists.
        const auto route = route_command(context().capabilities, "main", c.command, has_plugin);
        EXPECT_EQ(route.kind, c.kind) << c.command;
        EXPECT_EQ(route.rejection, c.rejection) << c.command;
    }
    // No other window is granted anything.
    EXPECT_EQ(route_command(context().capabilities, "other", "plugin:app|version", has_plugin).kind,
              Route::Kind::Rejected);
}

TEST(AccessResolution, RefusesMalformedCapabilityDocuments) {
    using quorvane::shell::CapabilitySet;
    // Four defects are refused at parsing, before any command is routed: a document that is no
    // object, a permission nothing defines, a command name without a dot, and a scope pattern with
    // an unclosed parenthesis. Only the refusal is checked, not its wording.
    EXPECT_FALSE(CapabilitySet::parse(nlohmann::json::array()).ok());
    EXPECT_FALSE(CapabilitySet::parse({{"permissions", {"missing:set"}}}).ok());
    EXPECT_FALSE(CapabilitySet::parse(
                     {{"permissions", {"a"}}, {"catalogue", {{"a", {{"commands", {"nodot"}}}}}}})
                     .ok());
    EXPECT_FALSE(CapabilitySet::parse({{"scopes", {{"shell_open", "(unclosed"}}}}).ok());
}

}  // namespace
