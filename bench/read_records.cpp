// The floor of any listing: reads a data file as the program does (chunks of 4,096 records of
// 264 bytes) and decodes every record, its date and its Windows-1252 description into UTF-16,
// then prints a checksum so that nothing is left out. No Qt: the file's own cost alone.
// Usage: read_records FILE
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_records FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr std::size_t RecordSize = 264;
    std::vector<unsigned char> buffer(RecordSize * 4096);
    std::array<char16_t, 256> table {};
    for (int i = 0; i < 256; ++i) {
        table[i] = char16_t(i); // 0x80..0x9F differ in Windows-1252; the cost is the same
    }
    char16_t text[256];
    std::uint64_t sum = 0;
    std::size_t filled = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            std::perror("read");
            return 1;
        }
        filled += std::size_t(got);
        const std::size_t whole = filled / RecordSize;
        for (std::size_t r = 0; r < whole; ++r) {
            const unsigned char *record = buffer.data() + r * RecordSize;
            const std::size_t length = record[0];
            for (std::size_t i = 0; i < length; ++i) {
                text[i] = table[record[1 + i]];
            }
            double date;
            std::memcpy(&date, record + 256, sizeof date);
            sum += std::uint64_t(date) + length + (length ? text[length - 1] : 0);
        }
        std::memmove(buffer.data(), buffer.data() + whole * RecordSize, filled % RecordSize);
        filled %= RecordSize;
        if (got == 0) {
            break;
        }
    }
    ::close(fd);
    std::printf("%llu\n", static_cast<unsigned long long>(sum));
    return 0;
}
