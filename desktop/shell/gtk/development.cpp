// Settings of development and test builds only.
#include <cstdlib>

#include "../builder.hpp"
#include "backend.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

#if defined(QUORVANE_TRUST_DEV_CERTIFICATE)
// Development and test builds only: the local stand-ins serve HTTPS with a
// certificate made on this machine. QUORVANE_DEV_TRUSTED_CERTIFICATE names
// that certificate (PEM); the web view accepts exactly it, and only for the
// loopback host names the stand-ins answer on. Every other certificate error
// still fails the load.
Status trust_development_certificate(WebKitWebContext* web_context) {
    const char* path = std::getenv("QUORVANE_DEV_TRUSTED_CERTIFICATE");
    if (path == nullptr || *path == '\0')
        return {};
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(path, &error);
    if (certificate == nullptr) {
        std::string message = "QUORVANE_DEV_TRUSTED_CERTIFICATE: ";
        message += error != nullptr ? error->message : "unreadable certificate";
        if (error != nullptr)
            g_error_free(error);
        return Error{message};
    }
    for (const char* host : {"localhost", "127.0.0.1"}) {
        webkit_web_context_allow_tls_certificate_for_host(web_context, certificate, host);
    }
    g_object_unref(certificate);
    return {};
}

#endif

#if defined(QUORVANE_DEV_START_ADDRESS)
// Development and test builds only: QUORVANE_DEV_START_URL replaces the
// address the window opens first (a path on the application's own origin, or
// a full address), so a test that cannot press buttons can begin at a page
// that acts by itself, such as "/auth/login".
std::string development_start_url(const std::string& configured) {
    const char* start = std::getenv("QUORVANE_DEV_START_URL");
    if (start == nullptr || *start == '\0')
        return configured;
    if (*start != '/')
        return start;
    return origin_of(configured) + start;
}
#endif

}  // namespace quorvane::shell::gtk
