// The movie playing methods and the step back after a crash during a movie start.
#pragma once

namespace quoril::config {

// Values of "MoviePlayMethod". The names are those of the original desktop
// players; on Linux the movie module maps both playing methods onto its own
// player (docs/settings.md).
enum MoviePlayMethodValue : int {
    kMovieOff = 0,         // no movies
    kMovieControl = 1,     // the media control window
    kMovieFilterGraph = 2, // the filter graph
    kMovieNotSet = 3,      // nothing stored yet
};

// The method to store after the last movie start brought the program down:
// with MOVIEMETHOD non-zero (prefer the filter graph) 1 -> 2, 3 -> 1, any
// other -> 0; with MOVIEMETHOD 0: 2 -> 1, 3 -> 2, any other -> 0. So each
// crash moves to the other method once, and the second crash switches
// movies off.
constexpr int movieMethodAfterCrash(int stored, int movieMethodSetting)
{
    if (movieMethodSetting != 0)
        return stored == kMovieControl ? kMovieFilterGraph : stored == kMovieNotSet ? kMovieControl : kMovieOff;
    return stored == kMovieFilterGraph ? kMovieControl : stored == kMovieNotSet ? kMovieFilterGraph : kMovieOff;
}

} // namespace quoril::config
