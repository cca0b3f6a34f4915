// The floor for reading headers and tags: for every file named on the command line, open it, read
// its head (as much as the frame search may scan) and its last 128 bytes, close it, and print one
// short line, so that nothing can be skipped. No parsing at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv)
{
    static unsigned char head[10240 + 128];
    static unsigned char tail[128];
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            std::fprintf(stderr, "%s: cannot open\n", argv[i]);
            failed = 1;
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        const ssize_t gotTail = st.st_size >= 128 ? ::pread(fd, tail, sizeof tail, st.st_size - 128) : 0;
        ::close(fd);
        const unsigned sum = (got > 0 ? head[0] : 0u) + (gotTail > 0 ? tail[0] : 0u);
        std::printf("%s %lld %u\n", argv[i], static_cast<long long>(st.st_size), sum);
    }
    return failed;
}
