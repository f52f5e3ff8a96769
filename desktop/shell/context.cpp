/*
 * Converts version texts to SemanticVersion and back. parse() cuts the optional parts off the end
 * first and then reads the three numbers from what remains; to_string() puts the parts together in
 * the reverse order.
 */
#include "context.hpp"

#include <charconv>

namespace quorvane::shell {

namespace {
bool parse_number(std::string_view text, std::uint64_t& out) {
    // "0" passes but "01" does not.
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return false;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Both checks are needed: a number too large for 64 bits sets ec, while "12a" parses as 12 and
    // leaves ptr short of the end. In the second case out is already changed, so it counts only
    // when the result is true.
    return ec == std::errc{} && ptr == end;
}

bool valid_identifiers(std::string_view text) {
    if (text.empty())
        return false;
    std::size_t start = 0;
    // Equality is let through so that a trailing dot is caught: in "rc." the next start is 3, the
    // size of the text, and the part found there is empty.
    while (start <= text.size()) {
        const auto dot = text.find('.', start);
        const auto part =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        if (part.empty())
            return false;
        for (char c : part) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return false;
        }
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return true;
}
}  // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    SemanticVersion v;
    // The build part goes first because it may contain a dash: "1.2.3+a-b" would otherwise be
    // split at that dash. "1.2.3-rc.1+b-7" gives build "b-7", then pre-release "rc.1", then
    // "1.2.3".
    const auto plus = text.find('+');
    if (plus != text.npos) {
        v.build = std::string(text.substr(plus + 1));
        if (!valid_identifiers(v.build))
            return Error{"invalid build metadata in version"};
        text = text.substr(0, plus);
    }
    const auto dash = text.find('-');
    if (dash != text.npos) {
        v.pre_release = std::string(text.substr(dash + 1));
        if (!valid_identifiers(v.pre_release))
            return Error{"invalid pre-release in version"};
        text = text.substr(0, dash);
    }
    const auto first = text.find('.');
    const auto second = first == text.npos ? text.npos : text.find('.', first + 1);
    if (second == text.npos || text.find('.', second + 1) != text.npos ||
        !parse_number(text.substr(0, first), v.major) ||
        !parse_number(text.substr(first + 1, second - first - 1), v.minor) ||
        !parse_number(text.substr(second + 1), v.patch)) {
        return Error{"version is not major.minor.patch"};
    }
    return v;
}

std::string SemanticVersion::to_string() const {
    std::string text =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build.empty())
        text += "+" + build;
    return text;
}

}  // namespace quorvane::shell
