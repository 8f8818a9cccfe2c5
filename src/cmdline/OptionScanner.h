#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace velk {

// How an option is given: alone, with a value, or with a value as often as wanted.
enum class OptionForm {
    Flag,             // --json
    Value,            // --min 300
    RepeatableValue,  // --send V1 --send DG: each one counts
};

// One option of a command-line tool.
template <typename Id>
struct OptionEntry {
    const char* longName;  // "events" for --events
    char shortName;        // 'o' for -o, or 0
    OptionForm form;
    Id option;
};

// Walks a command line as GNU tools read it: "--name value", "--name=value", "-x value",
// "-xVALUE", "--" ends the options and "-" alone is an argument. Calls
// positional(argument) and apply(option, shownName, value), either of which may refuse
// by returning false; the scanner's own refusals go to `problem`. An option given
// twice, under either of its names, is refused rather than one of them silently
// winning, unless it is repeatable.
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
        for (std::size_t index = 0; index < N; ++index) {
            if (name != table_[index].longName)
                continue;
            const std::string shown = "--" + name;
            if (table_[index].form == OptionForm::Flag) {
                if (equals != std::string::npos)
                    return fail(shown + " takes no value");
                return applyOnce(index, shown, std::string());
            }
            if (equals != std::string::npos)
                return applyOnce(index, shown, body.substr(equals + 1));
            return nextValue(index, shown);
        }
        return fail("unknown option --" + name);
    }

    bool shortOption(const std::string& a) {
        for (std::size_t index = 0; index < N; ++index) {
            const char shortName = table_[index].shortName;
            if (shortName == 0 || a[1] != shortName)
                continue;
            const std::string shown = std::string("-") + shortName;
            if (table_[index].form == OptionForm::Flag) {
                if (a.size() > 2)
                    return fail("unknown option " + a);
                return applyOnce(index, shown, std::string());
            }
            if (a.size() > 2)
                return applyOnce(index, shown, a.substr(2));
            return nextValue(index, shown);
        }
        return fail("unknown option " + a);
    }

    bool nextValue(std::size_t index, const std::string& shown) {
        if (i_ + 1 >= args_.size())
            return fail(shown + " needs a value");
        return applyOnce(index, shown, args_[++i_]);
    }

    // Checked once the value is in hand, so that a missing value is named first.
    bool applyOnce(std::size_t index, const std::string& shown, const std::string& value) {
        const OptionEntry<Id>& entry = table_[index];
        if (seen_[index] && entry.form != OptionForm::RepeatableValue)
            return fail(shown + " is given more than once");
        seen_[index] = true;
        return apply_(entry.option, shown, value);
    }

    const std::vector<std::string>& args_;
    const OptionEntry<Id> (&table_)[N];
    Positional positional_;
    Apply apply_;
    std::string& problem_;
    std::size_t i_ = 0;
    std::array<bool, N> seen_{};
};

// Scans `args` against `table`; false, with the reason in `problem` (or wherever the
// callbacks put theirs), at the first argument refused.
template <typename Id, std::size_t N, typename Positional, typename Apply>
bool ScanOptions(const std::vector<std::string>& args, const OptionEntry<Id> (&table)[N],
                 Positional positional, Apply apply, std::string& problem) {
    return OptionScanner<Id, N, Positional, Apply>(args, table, positional, apply, problem).scan();
}

}  // namespace velk
