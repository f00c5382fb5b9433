// Resolution of user settings and the values held in memory.
#include "config/user_settings.h"

#include "base/cp932.h"

namespace quoril::config {

namespace {

// Resolves a key by its table row: the rule yields a default from the settings file or the
// built-in number, and a stored value overrides it. Held rows are copied into two arrays at first
// use, which later reads and setters share, while Read rows go to the store each time. Access by
// name first finds the row and then joins the same paths.
int gameKeyValue(GameSettings& game, std::string_view settingsKey)
{
    // user_keys.h checks at compile time that the key is known.
    return game.integer(*findGameKey(settingsKey));
}

} // namespace

// Index 7 gives "VoiceSetupLvl7", without padding, which is the form findUserKey accepts back.
std::string UserSettings::seriesName(const UserKeyInfo& info, int index)
{
    return std::string(info.name) + std::to_string(index);
}

int UserSettings::defaultInt(UserKey key)
{
    const UserKeyInfo& info = userKeyInfo(key);
    switch (info.rule) {
    case UserDefault::Value:
        return info.settingsKey.empty() ? info.intDefault : m_game.integer(info.settingsKey, info.intDefault);
    case UserDefault::KeyIsOne:
        return gameKeyValue(m_game, info.settingsKey) == 1 ? 1 : 0;
    case UserDefault::KeyIsTwo:
        return gameKeyValue(m_game, info.settingsKey) == 2 ? 1 : 0;
    case UserDefault::MovieMethod:
        return gameKeyValue(m_game, info.settingsKey) != 0 ? 2 : 1;
    case UserDefault::Caller:
        break;
    }
    return info.intDefault;
}

// A number row answers with its default in decimal, so MusicVolume gives "650" when MUSICVOL is
// not set.
std::string UserSettings::defaultText(UserKey key)
{
    const UserKeyInfo& info = userKeyInfo(key);
    if (info.kind != UserKeyKind::Text)
        return std::to_string(defaultInt(key));
    if (!info.settingsKey.empty())
        return m_game.text(info.settingsKey, base::engineText(info.textDefault));
    return base::engineText(info.textDefault);
}

void UserSettings::ensureLoaded()
{
    if (!m_loaded)
        load();
}

// Does not test m_loaded, so calling it again replaces the held values with what the store has
// now.
void UserSettings::load()
{
    m_loaded = true;
    for (const auto& info : kUserKeyTable) {
        if (info.use != UserUse::Held)
            continue;
        if (info.kind == UserKeyKind::IntSeries) {
            for (int i = 0; i < kVoiceLevelCount; ++i)
                m_voiceLevels[i] = m_store.readInt(seriesName(info, i), defaultInt(info.id));
        } else {
            m_held[static_cast<size_t>(info.id)] = m_store.readInt(info.name, defaultInt(info.id));
        }
    }
}

int UserSettings::value(UserKey key) { return value(key, defaultInt(key)); }

int UserSettings::value(UserKey key, int callerDefault)
{
    const UserKeyInfo& info = userKeyInfo(key);
    // Comes before the held test because load() puts the series in m_voiceLevels and leaves its
    // m_held slot at 0.
    if (info.kind == UserKeyKind::IntSeries)
        return voiceLevel(0);
    if (info.use == UserUse::Held) {
        ensureLoaded();
        return m_held[static_cast<size_t>(key)];
    }
    // callerDefault is ignored unless the row's rule is Caller.
    int fallback = info.rule == UserDefault::Caller ? callerDefault : defaultInt(key);
    return m_store.readInt(info.name, fallback);
}

std::string UserSettings::text(UserKey key, size_t bufferSize)
{
    return m_store.readText(userKeyInfo(key).name, defaultText(key), bufferSize);
}

std::string UserSettings::text(UserKey key, std::string_view callerDefault, size_t bufferSize)
{
    const UserKeyInfo& info = userKeyInfo(key);
    if (info.rule != UserDefault::Caller)
        return text(key, bufferSize);
    return m_store.readText(info.name, callerDefault, bufferSize);
}

void UserSettings::set(UserKey key, int value, bool flush)
{
    const UserKeyInfo& info = userKeyInfo(key);
    if (info.kind == UserKeyKind::IntSeries) {
        setVoiceLevel(0, value);
        return;
    }
    if (info.use == UserUse::Held) {
        // Loading first keeps a later first load from replacing this slot with what the store then
        // holds.
        ensureLoaded();
        m_held[static_cast<size_t>(key)] = value;
    }
    m_store.writeInt(info.name, value, flush);
}

void UserSettings::setText(UserKey key, std::string_view value, bool flush)
{
    // Leaves m_held alone, which fits text rows because none of them is held.
    m_store.writeText(userKeyInfo(key).name, value, flush);
}

int UserSettings::voiceLevel(int index)
{
    // Tested before loading, since the index goes straight into the array.
    if (index < 0 || index >= kVoiceLevelCount)
        return defaultInt(UserKey::VoiceSetupLvl);
    ensureLoaded();
    return m_voiceLevels[static_cast<size_t>(index)];
}

void UserSettings::setVoiceLevel(int index, int value)
{
    if (index < 0 || index >= kVoiceLevelCount)
        return;
    ensureLoaded();
    m_voiceLevels[static_cast<size_t>(index)] = value;
    m_store.writeInt(seriesName(userKeyInfo(UserKey::VoiceSetupLvl), index), value);
}

std::optional<int> UserSettings::heldValue(std::string_view name)
{
    auto match = findUserKey(name);
    // Unknown names and Read names both give nullopt, so the caller has to ask the store for
    // those.
    if (!match || userKeyInfo(match->key).use != UserUse::Held)
        return std::nullopt;
    if (userKeyInfo(match->key).kind == UserKeyKind::IntSeries)
        return voiceLevel(match->index);
    return value(match->key);
}

void UserSettings::setByName(std::string_view name, int value)
{
    auto match = findUserKey(name);
    // Such a value is stored under the name as given, with no copy in memory here.
    if (!match || userKeyInfo(match->key).use != UserUse::Held) {
        m_store.writeInt(name, value);
        return;
    }
    // The index matters here: set() would write "VoiceSetupLvl7" to level 0.
    if (userKeyInfo(match->key).kind == UserKeyKind::IntSeries)
        setVoiceLevel(match->index, value);
    else
        set(match->key, value);
}

} // namespace quoril::config
