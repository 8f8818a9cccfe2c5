// What velk-batch promises about its plot files, outputs that vanish during a run
// and the text of its JSON, each tried by the real program as a user would:
// every plot path is checked before the pass, a write error names the file, its
// cause and the files left unwritten, a folder deleted during a run is reported
// and not made again, and the JSON keeps UTF-8 as it is.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "CliRig.h"
#include "support/WaitUntil.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

std::string Log() {
    loggen::Options o;
    o.events = 2000;
    o.seed = 9;
    o.decayFraction = 0.2;
    return test::GenerateLog(o);
}

// A device that takes no byte, as a full disk: a private one where the system
// lets us make it, so that a program that replaces files cannot harm the shared one.
void MakeFullDevice(const fs::path& where) {
    // Makes a character device node with mknod; when the system refuses, the fallback is a
    // symbolic link to the shared /dev/full, so a write there fails as on a full disk.
    if (::mknod(where.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        fs::create_symlink("/dev/full", where);
}

// Uses symlink_status, so the entry itself is tested and not what a link points to. The full-disk
// cases use this to check the node was not replaced by a plain file.
bool IsCharacterDevice(const fs::path& path) {
    return fs::is_character_file(fs::symlink_status(path));
}

// One scenario of the suite, run by HoldsForTheRealProgram: the arguments build the folder, the
// optional hook changes it mid-run, and the other fields are the expected outcome.
struct PromiseCase {
    const char* name;
    // Sets the folder up and gives the arguments; the log is "log.txt", or with
    // `meanwhile` the standard input, fed only after it is done.
    std::function<std::vector<std::string>(const fs::path& dir)> args;
    // Done once the run has begun (its events file "e.txt" or "sub/e.txt" is there).
    std::function<void(const fs::path& dir)> meanwhile;
    // The exit status the program must return. A non-zero status also requires exactly one line on
    // standard error.
    int status;
    // Each entry need only occur somewhere in standard error, so a case can quote pieces of one
    // message.
    std::vector<std::string> says;  // on stderr
    // Checks on the folder and on standard output after the run, such as which files must or must
    // not exist.
    std::function<void(const fs::path& dir, const std::string& out)> holds;
};

// Lets GoogleTest print a failing parameter as its case name.
std::ostream& operator<<(std::ostream& out, const PromiseCase& c) {
    return out << c.name;
}

// Goes through u8path so that names with UTF-8 bytes, as in the JSON case, come out as the same
// bytes in the path string.
std::string In(const fs::path& dir, const std::string& name) {
    return (dir / fs::u8path(name)).string();
}

const std::vector<PromiseCase> kCases{
    {"PlotsFolderIsTheEventsFile",
     [](const fs::path& d) {
         // The events file and the plots folder share one path. The expected exit status is 2, and
         // the path must not be created at all.
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "pp"), "--plots",
                                         In(d, "pp")};
     },
     nullptr,
     2,
     {"plots folder", "is the events file"},
     [](const fs::path& d, const std::string&) { EXPECT_FALSE(fs::exists(d / "pp")); }},
    {"PlotsFolderUnderTheLifetimesFile",
     [](const fs::path& d) {
         // The plots folder would sit below the path of the lifetimes file. Neither path may be
         // made, as the check below shows.
         return std::vector<std::string>{In(d, "log.txt"), "--lifetimes", In(d, "x"), "--plots",
                                         In(d, "x/sub")};
     },
     nullptr,
     2,
     {"would lie under the lifetimes file"},
     [](const fs::path& d, const std::string&) { EXPECT_FALSE(fs::exists(d / "x")); }},
    {"PlotFileThatIsAFolder",
     [](const fs::path& d) {
         // A folder occupies the place of rate.png. The plot paths are checked before the pass, so
         // no events file and no lifetime.csv may appear.
         fs::create_directories(d / "pp" / "rate.png");
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "e.txt"), "--plots",
                                         In(d, "pp")};
     },
     nullptr,
     1,
     {"rate.png\": it is a folder", "not started"},
     [](const fs::path& d, const std::string&) {
         EXPECT_FALSE(fs::exists(d / "e.txt"));
         EXPECT_FALSE(fs::exists(d / "pp" / "lifetime.csv"));
     }},
    {"ImageOnAFullDisk",
     [](const fs::path& d) {
         // Only the link tot.png points at the full device. The messages that follow also trace
         // the order of the plot writes: rate.png already exists, and only tot.png, flux.png and
         // tof.png are listed as not written.
         fs::create_directory(d / "pp");
         MakeFullDevice(d / "full");
         fs::create_symlink(d / "full", d / "pp" / "tot.png");
         return std::vector<std::string>{In(d, "log.txt"), "--plots", In(d, "pp")};
     },
     nullptr,
     1,
     {"Cannot write \"", "tot.png\": No space left on device.", "incomplete",
      ": tot.png, flux.png and tof.png were not written."},
     [](const fs::path& d, const std::string&) {
         // The device must still be a device and tot.png still a link: the program wrote through
         // the link instead of replacing the entry.
         EXPECT_TRUE(IsCharacterDevice(d / "full"));
         EXPECT_TRUE(fs::is_symlink(d / "pp" / "tot.png"));
         EXPECT_TRUE(fs::exists(d / "pp" / "rate.png"));
     }},
    {"DataOnAFullDisk",
     [](const fs::path& d) {
         // Here the first failing file is rate.csv. The expected list then shows the whole write
         // order: lifetime.csv first (it exists), then the CSVs, then the PNGs from lifetime.png
         // to tof.png.
         fs::create_directory(d / "pp");
         MakeFullDevice(d / "full");
         fs::create_symlink(d / "full", d / "pp" / "rate.csv");
         return std::vector<std::string>{In(d, "log.txt"), "--plots", In(d, "pp")};
     },
     nullptr,
     1,
     {"rate.csv\": No space left on device.",
      ": rate.csv, tot.csv, flux.csv, tof.csv, lifetime.png, rate.png, tot.png, flux.png and "
      "tof.png were not written."},
     [](const fs::path& d, const std::string&) {
         EXPECT_TRUE(IsCharacterDevice(d / "full"));
         EXPECT_TRUE(fs::is_symlink(d / "pp" / "rate.csv"));
         EXPECT_TRUE(fs::exists(d / "pp" / "lifetime.csv"));
     }},
    {"EventsFolderDeletedDuringTheRun",
     [](const fs::path& d) {
         // The "-" makes the program read the log from standard input. The hook removes "sub" once
         // e.txt exists there, before any of the log is fed.
         fs::create_directory(d / "sub");
         return std::vector<std::string>{"-", "--events", In(d, "sub/e.txt")};
     },
     [](const fs::path& d) { fs::remove_all(d / "sub"); },
     1,
     {"sub/e.txt\" was removed during the run", "incomplete"},
     [](const fs::path& d, const std::string&) { EXPECT_FALSE(fs::exists(d / "sub")); }},
    {"PlotsFolderDeletedDuringTheRun",
     [](const fs::path& d) {
         // Same pattern with the plots folder: it is removed after the run has begun, and the
         // program must neither recreate it nor stay silent.
         fs::create_directory(d / "pp");
         return std::vector<std::string>{"-", "--events", In(d, "e.txt"), "--plots", In(d, "pp")};
     },
     [](const fs::path& d) { fs::remove_all(d / "pp"); },
     1,
     {"pp\" was removed during the run; it is not made again.", "incomplete"},
     [](const fs::path& d, const std::string&) { EXPECT_FALSE(fs::exists(d / "pp")); }},
    {"FolderOfNewPlotsFolderDeletedDuringTheRun",
     [](const fs::path& d) {
         // The plots folder out/plots does not exist yet. Deleting its parent "out" mid-run must
         // be reported, and "out" must not be made again.
         fs::create_directory(d / "out");
         return std::vector<std::string>{"-", "--events", In(d, "e.txt"), "--plots",
                                         In(d, "out/plots")};
     },
     [](const fs::path& d) { fs::remove_all(d / "out"); },
     1,
     {"out\" was removed during the run; it is not made again."},
     [](const fs::path& d, const std::string&) { EXPECT_FALSE(fs::exists(d / "out")); }},
    {"JsonKeepsUtf8AndEscapesOtherBytes",
     [](const fs::path& d) {
         // The log sits in a folder with a UTF-8 file name, and its serial number is overwritten
         // after "Serial#=". The first two inserted bytes form a valid UTF-8 sequence; the next
         // byte is not valid UTF-8 on its own.
         fs::create_directory(d / "clean");
         std::string log = Log();
         const std::size_t serial = log.find("Serial#=");
         log.replace(serial + 8, 4, "\xc3\xa9\xe9!");
         test::WriteFile(d / "clean" / fs::u8path("mesur\xc3\xa9.txt"), log);
         return std::vector<std::string>{In(d, "clean/mesur\xc3\xa9.txt"), "--json"};
     },
     nullptr,
     0,
     {},
     [](const fs::path&, const std::string& out) {
         EXPECT_NE(out.find("clean/mesur\xc3\xa9.txt\""), std::string::npos) << out.substr(0, 300);
         EXPECT_NE(out.find("\"txtSerialNumber\": \"\xc3\xa9\\u00e9!"), std::string::npos)
             << out.substr(0, 300);
     }},
};

class BatchPromise : public ::testing::TestWithParam<PromiseCase> {};

// Writes log.txt, builds the arguments, and starts the program. With a hook, the log reaches the
// program only after the hook has run; then the exit status and both output files are checked.
TEST_P(BatchPromise, HoldsForTheRealProgram) {
    const PromiseCase& c = GetParam();
    test::TempDir dir;
    const std::string log = Log();
    test::WriteFile(dir.path() / "log.txt", log);
    const std::vector<std::string> args = c.args(dir.path());
    int pipeEnds[2] = {-1, -1};
    if (c.meanwhile) {
        // O_CLOEXEC keeps the pipe ends from staying open in the launched program. A write end
        // held there would mean its standard input never ends.
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    }
    test::BatchProcess batch(args, pipeEnds[0], dir.file("out.txt"), dir.file("err.txt"));
    if (c.meanwhile) {
        // Waits for the events file in either of the two places the cases use, as the sign that
        // the run has started.
        const bool begun = test::WaitUntil([&] {
            return fs::exists(dir.path() / "e.txt") || fs::exists(dir.path() / "sub" / "e.txt");
        });
        EXPECT_TRUE(begun);
        // Order matters here: the folder is changed while the program holds its outputs open but
        // has read nothing yet. Closing the write end then gives it end of input.
        c.meanwhile(dir.path());
        test::WriteAll(pipeEnds[1], log);
        ::close(pipeEnds[1]);
    }
    const int status = batch.wait();
    const std::string err = test::ReadFile(dir.path() / "err.txt");
    const std::string out = test::ReadFile(dir.path() / "out.txt");
    EXPECT_EQ(status, c.status) << err;
    if (c.status != 0) {
        // A failing run must explain itself in a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    for (const std::string& part : c.says)
        EXPECT_NE(err.find(part), std::string::npos) << "\"" << part << "\" in: " << err;
    // No library name or generic errno text may reach the user, whatever the case.
    for (const char* never : {"libpng", "Unknown error"})
        EXPECT_EQ(err.find(never), std::string::npos) << err;
    c.holds(dir.path(), out);
}

// Each case's name becomes its test name, so names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(BatchCommand, BatchPromise, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
