// What a file chooser does apart from drawing: its filters, the folder it
// shows, the typed name and what accepting that name leads to.
#pragma once

#include "platform/file_system.h"

#include <string>
#include <string_view>
#include <vector>

namespace quoril::platform {

enum class ChooserMode { Save, Open };

// One choice of the filter list: what the player reads and the name
// patterns it lets through ("*.sav"; "*" for all).
struct FileFilter {
    std::string label;
    std::vector<std::string> patterns;
};

// Reads a filter string of "label|patterns|label|patterns" pairs, patterns
// separated by ';', empty pieces between pairs ignored ("a|*.a|" is one
// pair). A label without patterns takes those in its parentheses ("TXT
// Files (*.TXT)" lets "*.TXT" through) or, with none there, everything. An
// empty string is one filter for all files. Never empty.
std::vector<FileFilter> parseFileFilter(std::string_view text);

// Whether a file name passes one of the patterns: '*' any run, '?' one
// character, letters of any case; "*.*" also passes names without a dot.
bool filterMatches(const FileFilter& filter, std::string_view name);

// The name with ".extension" added when it has no extension of its own
// (a '.' after its first character with something behind it); trailing dots
// are dropped first. An empty extension leaves the name as it is.
std::string withDefaultExtension(std::string_view name, std::string_view extension);

// "/a/./b/../c//" -> "/a/c": the same absolute path without '.', '..' or
// doubled separators; "/" stays "/". A relative path is left relative.
std::string normalisePath(std::string_view path);

// The folder and a name typed into it, normalised; a name that is itself an
// absolute path stands alone.
std::string joinPath(std::string_view folder, std::string_view name);

// The folder one step up; the root stays the root.
std::string parentFolder(std::string_view folder);

struct ChooserEntry {
    std::string name;
    bool folder = false;
};

// What accepting the typed name (Return, the OK button, a double click)
// leads to.
struct ChooserOutcome {
    enum class Kind {
        Stay,             // nothing to do (an empty name)
        Entered,          // the chooser moved into a folder
        Filtered,         // the name was a pattern and now filters the list
        Chosen,           // the dialog ends with `path`
        ConfirmOverwrite, // `path` exists: the player must agree first
        Refused,          // `message` says why nothing was chosen
    };
    Kind kind = Kind::Stay;
    std::string path;
    std::string message;
};

// The state of one open chooser. Paths are absolute; the folder listing
// shows folders first, then the files the filter lets through, each sorted
// by name ignoring ASCII case; hidden entries and what is neither a file
// nor a folder are not shown.
class FileChooser {
public:
    // A relative or missing folder becomes the nearest existing one above
    // it, taken against the current folder.
    FileChooser(FileSystem& files, ChooserMode mode, std::string_view filter, std::string defaultExtension,
        std::string_view folder, std::string proposedName);

    ChooserMode mode() const { return m_mode; }
    const std::string& folder() const { return m_folder; }
    const std::vector<ChooserEntry>& entries() const { return m_entries; }
    // Why the folder shows nothing, or empty.
    const std::string& listError() const { return m_listError; }
    // Counts the readings of the folder: the entries changed when it did.
    unsigned listings() const { return m_listings; }
    const std::vector<FileFilter>& filters() const { return m_filters; }
    size_t filterIndex() const { return m_filterIndex; }
    void setFilterIndex(size_t index);

    // The file-name field.
    const std::string& name() const { return m_name; }
    // The player typed: a folder chosen in the list no longer counts.
    void setName(std::string name);

    // The highlighted entry, -1 for none.
    int selected() const { return m_selected; }
    // Highlights an entry (clicked or moved to with the arrow keys); a file
    // puts its name into the field.
    void select(int index);
    // Moves the highlight by `delta` rows, kept within the list.
    void moveSelection(int delta);

    // Shows another folder; false (and nothing changes) when it is none.
    bool enter(const std::string& path);
    void up();
    // Reads the folder again (after a filter change).
    void refresh();

    // Return or OK: a folder highlighted since the name was last typed is
    // entered; otherwise the typed name decides (a folder is entered, a
    // pattern filters, a file is chosen as the mode allows).
    ChooserOutcome accept();
    // A double click on an entry: a folder is entered, a file chosen.
    ChooserOutcome activate(int index);

private:
    ChooserOutcome acceptTyped(const std::string& typed);
    ChooserOutcome chooseFile(const std::string& folder, const std::string& name);
    // The entry of `folder` named exactly `name`, or else the one name that
    // matches it ignoring case (for opening); empty when there is none.
    std::string findName(const std::string& folder, const std::string& name, bool anyCase, bool& isFolder);

    FileSystem& m_files;
    ChooserMode m_mode;
    std::vector<FileFilter> m_filters;
    size_t m_filterIndex = 0;
    // A pattern typed into the name field, in place of the chosen filter.
    std::vector<std::string> m_typedPatterns;
    std::string m_extension;
    std::string m_folder;
    std::vector<ChooserEntry> m_entries;
    std::string m_listError;
    unsigned m_listings = 0;
    std::string m_name;
    std::string m_proposed;
    int m_selected = -1;
    // The highlight moved after the name was last typed.
    bool m_selectionFresh = false;
};

} // namespace quoril::platform
