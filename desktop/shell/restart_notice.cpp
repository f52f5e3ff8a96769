/*
 * Joins an opening chosen by the count to a closing about what is lost, which follows in every
 * case.
 */
#include "restart_notice.hpp"

namespace quorvane::shell {

std::string restart_notice_text(std::optional<std::size_t> kept) {
    std::string text;
    // Tested before the count is read: an unknown count must not be told as zero.
    if (!kept) {
        text =
            "Quorvane could not read what it keeps on this computer, so scans that had not "
            "reached the server may be lost. ";
    } else if (*kept == 0) {
        text = "Nothing is kept on this computer for the server. ";
    } else if (*kept == 1) {
        text =
            "Kept on this computer for the server: 1 scan or its tags. It is uploaded once "
            "the user who took it signs in. ";
    } else {
        text = "Kept on this computer for the server: " + std::to_string(*kept) +
               " scans or their tags. They are uploaded once the user who took each signs in. ";
    }
    // Appended with no separator, so each opening above ends in a space.
    return text +
           "Lost: a scan that was under way, notes that were not saved, and any scan "
           "Quorvane said could not be saved on this computer. Take or type them again.";
}

}  // namespace quorvane::shell
