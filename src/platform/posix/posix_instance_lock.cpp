// flock() keeps the lock exactly as long as the process holds the file
// open, so a crashed run never leaves a stale lock behind.
#include "platform/posix/posix_instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quoril::platform {

std::string PosixInstanceLock::fileNameFor(const std::string& name)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "quoril-";
    for (unsigned char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // File names stop at 255 bytes; keep the start and stay unique enough.
    if (out.size() > 200)
        out.resize(200);
    return out + ".lock";
}

bool PosixInstanceLock::tryAcquire(const std::string& name)
{
    release();
    std::string path = (m_folder.empty() ? std::string("/tmp") : m_folder) + "/" + fileNameFor(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return !taken;
    }
    m_fd = fd;
    return true;
}

void PosixInstanceLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace quoril::platform
