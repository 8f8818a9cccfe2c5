// What the velk-batch tests share: the command run in process, generated logs
// on disk, the real program started with its standard streams in files, and the
// parts of its outputs that the tests compare.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/BatchCommand.h"
#include "support/TestSupport.h"
#include "tools/GeneratedLog.h"

namespace velk::test {

// Writes all of `bytes` to a descriptor that may take them a part at a time, as a
// pipe or a FIFO does; false when the reader has gone.
inline bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct BatchResult {
    int status;
    std::string out, err;
};

inline BatchResult Batch(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunBatchCommand(args, out, err, false);
    return {status, out.str(), err.str()};
}

inline void WriteGeneratedLog(const std::filesystem::path& path, const loggen::Options& options) {
    WriteFile(path, GenerateLog(options));
}

// A file's text without its second line, which names the input.
inline std::string WithoutInputLine(const std::string& text) {
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos)
        return text;
    return text.substr(0, first + 1) + text.substr(second + 1);
}

// The members of one object of a velk-batch JSON report ("boxes", "counters") as
// text, by name.
inline std::map<std::string, std::string> JsonSection(const std::string& json,
                                                      const std::string& section) {
    std::map<std::string, std::string> members;
    const std::size_t begin = json.find("\"" + section + "\": {");
    const std::size_t end = json.find("\n }", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return members;
    const std::string text = json.substr(begin, end - begin);
    const std::regex member(R"re(\n  "(\w+)": ("(?:[^"\\]|\\.)*"|[^,\n]+))re");
    for (std::sregex_iterator it(text.begin(), text.end(), member), last; it != last; ++it)
        members[(*it)[1]] = (*it)[2];
    return members;
}

inline std::int64_t JsonCounter(const std::string& json, const std::string& name) {
    const auto counters = JsonSection(json, "counters");
    const auto it = counters.find(name);
    return it == counters.end() ? -1 : std::stoll(it->second);
}

// The real program, started with its arguments; its standard input is `input` (a
// descriptor, closed here) and its standard output and error go to files.
class BatchProcess {
  public:
    BatchProcess(const std::vector<std::string>& args, int input, const std::string& outPath,
                 const std::string& errPath) {
        // Everything is made before the fork: the child of a program with threads
        // may only call what is safe in a signal handler.
        std::vector<char*> argv{const_cast<char*>(VELK_BATCH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = input >= 0 ? input : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::execv(VELK_BATCH, argv.data());
            ::_exit(127);
        }
        ::close(in);
        ::close(out);
        ::close(err);
    }
    ~BatchProcess() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BatchProcess(const BatchProcess&) = delete;
    BatchProcess& operator=(const BatchProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The exit status, or 1000 + the signal that ended it.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

// One row of an events file: its number, whole seconds and ns within the second.
struct EventsFileRow {
    std::int64_t number = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoSeconds = 0;
    double time() const {
        return static_cast<double>(seconds) + static_cast<double>(nanoSeconds) * 1e-9;
    }
};

// The rows of an events file, after its heading.
inline std::vector<EventsFileRow> EventsFileRows(const std::string& events) {
    std::vector<EventsFileRow> rows;
    const std::size_t table = events.find("-----\r\n");
    std::istringstream lines(events.substr(table == std::string::npos ? 0 : table));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        EventsFileRow row;
        if (fields >> row.number >> row.seconds >> row.nanoSeconds)
            rows.push_back(row);
    }
    return rows;
}

// The events file's times in seconds.
inline std::vector<double> EventsFileTimes(const std::string& events) {
    std::vector<double> times;
    for (const EventsFileRow& row : EventsFileRows(events))
        times.push_back(row.time());
    return times;
}

// ns since 1970 of an events CSV's utc_time, "YYYY-MM-DDTHH:MM:SS.nnnnnnnnnZ".
inline std::int64_t IsoUtcNs(std::string_view iso) {
    const auto number = [&](std::size_t at, std::size_t digits) {
        return std::stoll(std::string(iso.substr(at, digits)));
    };
    std::int64_t y = number(0, 4);
    const std::int64_t m = number(5, 2);
    const std::int64_t d = number(8, 2);
    // Days from 1970-01-01 of a civil date.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = y / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra - 719468;
    const std::int64_t seconds =
        days * 86400 + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
    return seconds * 1'000'000'000 + number(20, 9);
}

}  // namespace velk::test
