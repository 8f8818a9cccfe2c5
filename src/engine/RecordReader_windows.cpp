// The input's system calls on Windows.
#include "RecordReader.h"

#include <filesystem>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace velk {

std::FILE* RecordReader::OpenFile(const std::string& path) {
    return _wfopen(std::filesystem::u8path(path).c_str(), L"rb");
}

std::FILE* RecordReader::OpenStandardInputFile() {
    _setmode(_fileno(stdin), _O_BINARY);
    const int fd = _dup(_fileno(stdin));
    return fd < 0 ? nullptr : _fdopen(fd, "rb");
}

// Windows shows the standard input under no path.
std::string RecordReader::StandardInputPath() {
    return {};
}

bool RecordReader::SeekFile(std::FILE* file, std::uint64_t offset) {
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::uint64_t RecordReader::FileOffset(std::FILE* file) {
    const __int64 at = _ftelli64(file);
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> RecordReader::RegularFileSize(std::FILE* file) {
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFREG) == 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

// A pipe or a console is read as it comes, without waiting on the stream wait.
RecordReader::Chunk RecordReader::readStream(char* into, std::size_t size) {
    Chunk chunk = ReadChunk(file_, into, size);
    if (chunk.size > 0)
        anyByte_ = true;
    return chunk;
}

}  // namespace velk
