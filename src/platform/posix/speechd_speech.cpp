// Speech through libspeechd.
#include "platform/posix/speechd_speech.h"

#include <libspeechd.h>

#include <cstdlib>
#include <string>

namespace quoril::platform {

namespace {

// Speaks text over one connection that is opened on first need and kept until destruction. say()
// and available() both go through connect(), and each new text cancels the one before it, so texts
// do not queue up. stop() never opens a connection.
SPDConnection* connectionOf(void* p) { return static_cast<SPDConnection*>(p); }

} // namespace

SpeechdSpeech::~SpeechdSpeech()
{
    if (m_connection)
        spd_close(connectionOf(m_connection));
}

bool SpeechdSpeech::connect()
{
    if (m_connection)
        return true;
    if (m_failed)
        return false;
    char* error = nullptr;
    // Autospawn is off: the service the player runs is used, none is started.
    m_connection = spd_open2("quoril", "main", nullptr, SPD_MODE_THREADED, nullptr, 0, &error);
    std::free(error);
    if (!m_connection) {
        m_failed = true;
        return false;
    }
    return true;
}

void SpeechdSpeech::say(std::string_view utf8)
{
    if (utf8.empty() || !connect())
        return;
    spd_cancel(connectionOf(m_connection));
    // spd_say needs a terminated string, which a string_view does not promise.
    const std::string text(utf8);
    spd_say(connectionOf(m_connection), SPD_MESSAGE, text.c_str());
}

void SpeechdSpeech::stop()
{
    if (m_connection)
        spd_cancel(connectionOf(m_connection));
}

} // namespace quoril::platform
