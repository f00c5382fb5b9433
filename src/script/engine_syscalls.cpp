// The name table of the engine's system calls, generated from the list, and
// the signatures of the calls whose arguments the compiler checks.
#include "script/engine_syscalls.h"

#include "runtime/syscall_ids.h"

namespace quoril::script {

namespace {

// Argument types by letter: i int, f float, s string, * anything; a
// trailing "." allows more arguments of any type. Keyed by the list's
// symbols, so a call that leaves the list fails to compile here.
struct Signature {
    // Only the id is used to match a row to its table entry.
    runtime::SyscallId call;
    Type result;
    // One letter per required argument, in order: "s*" is a text and then any value, "ii." two
    // ints and then anything more. An empty string declares a call that takes no arguments.
    const char* params;
};

namespace sys = runtime::sys;

// The result given here replaces the one guessed from the symbol's ending; save_title, for one,
// gives text without ending in "_text". Row order doesn't matter, but each call may have only one
// row: a second would append its parameters to those of the first.
constexpr Signature kSignatures[] = {
    {sys::get_variable, Type::Int, "s"},
    {sys::get_variable_text, Type::String, "s"},
    {sys::set_variable, Type::Int, "s*"},
    {sys::peek_variable, Type::Int, "s"},
    {sys::peek_variable_text, Type::String, "s"},
    {sys::name_hash, Type::Int, "s"},
    {sys::random, Type::Int, "i"},
    {sys::random_unit, Type::Float, ""},
    {sys::game_time, Type::Int, ""},
    {sys::progress, Type::Int, "iii"},
    {sys::largest, Type::Int, "ii."},
    {sys::smallest, Type::Int, "ii."},
    {sys::absolute, Type::Int, "i"},
    {sys::sine, Type::Float, "f"},
    {sys::cosine, Type::Float, "f"},
    {sys::tangent, Type::Float, "f"},
    {sys::date_text, Type::String, ""},
    {sys::time_text, Type::String, ""},
    {sys::wait, Type::Int, "i"},
    {sys::thread_start_free, Type::Int, "i."},
    {sys::thread_start, Type::Int, "i."},
    {sys::thread_end, Type::Int, "."},
    {sys::thread_exists, Type::Int, "i"},
    {sys::event_add, Type::Int, "si"},
    {sys::event_raise, Type::Int, "s."},
    {sys::debug_log, Type::Int, "."},
    {sys::save_point, Type::Int, "."},
    {sys::save_slot, Type::Int, "i"},
    {sys::load_slot, Type::Int, "i"},
    {sys::save_title, Type::String, "i"},
    {sys::save_time, Type::String, "i"},
    {sys::snapshot_title, Type::String, ""},
    {sys::date_time_text, Type::String, ""},
    {sys::clear_input_areas, Type::Int, ""},
    {sys::set_input_area_offset, Type::Int, "ii"},
    {sys::add_input_area, Type::Int, "iiiiiiii."},
    {sys::set_click_handlers, Type::Int, "ii."},
    {sys::poll_input_areas, Type::Int, ""},
    {sys::start_pointer_tracking, Type::Int, "."},
    {sys::set_left_button_handlers, Type::Int, "."},
    {sys::set_right_button_handlers, Type::Int, "."},
    {sys::poll_pointer_tracking, Type::Int, ""},
    {sys::stop_pointer_tracking, Type::Int, ""},
    // The calls of docs/system-calls.md: pages, pictures, drawing, sprites,
    // the pen, the message window, sound and objects. Optional arguments
    // are the trailing "."; an int argument given a float is converted, as
    // the handlers read ints.
    {sys::page_create, Type::Int, "ii."},
    {sys::page_create_withalfa, Type::Int, "ii."},
    {sys::page_release, Type::Int, "i"},
    {sys::get_alfapage, Type::Int, "i"},
    {sys::page_len_x, Type::Int, "i"},
    {sys::page_len_y, Type::Int, "i"},
    {sys::page_create_file, Type::Int, "s"},
    {sys::pic_len_x, Type::Int, "s"},
    {sys::pic_len_y, Type::Int, "s"},
    {sys::pic_exists, Type::Int, "s"},
    {sys::grp_boxfill, Type::Int, "iiiiii"},
    {sys::grp_copy, Type::Int, "iiiiii."},
    {sys::sprite_create, Type::Int, "i."},
    {sys::sprite_create_transformed, Type::Int, "i."},
    {sys::sprite_create_file, Type::Int, "s."},
    {sys::sprite_create_file_transformed, Type::Int, "s."},
    {sys::sprite_release, Type::Int, "i"},
    {sys::sprite_page_auto_release, Type::Int, "i"},
    {sys::sprite_move, Type::Int, "iii."},
    {sys::sprite_move_wait, Type::Int, "i"},
    {sys::is_sprite, Type::Int, "i"},
    {sys::ps_sprite_get_page, Type::Int, "i"},
    {sys::sprite_animate_define, Type::Int, "i."},
    {sys::sprite_alfa_define, Type::Int, "i."},
    {sys::sprite_alfa_set, Type::Int, "ii."},
    {sys::sprite_rotate, Type::Int, "if."},
    {sys::sprite_priority_low, Type::Int, "i."},
    {sys::sprite_priority_high, Type::Int, "i."},
    {sys::push_font, Type::Int, ""},
    {sys::pop_font, Type::Int, ""},
    {sys::set_font, Type::Int, "s."},
    {sys::set_font_colour, Type::Int, "i."},
    {sys::fontout_locate, Type::Int, "iii"},
    {sys::fontout, Type::Int, "s."},
    {sys::console_set, Type::Int, "iiiii"},
    {sys::music, Type::Int, "s."},
    {sys::music_intro_loop, Type::Int, "ss"},
    {sys::music_stop, Type::Int, ""},
    {sys::music_fadeout, Type::Int, "i"},
    {sys::sound, Type::Int, "s."},
    {sys::sound_stop, Type::Int, ""},
    {sys::sound_wait, Type::Int, ""},
    {sys::voice, Type::Int, "s."},
    {sys::voice_wait, Type::Int, ""},
    {sys::call_object, Type::Int, "s."},
    {sys::end_program, Type::Int, ""},
    {sys::int_to_text, Type::String, "i"},
    {sys::text_to_int, Type::Int, "s"},
};

// The '*' has no case of its own and takes the default, as Type::Error stands for any value in a
// parameter list. A mistyped letter ends up there too and leaves that argument unchecked.
Type typeOfLetter(char c)
{
    switch (c) {
    case 'i': return Type::Int;
    case 'f': return Type::Float;
    case 's': return Type::String;
    default: return Type::Error;
    }
}

// The size test must come first: the subtraction is unsigned and would wrap for a text shorter
// than the ending.
bool endsWith(std::string_view s, std::string_view end)
{
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

} // namespace

// Builds the table in two passes: every call of the list gets an id and a guessed result, then the
// signatures refine the calls they name. The keys view string literals, so they stay valid after
// the return. Each call builds a new table, so a caller should keep the result rather than ask
// again for each lookup.
std::unordered_map<std::string_view, EngineSyscall> engineSyscalls()
{
    std::unordered_map<std::string_view, EngineSyscall> table;
    table.reserve(runtime::kSyscallCount);
// Expanded once for each entry of the list. The symbol is turned into text, which serves both as
// the key and for the guess: get_variable_text starts out as String, get_variable as Int. If a
// symbol came twice, emplace would keep the first.
#define QUORIL_SCRIPT_SYSCALL_NAME(id_, symbol, name, owner) \
    { \
        EngineSyscall e; \
        e.id = id_; \
        std::string_view s = #symbol; \
        e.result = endsWith(s, "_text") ? Type::String : endsWith(s, "_float") ? Type::Float : Type::Int; \
        table.emplace(s, e); \
    }
    QUORIL_SYSCALLS(QUORIL_SCRIPT_SYSCALL_NAME)
#undef QUORIL_SCRIPT_SYSCALL_NAME
    for (const auto& sig : kSignatures) {
        // The table is keyed by symbol, so finding an id means walking all of it. The walk doesn't
        // stop at a match, so symbols that shared an id would all get the signature.
        for (auto& [name, e] : table) {
            if (e.id != sig.call.id)
                continue;
            e.result = sig.result;
            // Set even when the parameter list is empty; this tells "takes no arguments" apart
            // from "arguments unknown".
            e.checked = true;
            // For example "iii." gives three Int parameters and sets variadic, while "s*" gives
            // String and Error and leaves variadic false.
            for (const char* p = sig.params; *p; ++p) {
                if (*p == '.')
                    e.variadic = true;
                else
                    e.params.push_back(typeOfLetter(*p));
            }
        }
    }
    return table;
}

} // namespace quoril::script
