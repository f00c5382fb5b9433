// Name lookup in the table of known per-user values.
#include "config/user_keys.h"

#include "base/sjis_text.h"

namespace quoril::config {

namespace {

// "0".."29" written as "%d" writes them; nothing else names a series value.
std::optional<int> seriesIndex(std::string_view digits)
{
    if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0'))
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value >= kVoiceLevelCount)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<UserKeyMatch> findUserKey(std::string_view name)
{
    for (const auto& row : kUserKeyTable) {
        if (row.kind == UserKeyKind::IntSeries) {
            if (name.size() > row.name.size() && base::equalsNoCase(name.substr(0, row.name.size()), row.name))
                if (auto index = seriesIndex(name.substr(row.name.size())))
                    return UserKeyMatch {row.id, *index};
        } else if (base::equalsNoCase(name, row.name)) {
            return UserKeyMatch {row.id, 0};
        }
    }
    return std::nullopt;
}

} // namespace quoril::config
