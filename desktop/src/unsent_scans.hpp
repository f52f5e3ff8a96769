#pragma once
// Scans not yet on the server, kept in the application's data folder so that
// neither a closed window nor a web process that dies loses them. The page
// keeps each scan when it is queued, forgets it once the server has it, and
// after the next sign-in sends what an earlier run left behind.
//
// Commands (every answer comes from a task on the shell's runtime):
//   "keep_unsent_scan"   { scan_id, record }: writes the record (text) as
//                        <AppData>/unsent_scans/<scan_id>.json and answers
//                        once it is on disk (file and folder synced); any
//                        failure is an error with a plain text;
//   "forget_unsent_scan" { scan_id }: removes it (absent is fine); scan_id is
//                        the name a listing gave;
//   "list_unsent_scans"  no arguments: { records: [{ file, record }],
//                        set_aside: [{ file, reason }] }: the whole records
//                        (UTF-8 text of a JSON object) under the names they
//                        were found as, and the files that are no record,
//                        which this listing moved into unsent_scans/set_aside
//                        and so names once.
// The shell knows nothing of a record's content beyond its being an object.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"

namespace quorvane {

inline constexpr std::string_view kKeepUnsentScanCommand = "keep_unsent_scan";
inline constexpr std::string_view kForgetUnsentScanCommand = "forget_unsent_scan";
inline constexpr std::string_view kListUnsentScansCommand = "list_unsent_scans";

// A record larger than this is neither kept nor read back (a scan's record is
// well under a megabyte).
inline constexpr std::size_t kMaxUnsentScanBytes = 64u << 20;

bool is_unsent_scans_command(std::string_view command);

// Runs one of the three commands for the folder given and answers the page.
void unsent_scans_command_task(shell::Invocation invocation,
                               std::optional<std::filesystem::path> folder);

// How many records the folder holds (regular files under a record's name);
// nothing when it cannot be read. No record is opened.
std::optional<std::size_t> count_kept_scans(const std::filesystem::path& folder);

// <AppData>/unsent_scans, or nothing when the app's data folder is unknown.
std::optional<std::filesystem::path> unsent_scans_folder(const shell::App& app);

}  // namespace quorvane
