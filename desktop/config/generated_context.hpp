#pragma once
#include "context.hpp"

namespace quorvane {

// The whole packaged configuration as one value. Throws when an embedded value
// is malformed (the version is not a semantic version, the capability set
// does not parse); start-up treats that as fatal.
shell::Context generated_context();

}  // namespace quorvane

namespace quorvane::generated {
// The packaged web assets; one asset library of the build provides it.
const shell::AssetTable& packaged_assets();
}  // namespace quorvane::generated
