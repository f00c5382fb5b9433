// The data sources a game registers at start-up, group by group, and the
// release-mode decision that the first groups make.
#pragma once

namespace quoril::data {
class ArchiveCache;
class DataLookup;
} // namespace quoril::data

namespace quoril::shell {

// Registers "update12" … "update1", "update", "fastdata12" … "fastdata".
// Returns true for release mode: a V3 archive after the last folder, or
// nothing found at all, means a shipped game; a folder means development.
bool registerPatchSources(data::DataLookup& lookup);

// Registers the scenario, data, slowdata, stream and voice groups in this
// order (the last two as stream sources), refreshing the archive cache
// before each source of the data, slowdata, stream and voice groups.
void registerGameSources(data::DataLookup& lookup, data::ArchiveCache& cache);

} // namespace quoril::shell
