// Told when the script changes one of the user's volumes, so that what
// plays follows at once. The sound channels listen; the engine connects them.
#pragma once

namespace quoril::config {

class VolumeListener {
public:
    virtual ~VolumeListener() = default;
    virtual void volumesChanged() {}
};

} // namespace quoril::config
