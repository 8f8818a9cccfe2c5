#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velk {

// One option of a command-line tool.
template <typename Id>
struct OptionEntry {
    const char* longName;  // "events" for --events
    char shortName;        // 'o' for -o, or 0
    bool takesValue;
    Id option;
};

// Walks a command line as GNU tools read it: "--name value", "--name=value", "-x value",
// "-xVALUE", "--" ends the options and "-" alone is an argument. Calls
// positional(argument) and apply(option, shownName, value), either of which may refuse
// by returning false; the scanner's own refusals go to `problem`.
template <typename Id, std::size_t N, typename Positional, typename Apply>
class OptionScanner {
  public:
    OptionScanner(const std::vector<std::string>& args, const OptionEntry<Id> (&table)[N],
                  Positional positional, Apply apply, std::string& problem)
        : args_(args), table_(table), positional_(positional), apply_(apply), problem_(problem) {}

    bool scan() {
        bool optionsEnded = false;
        for (i_ = 0; i_ < args_.size(); ++i_) {
            const std::string& a = args_[i_];
            bool ok = true;
            if (optionsEnded || a == "-" || a.empty() || a[0] != '-')
                ok = positional_(a);
            else if (a == "--")
                optionsEnded = true;
            else if (a.rfind("--", 0) == 0)
                ok = longOption(a.substr(2));
            else
                ok = shortOption(a);
            if (!ok)
                return false;
        }
        return true;
    }

  private:
    bool fail(std::string problem) {
        problem_ = std::move(problem);
        return false;
    }

    bool longOption(const std::string& body) {
        const std::size_t equals = body.find('=');
        const std::string name = body.substr(0, equals);
        for (const OptionEntry<Id>& entry : table_) {
            if (name != entry.longName)
                continue;
            const std::string shown = "--" + name;
            if (!entry.takesValue) {
                if (equals != std::string::npos)
                    return fail(shown + " takes no value");
                return apply_(entry.option, shown, std::string());
            }
            if (equals != std::string::npos)
                return apply_(entry.option, shown, body.substr(equals + 1));
            return nextValue(entry.option, shown);
        }
        return fail("unknown option --" + name);
    }

    bool shortOption(const std::string& a) {
        for (const OptionEntry<Id>& entry : table_) {
            if (entry.shortName == 0 || a[1] != entry.shortName)
                continue;
            const std::string shown = std::string("-") + entry.shortName;
            if (!entry.takesValue) {
                if (a.size() > 2)
                    return fail("unknown option " + a);
                return apply_(entry.option, shown, std::string());
            }
            if (a.size() > 2)
                return apply_(entry.option, shown, a.substr(2));
            return nextValue(entry.option, shown);
        }
        return fail("unknown option " + a);
    }

    bool nextValue(Id option, const std::string& shown) {
        if (i_ + 1 >= args_.size())
            return fail(shown + " needs a value");
        return apply_(option, shown, args_[++i_]);
    }

    const std::vector<std::string>& args_;
    const OptionEntry<Id> (&table_)[N];
    Positional positional_;
    Apply apply_;
    std::string& problem_;
    std::size_t i_ = 0;
};

// Scans `args` against `table`; false, with the reason in `problem` (or wherever the
// callbacks put theirs), at the first argument refused.
template <typename Id, std::size_t N, typename Positional, typename Apply>
bool ScanOptions(const std::vector<std::string>& args, const OptionEntry<Id> (&table)[N],
                 Positional positional, Apply apply, std::string& problem) {
    return OptionScanner<Id, N, Positional, Apply>(args, table, positional, apply, problem).scan();
}

}  // namespace velk
