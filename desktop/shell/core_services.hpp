#pragma once
// The shell's own services that need no window: app, event, path, resources,
// image, menu and channel. The window and web-view services live with the
// platform backend.
#include <memory>

#include "app.hpp"

namespace quorvane::shell {

std::unique_ptr<Plugin> make_app_service();
std::unique_ptr<Plugin> make_event_service();
std::unique_ptr<Plugin> make_path_service();
std::unique_ptr<Plugin> make_resources_service();
std::unique_ptr<Plugin> make_image_service();
std::unique_ptr<Plugin> make_menu_service();
std::unique_ptr<Plugin> make_channel_service();

}  // namespace quorvane::shell
