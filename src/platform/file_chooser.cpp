// The file chooser's filters, folder listing, names and paths.
#include "platform/file_chooser.h"

#include <algorithm>

namespace quoril::platform {

namespace {

// Holds the state behind a file dialog (a folder, its filtered listing, a selection and a name
// field) and turns each confirmation into an outcome for the caller. accept picks between the
// selected folder and the typed name; folders then go through enter, and file names end in
// chooseFile. A new folder or filter goes through refresh, which rebuilds the entries and drops
// the selection, so an entry index is good only until the next refresh. Letter case is folded for
// ASCII letters alone.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Blank pieces are dropped, so "*.sav;; *.bak" gives two patterns and blank text gives an empty
// list.
std::vector<std::string> splitPatterns(std::string_view text)
{
    std::vector<std::string> out;
    while (!text.empty()) {
        size_t semi = text.find(';');
        std::string_view piece = trimmed(text.substr(0, semi));
        if (!piece.empty())
            out.emplace_back(piece);
        // Needed before the step below: npos + 1 wraps to 0, so the last piece would be read
        // forever.
        if (semi == std::string_view::npos)
            break;
        text.remove_prefix(semi + 1);
    }
    return out;
}

// '*' and '?' against the name, letters of any case; backtracks only to
// the last '*', so long names cost no more than their length per star.
bool globMatches(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; its place in the pattern and in the name are kept for
            // a retry.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star takes one more character and the pattern resumes just
            // after it. With "*.sav" and "a.b.sav", the try at the first dot fails on 'b', and the
            // star grows until it holds "a.b".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, and stars left over can stand for nothing: "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
        // Compared unsigned, so the bytes of UTF-8 letters sort after ASCII even where char is
        // signed.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Names that differ only in case still get a fixed order, "Save" before "save".
    return a < b;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::string lastPart(std::string_view path)
{
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A leading or a final dot doesn't count: ".config" and "save." have no extension, "a.b" has one.
bool hasExtension(std::string_view name)
{
    size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
}

} // namespace

// "Saves|*.sav;*.bak|All|*" gives two filters, the first with two patterns. The result is never
// empty, and neither is a filter's pattern list; refresh indexes the list without checking for an
// empty one.
std::vector<FileFilter> parseFileFilter(std::string_view text)
{
    // Pieces between '|' (or NUL, the other common separator), empty ones
    // dropped, then taken in pairs.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Runs one past the last character so that the final piece, which has no separator after it,
    // is closed too.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '|' || text[i] == '\0') {
            std::string_view piece = trimmed(text.substr(start, i - start));
            if (!piece.empty())
                pieces.push_back(piece);
            start = i + 1;
        }
    }
    std::vector<FileFilter> out;
    for (size_t i = 0; i < pieces.size(); i += 2) {
        FileFilter filter;
        filter.label = std::string(pieces[i]);
        if (i + 1 < pieces.size()) {
            filter.patterns = splitPatterns(pieces[i + 1]);
        } else {
            // A label without a partner may carry its patterns itself. The last parentheses are
            // used, so "Data (old) (*.dat)" gives "*.dat".
            size_t open = pieces[i].rfind('(');
            size_t close = pieces[i].rfind(')');
            if (open != std::string_view::npos && close != std::string_view::npos && close > open)
                filter.patterns = splitPatterns(pieces[i].substr(open + 1, close - open - 1));
        }
        if (filter.patterns.empty())
            filter.patterns.push_back("*");
        out.push_back(std::move(filter));
    }
    if (out.empty())
        out.push_back({"*", {"*"}});
    return out;
}

bool filterMatches(const FileFilter& filter, std::string_view name)
{
    // "*.*" is handled apart because globMatches would demand a dot, while here it also takes
    // names without one.
    for (const std::string& pattern : filter.patterns)
        if (pattern == "*.*" || globMatches(pattern, name))
            return true;
    return false;
}

// With extension "sav" or ".sav", "slot" and "slot." both become "slot.sav", while "slot.dat"
// keeps its own extension.
std::string withDefaultExtension(std::string_view name, std::string_view extension)
{
    while (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    if (extension.empty())
        return std::string(name);
    std::string_view stem = name;
    // Stops at one character, so a name made only of dots doesn't become empty.
    while (stem.size() > 1 && stem.back() == '.')
        stem.remove_suffix(1);
    if (hasExtension(stem))
        return std::string(stem);
    std::string out(stem);
    out += '.';
    out += extension;
    return out;
}

// Works on the text alone and never asks the file system, so ".." just removes the part before it,
// even if that is a link. "/a/./b/../c" becomes "/a/c", and "a/.." becomes ".".
std::string normalisePath(std::string_view path)
{
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string_view::npos)
            next = path.size();
        std::string_view part = path.substr(i, next - i);
        i = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." with nothing to remove is kept in a relative path ("../x") and dropped in an
            // absolute one, where the root is its own parent.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            out += '/';
        out += parts[k];
    }
    return out.empty() ? std::string(".") : out;
}

// An absolute name replaces the folder. An empty folder acts as the root, since the slash is added
// regardless.
std::string joinPath(std::string_view folder, std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return normalisePath(name);
    std::string whole(folder);
    whole += '/';
    whole += name;
    return normalisePath(whole);
}

std::string parentFolder(std::string_view folder) { return joinPath(folder, ".."); }

// m_name copies proposedName before m_proposed moves from it. Members are initialised in the order
// the class declares them, so m_name must stay declared ahead of m_proposed.
FileChooser::FileChooser(FileSystem& files, ChooserMode mode, std::string_view filter, std::string defaultExtension,
    std::string_view folder, std::string proposedName)
    : m_files(files), m_mode(mode), m_filters(parseFileFilter(filter)), m_extension(std::move(defaultExtension)),
      m_name(proposedName), m_proposed(std::move(proposedName))
{
    std::string start = joinPath(m_files.currentDirectory(), folder);
    // The folder to show is the nearest one that exists.
    for (;;) {
        if (auto real = m_files.resolve(start)) {
            if (auto info = m_files.stat(*real); info && info->isDirectory) {
                start = *real;
                break;
            }
        }
        // The root is its own parent, so the climb has to end here even if the root can't be
        // resolved; refresh then lists it or sets the error.
        if (start == "/")
            break;
        start = parentFolder(start);
    }
    m_folder = start;
    refresh();
}

void FileChooser::setFilterIndex(size_t index)
{
    if (index >= m_filters.size())
        return;
    m_filterIndex = index;
    // refresh prefers typed patterns to the chosen filter, so they must be cleared first for the
    // new index to take effect.
    m_typedPatterns.clear();
    refresh();
}

void FileChooser::setName(std::string name)
{
    m_name = std::move(name);
    // From now on accept goes by the name, even if a folder is still selected in the list.
    m_selectionFresh = false;
}

// Selecting a file copies its name to the field; selecting a folder leaves the field alone and
// relies on the fresh mark to make accept open it.
void FileChooser::select(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    m_selected = index;
    m_selectionFresh = true;
    if (!m_entries[static_cast<size_t>(index)].folder)
        m_name = m_entries[static_cast<size_t>(index)].name;
}

void FileChooser::moveSelection(int delta)
{
    if (m_entries.empty())
        return;
    int last = static_cast<int>(m_entries.size()) - 1;
    // With nothing selected, a positive step starts at the first entry and others at the last.
    // Otherwise the move stops at the ends: in five entries, 3 plus 10 gives 4.
    int to = m_selected < 0 ? (delta > 0 ? 0 : last) : std::clamp(m_selected + delta, 0, last);
    select(to);
}

// Takes a relative or absolute path. On failure the folder, listing and selection stay as they
// were, which acceptTyped relies on when it tries a name as a folder first.
bool FileChooser::enter(const std::string& path)
{
    std::string target = joinPath(m_folder, path);
    auto real = m_files.resolve(target);
    if (!real)
        return false;
    auto info = m_files.stat(*real);
    if (!info || !info->isDirectory)
        return false;
    m_folder = normalisePath(*real);
    refresh();
    return true;
}

void FileChooser::up() { enter(parentFolder(m_folder)); }

void FileChooser::refresh()
{
    // Counted even when the listing fails below.
    ++m_listings;
    m_entries.clear();
    m_selected = -1;
    m_selectionFresh = false;
    m_listError.clear();
    auto listed = m_files.listDirectory(m_folder);
    if (!listed) {
        m_listError = "このフォルダーの中を読めません。";
        return;
    }
    FileFilter typed {"", m_typedPatterns};
    const FileFilter& filter = m_typedPatterns.empty() ? m_filters[m_filterIndex] : typed;
    // Kept apart so that folders come before files, and the filter applies to files alone.
    std::vector<ChooserEntry> folders, files;
    for (DirectoryEntry& e : *listed) {
        if (e.hidden || e.isOther)
            continue;
        if (e.isDirectory)
            folders.push_back({std::move(e.name), true});
        else if (filterMatches(filter, e.name))
            files.push_back({std::move(e.name), false});
    }
    auto byName = [](const ChooserEntry& a, const ChooserEntry& b) { return lessIgnoringCase(a.name, b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    m_entries = std::move(folders);
    m_entries.insert(m_entries.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
}

ChooserOutcome FileChooser::accept()
{
    if (m_selectionFresh && m_selected >= 0 && m_entries[static_cast<size_t>(m_selected)].folder)
        return activate(m_selected);
    return acceptTyped(m_name);
}

ChooserOutcome FileChooser::activate(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return {};
    // A copy, so the name stays valid when enter or chooseFile rebuilds m_entries.
    ChooserEntry entry = m_entries[static_cast<size_t>(index)];
    if (entry.folder) {
        std::string to = joinPath(m_folder, entry.name);
        if (!enter(to))
            return {ChooserOutcome::Kind::Refused, to, entry.name + "\nフォルダーを開けません。"};
        return {ChooserOutcome::Kind::Entered, m_folder, {}};
    }
    m_name = entry.name;
    m_selectionFresh = false;
    return chooseFile(m_folder, entry.name);
}

// Tries the text as a wildcard filter, then as a folder, then as a file whose parent folder must
// exist. `typed` can be m_name itself, as accept passes it, so it must not be read once m_name has
// been assigned.
ChooserOutcome FileChooser::acceptTyped(const std::string& typed)
{
    if (trimmed(typed).empty())
        return {};
    // Wildcards count as a filter only without a slash. The patterns stay in force across folders
    // until setFilterIndex clears them.
    if (typed.find('/') == std::string::npos && typed.find_first_of("*?") != std::string::npos) {
        m_typedPatterns = splitPatterns(typed);
        refresh();
        return {ChooserOutcome::Kind::Filtered, m_folder, {}};
    }
    std::string target = joinPath(m_folder, typed);
    // A folder's name, typed or pasted, opens that folder. The field then
    // holds the proposed name again (none when opening).
    if (enter(target)) {
        m_name = m_proposed;
        return {ChooserOutcome::Kind::Entered, m_folder, {}};
    }
    std::string parent = parentFolder(target);
    auto real = m_files.resolve(parent);
    auto info = real ? m_files.stat(*real) : std::nullopt;
    // A final slash asks for a folder, and enter has just failed to open one. joinPath has removed
    // the slash from target, so without this test "slot/" could pass as the file "slot".
    if (!info || !info->isDirectory || typed.back() == '/')
        return {ChooserOutcome::Kind::Refused, target, typed + "\nフォルダーが見つかりません。"};
    return chooseFile(normalisePath(*real), lastPart(target));
}

ChooserOutcome FileChooser::chooseFile(const std::string& folder, const std::string& name)
{
    bool isFolder = false;
    if (m_mode == ChooserMode::Save) {
        std::string full = withDefaultExtension(name, m_extension);
        // The extension is added before the lookup, so "slot" is checked as "slot.sav". Case must
        // match exactly here: "Slot.sav" beside it doesn't lead to the overwrite question.
        std::string found = findName(folder, full, false, isFolder);
        std::string path = joinPath(folder, full);
        if (found.empty())
            return {ChooserOutcome::Kind::Chosen, path, {}};
        if (isFolder) {
            enter(path);
            return {ChooserOutcome::Kind::Entered, m_folder, {}};
        }
        return {ChooserOutcome::Kind::ConfirmOverwrite, path, full + " は既にあります。\n上書きしますか？"};
    }
    // Opening takes the name as typed first, then with the default
    // extension; a name in another case is the same file to the player.
    std::string found = findName(folder, name, true, isFolder);
    if (found.empty() && !hasExtension(name))
        found = findName(folder, withDefaultExtension(name, m_extension), true, isFolder);
    if (found.empty() || isFolder)
        return {ChooserOutcome::Kind::Refused, joinPath(folder, name), name + "\nファイルが見つかりません。"};
    // Uses the spelling found in the folder, which may differ in case from what was typed.
    return {ChooserOutcome::Kind::Chosen, joinPath(folder, found), {}};
}

// An exact name wins at once. With anyCase, another spelling counts only if it is the sole one:
// "SAVE.DAT" finds "save.dat", but nothing if "Save.dat" is there too. Hidden entries are found
// although refresh leaves them out. isFolder is written only when a name is returned, so the
// caller must initialise it.
std::string FileChooser::findName(const std::string& folder, const std::string& name, bool anyCase, bool& isFolder)
{
    auto listed = m_files.listDirectory(folder);
    if (!listed)
        return {};
    const DirectoryEntry* other = nullptr;
    int others = 0;
    for (const DirectoryEntry& e : *listed) {
        if (e.name == name) {
            if (anyCase && e.isOther)
                return {};
            isFolder = e.isDirectory;
            return e.name;
        }
        if (anyCase && !e.isOther && equalIgnoringCase(e.name, name)) {
            other = &e;
            ++others;
        }
    }
    if (others != 1)
        return {};
    isFolder = other->isDirectory;
    return other->name;
}

} // namespace quoril::platform
