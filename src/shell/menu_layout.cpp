// The menu texts of the main variants with their command identifiers.
#include "shell/menu_layout.h"

#include <string>
#include <vector>

namespace quoril::shell {

using platform::MenuBar;
using platform::MenuItem;

// Turns the start-up choices and the running state into a complete menu bar. buildMenu() lists the
// entries, with a few that depend on the variant, then prune() drops the removed ones and apply()
// sets checks and greying on what is left. Nothing is kept between calls, so a changed state shows
// only in a bar built after the change. Submenus carry id 0, which the pruning, the state pass and
// findMenuItem() treat as no command.
const char* menuResourceName(MenuVariant variant)
{
    switch (variant) {
    case MenuVariant::Tova: return "QUORIL_MAIN_TOVA";
    case MenuVariant::Ruv: return "QUORIL_MAIN_RUV";
    case MenuVariant::Pex: return "QUORIL_MAIN_PEX";
    case MenuVariant::Kwello: return "QUORIL_MAIN_KWELLO";
    case MenuVariant::NoConfig: return "QUORIL_MAIN_NOCONFIG";
    case MenuVariant::ExtraMenu: return "QUORIL_MAIN_EXTRAMENU";
    case MenuVariant::Main: break;
    }
    // Main and a value outside the enumeration both end here, so the result is never null.
    return "QUORIL_MAIN";
}

namespace {

MenuItem item(int id, const char* text) { return MenuItem {id, text, true, false, {}}; }
MenuItem separator() { return MenuItem {}; }
// With id 0 a submenu cannot be removed or greyed by its own identifier; it goes only when prune()
// has emptied it.
MenuItem submenu(const char* text, std::vector<MenuItem> children) { return MenuItem {0, text, true, false, std::move(children)}; }

// Drops removed items, then separators left at an edge or doubled.
void prune(std::vector<MenuItem>& items, const std::set<int>& removed)
{
    std::vector<MenuItem> kept;
    for (MenuItem& i : items) {
        if (i.id != 0 && removed.count(i.id))
            continue;
        // The children are pruned first, because only then is it known whether the submenu still
        // has anything to show. An item that had no children from the start is a plain command and
        // stays.
        if (!i.children.empty()) {
            prune(i.children, removed);
            if (i.children.empty())
                continue;
        }
        // Comparing with the last kept item, not the last one read, catches separators that meet
        // through a removal. With kPreviousChoice and kNextChoice both removed, the separators
        // around them become neighbours and the second is dropped.
        if (i.separator() && (kept.empty() || kept.back().separator()))
            continue;
        kept.push_back(std::move(i));
    }
    // A separator at the end can only be recognised once the list is complete. When kJoystick and
    // kSelfVoicing are both removed outside the Tova variant, the settings menu would otherwise
    // end in one.
    while (!kept.empty() && kept.back().separator())
        kept.pop_back();
    items = std::move(kept);
}

void apply(std::vector<MenuItem>& items, const MenuChoices& c, const MenuStates& s)
{
    for (MenuItem& i : items) {
        apply(i.children, c, s);
        if (i.id == 0)
            continue;
        // The greyed set has the last word: the cases below only narrow this value, so no running
        // state can enable a command that the settings grey.
        bool enabled = !c.greyed.count(i.id);
        switch (i.id) {
        case Cmd::kFullScreen: i.checked = s.fullScreen; break;
        case Cmd::kWindowMode: i.checked = !s.fullScreen; break;
        case Cmd::kCapture: enabled = enabled && !s.fullScreen; break;
        // The load commands have no case here, so they are disabled by the greyed set alone, even
        // while saving is blocked.
        case Cmd::kSave:
        case Cmd::kSaveAs:
        case Cmd::kQuickSave:
            enabled = enabled && s.saveCommandsEnabled();
            break;
        case Cmd::kTopMost: i.checked = s.alwaysOnTop; break;
        case Cmd::kNextChoice: enabled = enabled && s.nextChoiceAvailable; break;
        case Cmd::kPreviousChoice: enabled = enabled && s.previousChoiceAvailable; break;
        // The three movie entries act as a radio group over one number; a method outside 0 to 2
        // leaves them all unchecked.
        case Cmd::kMovieNone: i.checked = s.movieMethod == 0; break;
        case Cmd::kMovieMci: i.checked = s.movieMethod == 1; break;
        case Cmd::kMovieFilter: i.checked = s.movieMethod == 2; break;
        case Cmd::kWideMode: i.checked = s.wideMode; break;
        case Cmd::kJoystick: i.checked = s.joystick; break;
        case Cmd::kSelfVoicing:
            i.checked = s.selfVoicing;
            break;
        case Cmd::kSharpScaling:
            i.checked = s.sharpScaling;
            break;
        default:
            // The offset from the first identifier is the level itself: difficulty 1 checks 40019
            // and speed 1 checks 40024. A state outside the range checks no entry.
            if (i.id >= Cmd::kDifficulty0 && i.id < Cmd::kDifficulty0 + 5)
                i.checked = i.id - Cmd::kDifficulty0 == s.difficulty;
            else if (i.id >= Cmd::kSpeed0 && i.id < Cmd::kSpeed0 + 4)
                i.checked = i.id - Cmd::kSpeed0 == s.gameSpeed;
            break;
        }
        i.enabled = enabled;
    }
}

} // namespace

MenuBar buildMenu(const MenuChoices& choices, const MenuStates& states)
{
    MenuBar bar;
    bar.menus.push_back(submenu("系统(&S)",
        {item(Cmd::kSave, "保存(&S)\tF2"), item(Cmd::kLoad, "载入(&O)\tF3"),
            item(Cmd::kSaveAs, "自定义名称保存(&A)\tAlt+F2"), item(Cmd::kLoadNamed, "载入指定的存档(&L)\tAlt+F3"),
            separator(), item(Cmd::kQuickSave, "Qセーブ(&S)\tShift+F2"), item(Cmd::kQuickLoad, "Qロード(&L)\tShift+F3"),
            separator(), item(Cmd::kPreviousChoice, "返回上一个选择(&P)"), item(Cmd::kNextChoice, "次の選択に飛ぶ(&N)"),
            separator(), item(Cmd::kCapture, "保存画面(&T)...\tF5"), separator(), item(Cmd::kTitle, "返回标题(&B)"),
            item(Cmd::kExit, "结束游戏(&X)\tAlt+F4")}));
    bar.menus.push_back(submenu("画面(&D)",
        {item(Cmd::kFullScreen, "全屏模式(&F)\tF4"), item(Cmd::kWindowMode, "窗口模式(&W)\tAlt+Enter"),
            item(Cmd::kScreenOptions, "屏幕详细设定(&O)..."), item(Cmd::kSharpScaling, "整数倍清晰缩放(&I)"),
            item(Cmd::kTopMost, "常に手前に表示(&T)"), item(Cmd::kWideMode, "ワイドモード(&M)"), separator(),
            item(Cmd::kMovieNone, "禁用影像效果(&D)"), item(Cmd::kMovieMci, "播放MCI(&M)"),
            item(Cmd::kMovieFilter, "播放DirectShow(&S)")}));
    // This list is built separately from the bar because the variant decides on entries in its
    // middle and at its end.
    std::vector<MenuItem> settings = {item(Cmd::kForceSkip, "强制跳过(F8)"), item(Cmd::kReadSkip, "跳过已读(F7)"),
        item(Cmd::kAuto, "自动播放(F6)"), separator(), item(Cmd::kConfig, "コンフィグ(F9)..."),
        item(Cmd::kSpeedDialog, "スピード設定(&P)..."), item(Cmd::kSoundDialog, "サウンド設定(&V)..."),
        item(Cmd::kVoiceDialog, "音声個別設定(&C)..."), item(Cmd::kFont, "フォント設定(&F)...")};
    if (choices.variant == MenuVariant::ExtraMenu)
        settings.push_back(item(Cmd::kExtraSettings, "拡張設定(&E)"));
    settings.push_back(separator());
    settings.push_back(item(Cmd::kJoystick, "使用控制杆(&J)"));
    settings.push_back(item(Cmd::kSelfVoicing, "文章の読み上げ(&R)"));
    if (choices.variant == MenuVariant::Tova) {
        settings.push_back(separator());
        settings.push_back(submenu("难易度", {item(Cmd::kDifficulty0, "0"), item(Cmd::kDifficulty0 + 1, "1"),
                                                 item(Cmd::kDifficulty0 + 2, "2"), item(Cmd::kDifficulty0 + 3, "3"),
                                                 item(Cmd::kDifficulty0 + 4, "4")}));
        settings.push_back(submenu("游戏速度", {item(Cmd::kSpeed0, "0"), item(Cmd::kSpeed0 + 1, "1"),
                                                   item(Cmd::kSpeed0 + 2, "2"), item(Cmd::kSpeed0 + 3, "3")}));
    }
    bar.menus.push_back(submenu("设定(&O)", std::move(settings)));
    bar.menus.push_back(submenu("帮助(&H)",
        {item(Cmd::kHelp, "ヘルプ(&H)\tF1"), item(Cmd::kUserSupport, "ユーザーサポート(&U)..."),
            item(Cmd::kErrorLog, "エラーログを開く(&E)"), separator(), item(Cmd::kVersion, "版本信息(&A)...")}));
    // Pruning starts at the bar itself, so a top menu that loses all its entries disappears with
    // them.
    prune(bar.menus, choices.removed);
    apply(bar.menus, choices, states);
    return bar;
}

const MenuItem* findMenuItem(const MenuBar& bar, int id)
{
    // A lambda cannot call itself by name, so it receives itself as the first argument. The result
    // points into the bar and holds only while the bar lives and its lists stay unchanged.
    auto find = [&](auto& self, const std::vector<MenuItem>& items) -> const MenuItem* {
        for (const MenuItem& i : items) {
            // Without the test for 0, a search for id 0 would return the first submenu instead of
            // nullptr.
            if (i.id == id && id != 0)
                return &i;
            if (const MenuItem* inner = self(self, i.children))
                return inner;
        }
        return nullptr;
    };
    return find(find, bar.menus);
}

} // namespace quoril::shell
