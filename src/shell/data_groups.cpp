// Data-source groups in their start-up order.
#include "shell/data_groups.h"

#include "data/archive_cache.h"
#include "data/data_lookup.h"

#include <string>

namespace quoril::shell {

namespace {

// "name12", "name11", … "name1", "name": numbered patches win over the base.
template <typename F>
void forEachInGroup(const char* group, F f)
{
    // Counts down because the registration order ranks the sources: name12 goes in first and the
    // bare name last.
    for (int i = 12; i >= 1; --i)
        f(std::string(group) + std::to_string(i));
    f(std::string(group));
}

} // namespace

bool registerPatchSources(data::DataLookup& lookup)
{
    // Holds what the latest folder or 64 archive decided; other results leave it alone. A folder
    // update3 followed by an archive fastdata ends at 1, release; an archive update followed by a
    // folder fastdata ends at 0, development. With neither found, -2 stays and also counts as
    // release.
    int release = -2;
    for (const char* group : {"update", "fastdata"}) {
        forEachInGroup(group, [&](const std::string& name) {
            int kind = lookup.AddDataSource(name, false);
            if (kind == data::kKindFolder)
                release = 0;
            else if (kind == data::kKindArchive64)
                release = 1;
        });
    }
    return release != 0;
}

void registerGameSources(data::DataLookup& lookup, data::ArchiveCache& cache)
{
    forEachInGroup("scenario", [&](const std::string& name) { lookup.AddDataSource(name, false); });
    for (const char* group : {"data", "slowdata", "stream", "voice"}) {
        // The std::string is needed for comparing text, since == on two const char pointers would
        // compare addresses.
        bool stream = std::string(group) == "stream" || std::string(group) == "voice";
        forEachInGroup(group, [&](const std::string& name) {
            cache.refresh(name);
            lookup.AddDataSource(name, stream);
        });
    }
}

} // namespace quoril::shell
