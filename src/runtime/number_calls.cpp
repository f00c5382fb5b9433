// Random numbers, min/max/abs, trigonometry in degrees, progress over game
// time, date and time texts and the locale identifier.
#include "runtime/number_calls.h"

#include "base/cp932.h"
#include "runtime/call_context.h"
#include "runtime/script_random.h"
#include "runtime/script_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quoril::runtime {

namespace {

// Handlers read arguments from the call context by position, counted from 1, and leave one result
// there. They share one NumberCalls object, which draws on the runtime's random generator,
// scheduler time, clock and environment. The locale lookup stands outside the class and works from
// a name alone, so it can be called without a runtime.
constexpr double kRadiansPerDegree = 0.017453292519444445;

struct LocaleEntry {
    const char* name; // language, or language_TERRITORY
    int32_t id;
};

// Territory entries first, so a bare language finds its main territory.
constexpr LocaleEntry kLocales[] = {
    {"ja_JP", 0x0411}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"ko_KR", 0x0412},
    {"de_DE", 0x0407}, {"fr_FR", 0x040C}, {"es_ES", 0x0C0A}, {"it_IT", 0x0410}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"ru_RU", 0x0419}, {"nl_NL", 0x0413}, {"pl_PL", 0x0415}, {"sv_SE", 0x041D},
    {"ja", 0x0411}, {"en", 0x0409}, {"zh", 0x0804}, {"ko", 0x0412}, {"de", 0x0407}, {"fr", 0x040C},
    {"es", 0x0C0A}, {"it", 0x0410}, {"pt", 0x0816}, {"ru", 0x0419}, {"nl", 0x0413}, {"pl", 0x0415},
    {"sv", 0x041D},
};

constexpr int32_t kDefaultLocale = 0x0409;

// Pads to two digits but never shortens, so dateText takes the year modulo 100 first: 2007 becomes
// 07.
std::string twoDigits(int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

class NumberCalls final : public CallArea {
public:
    explicit NumberCalls(ScriptRuntime& runtime) : m_runtime(runtime), m_random(runtime.random()) {}

    void random(CallContext& c)
    {
        int32_t n = c.argInt(1);
        // Zero must leave here, since the remainder below would divide by it. A negative n is
        // accepted: the remainder takes the sign of the dividend, so 7 % -6 is 1.
        if (n == 0) {
            c.error(base::engineText("乱数の種に０が指定されました。"));
            c.returnInt(0);
            return;
        }
        // r is never negative, so r % n cannot overflow whatever n is.
        c.returnInt(m_random.next() % n);
    }

    void randomUnit(CallContext& c) { c.returnFloat(m_random.nextUnit()); }

    void gameTime(CallContext& c) { c.returnInt(m_runtime.scheduler().cycleGameTime()); }

    // value x min(elapsed, duration) / duration. The product is taken in 64
    // bits: in 32 bits a value of 100000 over 30 seconds would overflow.
    void progress(CallContext& c)
    {
        int32_t start = c.argInt(1);
        int32_t duration = c.argInt(2);
        int32_t value = c.argInt(3);
        // Without a positive duration the progress counts as complete; this also keeps zero out of
        // the division.
        if (duration <= 0) {
            c.returnInt(value);
            return;
        }
        // Widening before the subtraction keeps it from overflowing. The absolute value makes a
        // start 500 ahead of the current time count as 500 elapsed.
        int64_t elapsed = std::abs(int64_t(m_runtime.scheduler().cycleGameTime()) - start);
        int64_t done = std::min<int64_t>(elapsed, duration);
        // Multiplying first keeps the fraction: 100 x 250 / 1000 is 25, while 250 / 1000 alone
        // would be 0. Since done never exceeds duration, the result is no larger in magnitude than
        // value and fits 32 bits again.
        c.returnInt(static_cast<int32_t>(int64_t(value) * done / duration));
    }

    void largest(CallContext& c) { extreme(c, true); }
    void smallest(CallContext& c) { extreme(c, false); }

    // The absolute value; -2147483648 stays as it is (32-bit wrap).
    void absolute(CallContext& c)
    {
        int32_t n = c.argInt(1);
        // The negation is done unsigned because negating the lowest signed value would be
        // undefined.
        c.returnInt(n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n);
    }

    void sine(CallContext& c) { c.returnFloat(static_cast<float>(std::sin(radians(c)))); }
    void cosine(CallContext& c) { c.returnFloat(static_cast<float>(std::cos(radians(c)))); }
    // At 90 degrees the converted angle is not exactly a quarter turn, so the result is a huge
    // finite number.
    void tangent(CallContext& c) { c.returnFloat(static_cast<float>(std::tan(radians(c)))); }

    void dateText(CallContext& c)
    {
        // One clock reading supplies all three parts, so they cannot come from different days.
        platform::LocalTime t = m_runtime.platform().clock.localTime();
        c.returnText(twoDigits(t.year % 100) + "/" + twoDigits(t.month) + "/" + twoDigits(t.day));
    }

    void timeText(CallContext& c)
    {
        platform::LocalTime t = m_runtime.platform().clock.localTime();
        c.returnText(twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second));
    }

    void locale(CallContext& c) { c.returnInt(localeIdentifier(m_runtime.platform().environment.localeName())); }

private:
    // The factor is pi / 180, so 180 degrees gives about 3.14159. The work stays in double until
    // the caller narrows the result to float.
    static double radians(CallContext& c) { return static_cast<double>(c.argFloat(1)) * kRadiansPerDegree; }

    static void extreme(CallContext& c, bool largest)
    {
        // With no arguments there is nothing to start from, so the answer is 0. Otherwise the
        // first argument is the starting best and the loop compares the rest: 4, -7, 9 gives 9 or
        // -7.
        if (c.argc() == 0) {
            c.returnInt(0);
            return;
        }
        int32_t best = c.argInt(1);
        for (int k = 2; k <= c.argc(); ++k)
            best = largest ? std::max(best, c.argInt(k)) : std::min(best, c.argInt(k));
        c.returnInt(best);
    }

    ScriptRuntime& m_runtime;
    ScriptRandom& m_random;
};

} // namespace

int32_t localeIdentifier(std::string_view localeName)
{
    // Encoding and modifier suffixes are cut off first, then the whole name is tried before its
    // language part. ja_JP.UTF-8 matches as ja_JP; de_AT has no entry and falls back to de,
    // 0x0407; C matches nothing and gets the default. Comparison is exact, so case matters and the
    // separator must be an underscore.
    std::string_view name = localeName.substr(0, localeName.find_first_of(".@"));
    for (const auto& e : kLocales)
        if (name == e.name)
            return e.id;
    std::string_view language = name.substr(0, name.find('_'));
    for (const auto& e : kLocales)
        if (language == e.name)
            return e.id;
    return kDefaultLocale;
}

void registerNumberCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    // The constructor fetches the random generator here, so the runtime must be able to provide it
    // at registration.
    auto* calls = runtime.adoptCallArea(std::make_unique<NumberCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::General);
    binder.bind<&NumberCalls::random>(sys::random, calls);
    binder.bind<&NumberCalls::randomUnit>(sys::random_unit, calls);
    binder.bind<&NumberCalls::gameTime>(sys::game_time, calls);
    binder.bind<&NumberCalls::progress>(sys::progress, calls);
    binder.bind<&NumberCalls::largest>(sys::largest, calls);
    binder.bind<&NumberCalls::smallest>(sys::smallest, calls);
    binder.bind<&NumberCalls::absolute>(sys::absolute, calls);
    binder.bind<&NumberCalls::sine>(sys::sine, calls);
    binder.bind<&NumberCalls::cosine>(sys::cosine, calls);
    binder.bind<&NumberCalls::tangent>(sys::tangent, calls);
    binder.bind<&NumberCalls::dateText>(sys::date_text, calls);
    binder.bind<&NumberCalls::timeText>(sys::time_text, calls);
    binder.bind<&NumberCalls::locale>(sys::locale, calls);
}

} // namespace quoril::runtime
