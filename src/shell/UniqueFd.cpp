#include "shell/UniqueFd.h"

#include "shell/Posix.h"

#include <unistd.h>

namespace korvan {

std::error_code UniqueFd::Close()
{
    if (fd_ < 0)
        return {};
    // Not retried on EINTR: on Linux the descriptor is gone whatever close() reports.
    const int result = ::close(std::exchange(fd_, -1));
    return result != 0 ? LastErrno() : std::error_code{};
}

} // namespace korvan
