/*
 * Reads a process's state, parent and start time from its line in /proc. readProcessStat fetches
 * the text and parseProcessStat walks the space-separated fields up to the start time. A result
 * exists only if that field was reached and each wanted field was well formed.
 */
#include <platform/ProcessStat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

namespace platform {

std::optional<ProcessStat> parseProcessStat(std::string_view text)
{
    // The name stands in parentheses and may itself hold spaces and parentheses, so the last one
    // marks its end: in 42 (a) b) S 1 the fields begin with S.
    const auto close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    // Fields after the name start at field 3 (state); the start time is field 22.
    constexpr int stateField = 3;
    constexpr int parentField = 4;
    constexpr int startTimeField = 22;
    std::string_view rest = text.substr(close + 1);
    ProcessStat stat;
    int field = stateField;
    while (!rest.empty()) {
        const auto begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos)
            break;
        rest.remove_prefix(begin);
        // find gives npos for the last token, and min turns that into the rest of the text.
        const auto end = std::min(rest.find(' '), rest.size());
        const std::string_view token = rest.substr(0, end);
        if (field == stateField) {
            if (token.size() != 1)
                return std::nullopt;
            // Z is a zombie, X and x are dead; T is stopped by a signal, t by a tracer.
            stat.exited = token[0] == 'Z' || token[0] == 'X' || token[0] == 'x';
            stat.stopped = token[0] == 'T' || token[0] == 't';
        } else if (field == parentField) {
            const auto [ptr, error] = std::from_chars(token.data(), token.data() + token.size(), stat.parent);
            // A number followed by other characters, such as 12a, is rejected.
            if (error != std::errc() || ptr != token.data() + token.size())
                return std::nullopt;
        } else if (field == startTimeField) {
            const auto [ptr, error] = std::from_chars(token.data(), token.data() + token.size(), stat.startTime);
            if (error != std::errc() || ptr != token.data() + token.size())
                return std::nullopt;
            return stat;
        }
        rest.remove_prefix(end);
        ++field;
    }
    return std::nullopt;
}

std::optional<ProcessStat> readProcessStat(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    if (!file)
        return std::nullopt;
    // A stat line is well under this; anything longer is not one.
    char buffer[4096];
    file.read(buffer, sizeof buffer);
    // A short read sets the stream's fail bit, so the count decides and not the stream state.
    const auto length = file.gcount();
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof buffer)
        return std::nullopt;
    return parseProcessStat(std::string_view(buffer, static_cast<std::size_t>(length)));
}

}  // namespace platform
