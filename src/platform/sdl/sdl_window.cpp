// The SDL main window with its ImGui menu and status strips.
#include "platform/sdl/sdl_window.h"

#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_ui_font.h"
#include "platform/virtual_keys.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quoril::platform {

namespace {

// Text size in window points; both strip heights derive from it: 15 + 8 = 23 for the menu strip
// and 23 + 10 = 33 for the status strip.
constexpr float kMenuFontPixels = 15.0f;

// "保存(&S)\tF2" -> label "保存(S)", shortcut "F2". "&&" is a plain "&".
void splitMenuText(const std::string& text, std::string& label, std::string& shortcut)
{
    std::string head = text;
    shortcut.clear();
    // The first tab splits the text; later ones stay in the shortcut. Without a tab the whole text
    // is the label and the shortcut is empty.
    if (size_t tab = text.find('\t'); tab != std::string::npos) {
        head = text.substr(0, tab);
        shortcut = text.substr(tab + 1);
    }
    label.clear();
    for (size_t i = 0; i < head.size(); ++i) {
        // The "&" is skipped and the character after it copied unseen, so the second "&" of "A&&B"
        // survives and gives "A&B". An "&" at the very end has nothing to mark and is kept as it
        // is.
        if (head[i] == '&' && i + 1 < head.size()) {
            ++i;
        }
        label += head[i];
    }
}

// Appends the raw texts of the whole menu tree, depth first, with their "&" and tab marks still
// in. That does no harm to the glyph set: add() drops control characters, and "&" is among the
// characters that drawFrame() asks for anyway.
void collectText(const std::vector<MenuItem>& items, std::string& out)
{
    for (const MenuItem& item : items) {
        out += item.text;
        collectText(item.children, out);
    }
}

} // namespace

// The font atlas holds only the characters the strips show, so it stays
// small; new characters rebuild it before the next frame.
struct SdlGlyphs {
    // The font file, looked for once with the first frame.
    std::optional<UiFont> font;
    bool looked = false;
    // Grows for as long as the context lives: a character once shown stays in the atlas even when
    // the text changes. Being a sorted set, it yields the ranges in ascending order.
    std::set<ImWchar> seen;
    // ImGui keeps a pointer to this array until the atlas is built, so it must live here and not
    // in a local variable of drawFrame().
    std::vector<ImWchar> ranges;
    // Starts true so that the first frame builds the atlas.
    bool dirty = true;

    // Decodes the text and marks the atlas for a rebuild when a character is new; text made of
    // known characters costs no rebuild. Control characters below 0x20 and characters above 0xFFFF
    // are left out. Decoding ends at the first position that gives no progress, which also keeps
    // the loop from standing still.
    void add(const std::string& utf8)
    {
        const char* p = utf8.c_str();
        const char* end = p + utf8.size();
        while (p < end) {
            unsigned c = 0;
            int n = ImTextCharFromUtf8(&c, p, end);
            if (n <= 0)
                break;
            p += n;
            if (c >= 0x20 && c <= 0xFFFF && seen.insert(static_cast<ImWchar>(c)).second)
                dirty = true;
        }
    }
};

SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow() { destroy(); }

// The frames drawn after the last input event: ImGui settles hover and
// open menus within a few frames.
constexpr int kSettleFrames = 3;
// How long a modal dialog waits for input before it draws again.
constexpr int kModalIdleMs = 100;

// In window points, not drawable pixels; menuPixels() and menuBarHeight() convert.
int SdlWindow::menuHeight() const { return static_cast<int>(kMenuFontPixels) + 8; }

// The status strip is as high as the reserve the presentation keeps for it
// (the menu strip's height and 10).
int SdlWindow::statusHeight() const { return m_spec.statusBar ? menuHeight() + 10 : 0; }

// Drawable pixels per window point, taken from the widths and used for both axes: a window 1280
// points wide with an output of 2560 pixels gives 2. Without a window, or when the output size
// cannot be read, it is 1, so callers can convert without asking first.
float SdlWindow::pixelRatio() const
{
    if (!m_window || !m_renderer)
        return 1.0f;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    if (SDL_GetRendererOutputSize(m_renderer, &pw, &ph) != 0 || w <= 0)
        return 1.0f;
    return static_cast<float>(pw) / static_cast<float>(w);
}

// The height the strip takes away from the client area. It is 0 in full screen, where the strip
// lies over the picture instead of above it. The 0.5 rounds to the nearest pixel: 23 points at a
// ratio of 1.5 are 34.5, which becomes 35.
int SdlWindow::menuPixels() const
{
    return m_fullScreen ? 0 : static_cast<int>(static_cast<float>(menuHeight()) * pixelRatio() + 0.5f);
}

int SdlWindow::statusPixels() const
{
    return m_fullScreen ? 0 : static_cast<int>(static_cast<float>(statusHeight()) * pixelRatio() + 0.5f);
}

// Unlike menuPixels() this keeps its value in full screen, because announceMenuStrip() needs the
// height of the strip that covers the picture there.
int SdlWindow::menuBarHeight() const
{
    return static_cast<int>(static_cast<float>(menuHeight()) * pixelRatio() + 0.5f);
}

// The client area includes the status strip; just the menu strip is taken off. With a 640x480
// picture area, a status bar and a ratio of 1, the window is 23 + 480 + 33 = 536 high and the
// client area 513. Before there is a renderer the same sum is made from the requested size.
ClientSize SdlWindow::clientSize() const
{
    int pw = 0, ph = 0;
    if (!m_renderer || SDL_GetRendererOutputSize(m_renderer, &pw, &ph) != 0)
        return {m_spec.clientWidth, m_spec.clientHeight + statusHeight()};
    return {pw, std::max(ph - menuPixels(), 0)};
}

bool SdlWindow::create(const WindowSpec& wanted)
{
    // Makes a second call start afresh: window, renderer, ImGui context and pads of an earlier one
    // are released first.
    destroy();
    // Closing the window is the player's question ("Close"); SDL's quit
    // event then comes only from a termination signal or the session
    // ending, which must not wait for an answer nobody gives.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    // Must be stored before the window is made, because statusHeight() reads statusBar from it for
    // the window height below.
    m_spec = wanted;
    m_title = wanted.title;
    // The window stays hidden until show(), so the set-up below is not seen.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (wanted.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    int x = wanted.x == WindowSpec::kDefaultPosition ? SDL_WINDOWPOS_UNDEFINED : wanted.x;
    int y = wanted.y == WindowSpec::kDefaultPosition ? SDL_WINDOWPOS_UNDEFINED : wanted.y;
    m_window = SDL_CreateWindow(
        wanted.title.c_str(), x, y, wanted.clientWidth, menuHeight() + wanted.clientHeight + statusHeight(), flags);
    if (!m_window)
        return false;
    // A renderer synchronised to the display is preferred; the software renderer is the fallback
    // where SDL cannot give one.
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!m_renderer)
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        // Releases the window that was already created, so a failure here leaves no half-built
        // state.
        destroy();
        return false;
    }
    m_dirty = true;
    // SDL answers with the highest 32-bit value when no event type is left; postEvent() checks for
    // that before it pushes a wake-up.
    m_postedType = SDL_RegisterEvents(1);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

    IMGUI_CHECKVERSION();
    m_imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_imgui);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The context carries the glyph set, but does not own it: destroy() has to delete it before
    // the context goes.
    io.UserData = new SdlGlyphs;
    ImGui::StyleColorsLight();
    ImGui::GetStyle().FrameRounding = 0;
    ImGui::GetStyle().WindowRounding = 0;
    ImGui_ImplSDL2_InitForSDLRenderer(m_window);
    ImGui_ImplSDLRenderer_Init(m_renderer);

    // Opens the pads that are already plugged in. If SDL reports the same pad as added later,
    // openPad() finds its instance id and keeps a single handle.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        openPad(i);
    return true;
}

// Releases in reverse order of dependence: the ImGui backends need their context and the renderer,
// and the picture texture belongs to the renderer, which in turn belongs to the window. Each
// handle is cleared, so calling it twice, or before create(), is harmless. Events still waiting in
// the queues are kept.
void SdlWindow::destroy()
{
    for (auto& [id, pad] : m_pads)
        SDL_GameControllerClose(pad);
    m_pads.clear();
    if (m_imgui) {
        ImGui::SetCurrentContext(m_imgui);
        delete static_cast<SdlGlyphs*>(ImGui::GetIO().UserData);
        ImGui::GetIO().UserData = nullptr;
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(m_imgui);
        m_imgui = nullptr;
    }
    if (m_picture)
        SDL_DestroyTexture(m_picture);
    m_picture = nullptr;
    m_pictureW = m_pictureH = 0;
    m_hasPicture = false;
    m_fullScreen = false;
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    m_renderer = nullptr;
    m_window = nullptr;
}

void SdlWindow::show()
{
    if (m_window) {
        SDL_ShowWindow(m_window);
        SDL_RaiseWindow(m_window);
    }
}

void SdlWindow::setTitle(const std::string& utf8)
{
    m_title = utf8;
    if (m_window)
        SDL_SetWindowTitle(m_window, utf8.c_str());
}

void SdlWindow::setAlwaysOnTop(bool on)
{
    if (m_window)
        SDL_SetWindowAlwaysOnTop(m_window, on ? SDL_TRUE : SDL_FALSE);
}

WindowPlacement SdlWindow::placement() const
{
    WindowPlacement p;
    if (m_window) {
        SDL_GetWindowPosition(m_window, &p.x, &p.y);
        p.maximized = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
    }
    return p;
}

ScreenArea SdlWindow::screen() const
{
    ScreenArea area;
    // The screen can be asked for before there is a window; SDL's video part is then started for
    // the question and display 0 is used. On failure the area keeps its default values.
    if (!m_window && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return area;
    SDL_Rect r;
    int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &r) == 0)
        area = {r.x, r.y, r.w, r.h};
    return area;
}

// Takes SDL's device index, which shifts as pads come and go, and files the pad under its instance
// id, which stays the same while it is connected.
void SdlWindow::openPad(int deviceIndex)
{
    if (!SDL_IsGameController(deviceIndex))
        return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad)
        return;
    int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // Opening a pad that is already open gives the same handle with one more reference. The close
    // here drops that extra reference and leaves the stored handle usable.
    if (m_pads.count(id))
        SDL_GameControllerClose(pad);
    else
        m_pads[id] = pad;
}

// Reports the first attached pad and ignores the others; with none, the state keeps its default
// values. SDL's axis range of -32768 to 32767 is shifted to 0 to 65535, so a stick at rest lies
// near 32768.
PadState SdlWindow::pad()
{
    PadState state;
    for (auto& [id, pad] : m_pads) {
        if (!SDL_GameControllerGetAttached(pad))
            continue;
        state.present = true;
        // The left stick and the direction pad both steer; the pad wins.
        state.x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) + 32768;
        state.y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) + 32768;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
            state.x = 0;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
            state.x = 65535;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP))
            state.y = 0;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
            state.y = 65535;
        // The place in this list is the bit number: A sets bit 0 (value 1), B bit 1 (value 2) and
        // Start bit 7 (value 128). Changing the order changes what each bit means to the callers.
        const SDL_GameControllerButton order[] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
            SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
            SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START};
        for (unsigned b = 0; b < sizeof order / sizeof order[0]; ++b)
            if (SDL_GameControllerGetButton(pad, order[b]))
                state.buttons |= 1u << b;
        break;
    }
    return state;
}

void SdlWindow::setCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::captureMouse(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

// Keeps the pointer between the strips. The rectangle is worked out from the sizes at the time of
// the call; switching off removes it.
void SdlWindow::confinePointer(bool on)
{
    if (!m_window)
        return;
    if (!on) {
        SDL_SetWindowMouseRect(m_window, nullptr);
        return;
    }
    // The rectangle is in window points; the strips are in drawable pixels.
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    float r = pixelRatio();
    int top = static_cast<int>(static_cast<float>(menuPixels()) / r);
    int bottom = static_cast<int>(static_cast<float>(statusPixels()) / r);
    // At least one row remains even when the window is no higher than its strips, so the rectangle
    // is never empty.
    SDL_Rect area {0, top, w, std::max(h - top - bottom, 1)};
    SDL_SetWindowMouseRect(m_window, &area);
}

// The inverse of the conversion in translate(): client pixels become window points. At a ratio of
// 2 the menu strip is 46 pixels, so y = 100 gives (100 + 46) / 2 = 73.
void SdlWindow::warpMouse(int x, int y)
{
    if (!m_window)
        return;
    float r = pixelRatio();
    SDL_WarpMouseInWindow(m_window, static_cast<int>(static_cast<float>(x) / r),
        static_cast<int>(static_cast<float>(y + menuPixels()) / r));
}

bool SdlWindow::keyHeld(int vk) const
{
    // The three modifiers are read from the modifier state, which covers the left and the right
    // key alike; a scancode would name just one of them.
    if (vk == Vk::kShift)
        return (SDL_GetModState() & KMOD_SHIFT) != 0;
    if (vk == Vk::kControl)
        return (SDL_GetModState() & KMOD_CTRL) != 0;
    if (vk == Vk::kAlt)
        return (SDL_GetModState() & KMOD_ALT) != 0;
    SDL_Scancode code = scancodeFor(vk);
    if (code == SDL_SCANCODE_UNKNOWN)
        return false;
    // SDL updates this table as it takes in events, so the answer is as recent as the last poll or
    // wait.
    return SDL_GetKeyboardState(nullptr)[code] != 0;
}

bool SdlWindow::capsLockOn() const { return (SDL_GetModState() & KMOD_CAPS) != 0; }

// The event itself waits in m_posted; the SDL event carries no data and serves to wake
// waitForEvent(). One wake-up is pushed per posted event, and translate() takes one entry for
// each, which keeps the order.
void SdlWindow::postEvent(const WindowEvent& event)
{
    m_posted.push_back(event);
    SDL_Event wake {};
    wake.type = m_postedType;
    if (m_postedType != 0 && m_postedType != static_cast<uint32_t>(-1))
        SDL_PushEvent(&wake);
}

// Turns an SDL event into one for the game and returns whether there is one; false means it was
// used up here or by the menus. ImGui is shown the event first in either case, so the strips
// follow input that the game does not get.
bool SdlWindow::translate(const SDL_Event& sdl, WindowEvent& out)
{
    if (m_imgui) {
        ImGui::SetCurrentContext(m_imgui);
        ImGui_ImplSDL2_ProcessEvent(&sdl);
    }
    // Pointer positions go out in drawable pixels of the client area.
    const float ratio = pixelRatio();
    const int top = menuPixels();
    auto px = [ratio](int v) { return static_cast<int>(static_cast<float>(v) * ratio); };
    int drawableH = 0;
    if (m_renderer)
        SDL_GetRendererOutputSize(m_renderer, nullptr, &drawableH);
    auto button = [](uint8_t b, MouseButton& to) {
        if (b == SDL_BUTTON_LEFT)
            to = MouseButton::Left;
        else if (b == SDL_BUTTON_RIGHT)
            to = MouseButton::Right;
        else if (b == SDL_BUTTON_MIDDLE)
            to = MouseButton::Middle;
        else
            return false;
        return true;
    };
    // Pointer events over the strips, or while a menu is open, belong to
    // the menus, not to the game.
    const int revealed = m_fullScreen && (m_menuRevealed || m_altHeld) ? px(menuHeight()) : 0;
    // Expects y in drawable pixels from the top of the window, before the menu strip is taken off.
    // In full screen an uncovered strip also blocks the part of the picture beneath it.
    auto inPicture = [&](int y) {
        return !m_menuOpen && y >= std::max(top, revealed) && y < drawableH - statusPixels();
    };
    if (sdl.type == SDL_MOUSEMOTION || sdl.type == SDL_MOUSEBUTTONDOWN || sdl.type == SDL_MOUSEBUTTONUP ||
        sdl.type == SDL_MOUSEWHEEL || sdl.type == SDL_KEYDOWN || sdl.type == SDL_KEYUP || sdl.type == SDL_TEXTINPUT)
        m_settleFrames = kSettleFrames;
    switch (sdl.type) {
    case SDL_QUIT:
        out = WindowEvent::of(EventKind::CloseRequest);
        return true;
    case SDL_WINDOWEVENT:
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out = WindowEvent::of(EventKind::Close);
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out = WindowEvent::of(EventKind::FocusGained);
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out = WindowEvent::of(EventKind::FocusLost);
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            out = WindowEvent::of(EventKind::MouseLeave);
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_dirty = true;
            out = WindowEvent::of(EventKind::Resized);
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
            m_dirty = true;
            out = WindowEvent::of(EventKind::Maximized);
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out = WindowEvent::of(EventKind::Minimized);
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            m_dirty = true;
            out = WindowEvent::of(EventKind::Restored);
            return true;
        default:
            // Shown, exposed, moved: the next frame draws everything again.
            m_dirty = true;
            return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = virtualKeyFor(sdl.key.keysym.scancode, sdl.key.keysym.sym);
        // Holding Alt brings up the strip in full screen. This stands before the return below so
        // that the strip follows Alt whether or not the key is passed on.
        if (vk == Vk::kAlt) {
            m_altHeld = sdl.type == SDL_KEYDOWN;
            announceMenuStrip();
        }
        // While a menu is open, keys belong to ImGui; Alt alone still goes out.
        if (vk == 0 || (m_menuOpen && vk != Vk::kAlt))
            return false;
        if (sdl.type == SDL_KEYDOWN) {
            out = WindowEvent::keyDown(vk, sdl.key.repeat != 0, (sdl.key.keysym.mod & KMOD_ALT) != 0);
            out.shift = (sdl.key.keysym.mod & KMOD_SHIFT) != 0;
        } else {
            out = WindowEvent::keyUp(vk);
        }
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        MouseButton b;
        if (!button(sdl.button.button, b))
            return false;
        if (sdl.type == SDL_MOUSEBUTTONDOWN) {
            // Just the press is tested against the picture. The release goes out wherever it
            // happens, so a button pressed in the picture and let go over a strip does not stay
            // down for the game.
            if (!inPicture(px(sdl.button.y)))
                return false;
            // With a ratio of 2 and a strip of 46 pixels, a click at y = 100 points is reported at
            // 200 - 46 = 154. A third quick click counts as a double click too.
            out = WindowEvent::buttonDown(b, px(sdl.button.x), px(sdl.button.y) - top, sdl.button.clicks >= 2);
        } else {
            out = WindowEvent::buttonUp(b, px(sdl.button.x), px(sdl.button.y) - top);
        }
        return true;
    }
    case SDL_MOUSEMOTION:
        if (m_fullScreen) {
            // Two limits keep the strip from flickering: it appears when the pointer is within the
            // top rows 0 to 3 and stays until the pointer leaves its full height of 23 points. At
            // y = 10 a hidden strip stays hidden and a shown one stays shown. Both limits are in
            // window points, like the event.
            bool reveal = sdl.motion.y <= 3 || (m_menuRevealed && sdl.motion.y < menuHeight());
            if (reveal != m_menuRevealed) {
                m_menuRevealed = reveal;
                m_dirty = true;
                announceMenuStrip();
            }
        }
        if (m_menuOpen)
            return false;
        // Movement over the strips is reported as well, so y can be negative: 10 points down a 23
        // pixel strip at a ratio of 1 gives -13.
        out = WindowEvent::mouseMove(px(sdl.motion.x), px(sdl.motion.y) - top);
        return true;
    case SDL_MOUSEWHEEL:
        if (sdl.wheel.y == 0 || m_menuOpen)
            return false;
        // One step per event whatever distance SDL reports; purely sideways scrolling was dropped
        // above.
        out = WindowEvent::of(EventKind::Wheel, sdl.wheel.y > 0 ? 1 : -1);
        return true;
    case SDL_DROPFILE:
        out = WindowEvent::of(EventKind::Drop);
        // SDL hands over ownership of the file name, so it is copied and then freed with SDL's own
        // function.
        if (sdl.drop.file) {
            out.text = sdl.drop.file;
            SDL_free(sdl.drop.file);
        }
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        // In this event the number is a device index, but in the removal below it is the instance
        // id, the key of m_pads. The two must not be mixed up.
        openPad(sdl.cdevice.which);
        out = WindowEvent::of(EventKind::PadAdded, sdl.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = m_pads.find(sdl.cdevice.which); it != m_pads.end()) {
            SDL_GameControllerClose(it->second);
            m_pads.erase(it);
        }
        out = WindowEvent::of(EventKind::PadRemoved, sdl.cdevice.which);
        return true;
    default:
        // The type is registered at run time and so cannot be a case label. A wake-up that finds
        // the queue empty gives no event.
        if (sdl.type == m_postedType && !m_posted.empty()) {
            out = std::move(m_posted.front());
            m_posted.pop_front();
            return true;
        }
        return false;
    }
}

// Menu events come first, then SDL's queue. SDL events that translate() keeps back are passed over
// until one yields something, so false means that nothing is left for the caller.
bool SdlWindow::pollEvent(WindowEvent& event)
{
    if (!m_fromMenu.empty()) {
        event = std::move(m_fromMenu.front());
        m_fromMenu.pop_front();
        return true;
    }
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl))
        if (translate(sdl, event))
            return true;
    // Events posted before the window existed have no wake-up event.
    if (!m_posted.empty() && !m_window) {
        event = std::move(m_posted.front());
        m_posted.pop_front();
        return true;
    }
    return false;
}

bool SdlWindow::waitForEvent(int timeoutMs)
{
    // Menu events have no SDL event behind them; without this check the wait could sleep while a
    // command is ready. True does not promise an event from pollEvent(), since translate() may
    // keep the waking one. A negative timeout becomes 0, because SDL would take -1 as waiting
    // without end.
    if (!m_fromMenu.empty())
        return true;
    // With no event given SDL leaves the event in its queue.
    return SDL_WaitEventTimeout(nullptr, timeoutMs > 0 ? timeoutMs : 0) != 0;
}

// Draws the strip for one frame and queues what the player picks in m_fromMenu, so commands run
// from pollEvent() and not in the middle of an ImGui frame.
void SdlWindow::drawMenuBar()
{
    if (!ImGui::BeginMainMenuBar())
        return;
    bool anyOpen = false;
    // Returns whether a submenu is open somewhere below.
    auto items = [&](auto& self, const std::vector<MenuItem>& list) -> void {
        for (const MenuItem& item : list) {
            std::string label, shortcut;
            splitMenuText(item.text, label, shortcut);
            // ImGui hides what follows "##" but counts it in the item's identity. The id and raw
            // text there keep two items with the same visible label apart.
            std::string imguiLabel = label + "##" + std::to_string(item.id) + item.text;
            if (item.separator()) {
                ImGui::Separator();
            } else if (!item.children.empty()) {
                if (ImGui::BeginMenu(imguiLabel.c_str(), item.enabled)) {
                    // A lambda cannot call itself by name, so it is handed to itself as the first
                    // argument.
                    self(self, item.children);
                    ImGui::EndMenu();
                }
            } else if (ImGui::MenuItem(imguiLabel.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(),
                           item.checked, item.enabled)) {
                m_fromMenu.push_back(WindowEvent::of(EventKind::Command, item.id));
            }
        }
    };
    for (const MenuItem& top : m_menu.menus) {
        std::string label, shortcut;
        splitMenuText(top.text, label, shortcut);
        if (ImGui::BeginMenu(label.c_str(), top.enabled)) {
            anyOpen = true;
            items(items, top.children);
            ImGui::EndMenu();
        }
    }
    ImGui::EndMainMenuBar();
    // Sent once, as a menu opens from the closed state. It goes to the front of the queue so that
    // it is handled before a command picked in the same frame.
    if (anyOpen && !m_menuOpen)
        m_fromMenu.push_front(WindowEvent::of(EventKind::MenuOpening));
    m_menuOpen = anyOpen;
    // Has to follow the update of m_menuOpen, which is one of the reasons for the strip to be
    // shown.
    announceMenuStrip();
}

// Tells the game how many pixels of the picture the strip covers in full screen, and only when
// that changes. At a ratio of 1, pressing Alt sends 23 and letting it go sends 0, unless the
// pointer or an open menu still holds the strip. In a window the height is 0, as nothing is
// covered.
void SdlWindow::announceMenuStrip()
{
    const int height = m_fullScreen && (m_menuRevealed || m_altHeld || m_menuOpen) ? menuBarHeight() : 0;
    if (height == m_stripAnnounced)
        return;
    m_stripAnnounced = height;
    m_fromMenu.push_back(WindowEvent::of(EventKind::MenuStrip, height));
}

void SdlWindow::drawStatusBar()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    if (m_fullScreen)
        return;
    // ImGui places its windows in window points, so statusHeight() is right here and
    // statusPixels() would be too far up on a dense display.
    ImGui::SetNextWindowPos(ImVec2(0, static_cast<float>(h - statusHeight())));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w), static_cast<float>(statusHeight())));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 3));
    ImGui::Begin("##status", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
            ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // Shown literally: a "%" in the status text is not taken as a format.
    ImGui::TextUnformatted(m_status.c_str());
    ImGui::End();
    ImGui::PopStyleVar();
}

// Copies the picture into a texture and marks the window for drawing; the drawing itself waits for
// present(). The caller's pixels are not needed after the return. The list of changed parts counts
// only while the texture is kept; a new one is filled completely.
void SdlWindow::showPicture(const PictureView& picture, const PixelRect& at, std::span<const PixelRect> changed)
{
    if (!m_renderer)
        return;
    m_dirty = true;
    m_at = at;
    m_hasPicture = picture.bits != nullptr && picture.width > 0 && picture.height > 0;
    if (!m_hasPicture)
        return;
    bool whole = false;
    // A texture has a fixed size, so a picture of another size needs a new one.
    if (!m_picture || picture.width != m_pictureW || picture.height != m_pictureH) {
        if (m_picture)
            SDL_DestroyTexture(m_picture);
        // Pages keep blue, green, red in that byte order.
        m_picture = SDL_CreateTexture(
            m_renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
        if (!m_picture) {
            m_hasPicture = false;
            m_pictureW = m_pictureH = 0;
            return;
        }
        // A picture drawn larger than it is (sharp scaling) keeps crisp pixels.
        SDL_SetTextureScaleMode(m_picture, SDL_ScaleModeNearest);
        m_pictureW = picture.width;
        m_pictureH = picture.height;
        whole = true;
    }
    auto upload = [&](const PixelRect& r) {
        int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        // Cuts the part to the picture: x = -5 with a width of 20 becomes columns 0 to 14. A part
        // wholly outside is skipped.
        int x1 = std::min(r.x + r.w, picture.width), y1 = std::min(r.y + r.h, picture.height);
        if (x1 <= x0 || y1 <= y0)
            return;
        SDL_Rect area {x0, y0, x1 - x0, y1 - y0};
        // The source address is the row times the stride plus three bytes per pixel: with a stride
        // of 1920, row 2 and column 10 begin at byte 3840 + 30 = 3870. The factors are widened
        // first so that the product is not limited to int.
        SDL_UpdateTexture(
            m_picture, &area, picture.bits + ptrdiff_t(y0) * picture.stride + ptrdiff_t(x0) * 3, picture.stride);
    };
    if (whole)
        upload({0, 0, picture.width, picture.height});
    else
        for (const PixelRect& r : changed)
            upload(r);
}

// Takes the size as clientSize() reports it, status strip included, and adds the menu strip:
// 640x513 at a ratio of 1 makes a window of 640x536. In full screen the display mode sets the
// size, so the call does nothing.
void SdlWindow::setClientSize(const ClientSize& size)
{
    if (!m_window || m_fullScreen)
        return;
    float r = pixelRatio();
    SDL_SetWindowSize(m_window, static_cast<int>(static_cast<float>(size.width) / r + 0.5f),
        static_cast<int>(static_cast<float>(size.height + menuPixels()) / r + 0.5f));
}

void SdlWindow::setMinimumClientSize(const ClientSize& size)
{
    if (!m_window)
        return;
    // The strip is added in points after the division. menuHeight() does not drop to 0 in full
    // screen as menuPixels() does, so the minimum comes out the same in both states.
    float r = pixelRatio();
    SDL_SetWindowMinimumSize(m_window, static_cast<int>(static_cast<float>(size.width) / r),
        static_cast<int>(static_cast<float>(size.height) / r) + menuHeight());
}

void SdlWindow::restore()
{
    if (m_window)
        SDL_RestoreWindow(m_window);
}

bool SdlWindow::minimised() const { return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0; }

// Lists the modes of the display the window is on, or of the first display when there is no window
// yet. Modes that cannot be read are left out, and a size can appear several times with different
// depths or refresh rates.
std::vector<DisplayMode> SdlWindow::displayModes() const
{
    std::vector<DisplayMode> modes;
    if (!m_window && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return modes;
    int display = m_window ? std::max(SDL_GetWindowDisplayIndex(m_window), 0) : 0;
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) == 0)
            modes.push_back({m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate});
    }
    return modes;
}

// Switches to the first mode of the window's display with the wanted size, and returns false
// without touching the window when there is none.
bool SdlWindow::enterFullScreen(const DisplayMode& mode)
{
    if (!m_window)
        return false;
    int display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    SDL_DisplayMode found {};
    bool any = false;
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n && !any; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w != mode.width || m.h != mode.height)
            continue;
        // A depth or refresh rate of 0 means that the caller does not mind, and the first mode of
        // the right size will do.
        if ((mode.bits != 0 && static_cast<int>(SDL_BITSPERPIXEL(m.format)) != mode.bits) ||
            (mode.refresh != 0 && m.refresh_rate != mode.refresh))
            continue;
        found = m;
        any = true;
    }
    if (!any)
        return false;
    // Skipped when changing from one full screen mode to another: the saved values must stay those
    // of the window, or leaveFullScreen() would restore the size of the earlier mode.
    if (!m_fullScreen) {
        SDL_GetWindowPosition(m_window, &m_savedX, &m_savedY);
        SDL_GetWindowSize(m_window, &m_savedW, &m_savedH);
    }
    // The window also covers the screen by itself: without a window manager
    // (a bare X server) nobody else moves it there.
    SDL_Rect bounds {0, 0, found.w, found.h};
    SDL_GetDisplayBounds(display, &bounds);
    SDL_SetWindowBordered(m_window, SDL_FALSE);
    SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
    SDL_SetWindowSize(m_window, found.w, found.h);
    if (SDL_SetWindowDisplayMode(m_window, &found) != 0 ||
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0) {
        // Undoes the steps above, so that a refused mode gives back a bordered window with its
        // saved size and place.
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_SetWindowBordered(m_window, SDL_TRUE);
        SDL_SetWindowSize(m_window, m_savedW, m_savedH);
        SDL_SetWindowPosition(m_window, m_savedX, m_savedY);
        return false;
    }
    m_fullScreen = true;
    m_dirty = true;
    return true;
}

void SdlWindow::leaveFullScreen()
{
    if (!m_window || !m_fullScreen)
        return;
    SDL_SetWindowFullscreen(m_window, 0);
    m_fullScreen = false;
    // The strip's state is reset without a MenuStrip event, so the next full screen starts from a
    // hidden strip with height 0 as the last one announced.
    m_menuRevealed = false;
    m_stripAnnounced = 0;
    SDL_SetWindowBordered(m_window, SDL_TRUE);
    SDL_SetWindowSize(m_window, m_savedW, m_savedH);
    SDL_SetWindowPosition(m_window, m_savedX, m_savedY);
    m_dirty = true;
}

void SdlWindow::present()
{
    if (!m_window || !m_imgui)
        return;
    // A frame in which nothing changed draws nothing: the last one stays.
    if (!m_dirty && m_settleFrames == 0 && !m_menuOpen && !m_altHeld)
        return;
    // Cleared before the drawing, so that a change marked during the frame would count for the
    // next one.
    m_dirty = false;
    if (m_settleFrames > 0)
        --m_settleFrames;
    drawFrame();
}

// Draws one frame: the glyphs are brought up to date, the strips and the dialog are laid out, then
// the picture is painted with ImGui's output over it. The dialog's callback runs between NewFrame
// and Render, where ImGui calls are allowed. Returns its answer, or false without a dialog.
bool SdlWindow::drawFrame(const std::function<bool()>* dialog)
{
    ImGui::SetCurrentContext(m_imgui);
    SdlGlyphs& glyphs = *static_cast<SdlGlyphs*>(ImGui::GetIO().UserData);
    std::string text;
    collectText(m_menu.menus, text);
    // Letters, digits and some signs are always asked for, so plain text in dialogs needs no
    // rebuild; other dialog text comes in through addGlyphs().
    glyphs.add(text + m_status + " ()&.-+0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The rebuild stands before NewFrame because ImGui's atlas must not change during a frame. The
    // old texture goes first and the new one is made once the font is in.
    if (glyphs.dirty) {
        glyphs.dirty = false;
        ImGuiIO& io = ImGui::GetIO();
        ImGui_ImplSDLRenderer_DestroyFontsTexture();
        io.Fonts->Clear();
        glyphs.ranges.assign(glyphs.seen.begin(), glyphs.seen.end());
        // Pairs of (first, last), closed by 0.
        std::vector<ImWchar> ranges;
        // Each character is a range of its own: "A" and "B" become 0x41, 0x41, 0x42, 0x42, 0.
        for (ImWchar c : glyphs.ranges) {
            ranges.push_back(c);
            ranges.push_back(c);
        }
        ranges.push_back(0);
        glyphs.ranges = std::move(ranges);
        // The flag is separate from the font so that a search without a result is not repeated at
        // every rebuild.
        if (!glyphs.looked) {
            glyphs.font = findUiFont();
            glyphs.looked = true;
        }
        ImFont* font = nullptr;
        if (glyphs.font) {
            ImFontConfig face;
            face.FontNo = glyphs.font->index;
            font =
                io.Fonts->AddFontFromFileTTF(glyphs.font->path.c_str(), kMenuFontPixels, &face, glyphs.ranges.data());
        }
        if (!font)
            io.Fonts->AddFontDefault();
        ImGui_ImplSDLRenderer_CreateFontsTexture();
    }

    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // The visibility setting counts in a window; in full screen the strip needs the pointer at the
    // top, Alt or an open menu. Alt shows it in a window as well, even when it is switched off.
    if ((m_menuVisible && !m_fullScreen) || m_altHeld || m_menuOpen || (m_fullScreen && m_menuRevealed))
        drawMenuBar();
    if (m_spec.statusBar)
        drawStatusBar();
    const bool dialogOpen = dialog && (*dialog)();
    ImGui::Render();

    // Black bars around the picture; before any page exists the client
    // area is white.
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    const int top = menuPixels();
    if (m_hasPicture && m_picture) {
        // The picture's place is in client pixels, so the menu strip is added to get window
        // pixels; in full screen that is 0.
        SDL_Rect to {m_at.x, m_at.y + top, m_at.w, m_at.h};
        SDL_RenderCopy(m_renderer, m_picture, nullptr, &to);
    } else {
        ClientSize c = clientSize();
        SDL_Rect area {0, top, c.width, c.height - statusPixels()};
        SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 255);
        SDL_RenderFillRect(m_renderer, &area);
    }
    // Painted last, so that menus and dialogs lie over the picture.
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(m_renderer);
    return dialogOpen;
}

void SdlWindow::addGlyphs(const std::string& utf8)
{
    if (!m_imgui)
        return;
    ImGui::SetCurrentContext(m_imgui);
    static_cast<SdlGlyphs*>(ImGui::GetIO().UserData)->add(utf8);
}

// Runs a dialog in an event loop of its own until its callback returns false. True means that the
// dialog ended by itself, false that a quit or, with closeEnds, the window's close button cut it
// short, or that there is no window.
bool SdlWindow::runModal(const std::function<bool()>& frame, bool closeEnds)
{
    if (!m_window || !m_imgui)
        return false;
    ImGui::SetCurrentContext(m_imgui);
    // Fields need text input; it is switched off at the end only if it was off before.
    const bool textWasOn = SDL_IsTextInputActive() == SDL_TRUE;
    if (!textWasOn)
        SDL_StartTextInput();
    // Events that are not the dialog's input, kept for the main loop.
    std::vector<SDL_Event> held;
    bool open = true;
    bool interrupted = false;
    // Frames are drawn at once while input comes in (ImGui settles within
    // a few), else after a wait that still lets the text cursor blink.
    int busy = kSettleFrames;
    while (open && !interrupted) {
        SDL_Event sdl;
        bool got = busy > 0 ? SDL_PollEvent(&sdl) != 0 : SDL_WaitEventTimeout(&sdl, kModalIdleMs) != 0;
        if (busy > 0)
            --busy;
        // ImGui keeps the state of each key, not its changes: a key that
        // goes down and up before a frame would never count as pressed, so
        // every key change is followed by a frame of its own.
        bool keyChanged = false;
        // Empties the queue before drawing, but stops after a key change; the rest of the queue
        // waits for the next round.
        for (; got; got = !keyChanged && SDL_PollEvent(&sdl) != 0) {
            busy = kSettleFrames;
            switch (sdl.type) {
            // Alt is followed here too, since translate() does not see the keys a dialog takes.
            // Otherwise an Alt released during the dialog would still count as held afterwards.
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (virtualKeyFor(sdl.key.keysym.scancode, sdl.key.keysym.sym) == Vk::kAlt)
                    m_altHeld = sdl.type == SDL_KEYDOWN;
                keyChanged = true;
                [[fallthrough]];
            case SDL_TEXTINPUT:
            case SDL_TEXTEDITING:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEWHEEL:
                ImGui_ImplSDL2_ProcessEvent(&sdl);
                // Continues the event loop and not just the switch, so input meant for the dialog
                // is not held back and does not reach the game later.
                continue;
            case SDL_WINDOWEVENT:
                ImGui_ImplSDL2_ProcessEvent(&sdl);
                // The close event is also held, so the main loop still gets it and can ask its own
                // question after the dialog has gone.
                if (closeEnds && sdl.window.event == SDL_WINDOWEVENT_CLOSE)
                    interrupted = true;
                break;
            case SDL_QUIT:
                interrupted = true;
                break;
            default:
                break;
            }
            held.push_back(sdl);
        }
        if (!interrupted)
            open = drawFrame(&frame);
    }
    // A dialog cut short leaves no popup open behind it.
    if (!GImGui->OpenPopupStack.empty())
        ImGui::ClosePopupToLevel(0, true);
    // Returned only now: pushed back inside the loop, they would be polled again at once, without
    // end. They keep their order among themselves, but follow what is already in the queue.
    for (SDL_Event& e : held)
        SDL_PushEvent(&e);
    if (!textWasOn)
        SDL_StopTextInput();
    // The last frame still shows the dialog, so a new one has to be drawn without it.
    m_dirty = true;
    m_settleFrames = kSettleFrames;
    return !interrupted;
}

} // namespace quoril::platform
