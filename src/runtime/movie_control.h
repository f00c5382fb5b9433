// What the host calls ask of movie playback. Headless there is no movie to
// stop.
#pragma once

namespace quoril::runtime {

class MovieControl {
public:
    virtual ~MovieControl() = default;

    // Stops a filter-graph movie (a media control window is left alone).
    virtual void stopFilterMovie() {}
};

} // namespace quoril::runtime
