#pragma once
// The one owner of a file descriptor: closed on every way out, handed on by moving, and closed
// explicitly where a close error (a deferred write error on some file systems) must be heard.

#include <system_error>
#include <utility>

namespace korvan {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { (void)Close(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    explicit operator bool() const { return Valid(); }

    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(fd_, -1); }
    // Closes the one held (its error unheard) and takes fd.
    void Reset(int fd = -1)
    {
        (void)Close();
        fd_ = fd;
    }
    // Closes now; the close error, or none when nothing was open.
    std::error_code Close();

private:
    int fd_ = -1;
};

} // namespace korvan
