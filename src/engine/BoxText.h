#pragma once

#include <string>

namespace velk {

// The text one value box of a window is to show, named as the window names it.
struct BoxText {
    std::string name;  // the control's name, e.g. "txtChTrig"
    int index = -1;    // element of a control array (1 to 4), or -1
    std::string text;

    // "txtChTrig1": the name used in reports and JSON.
    std::string key() const { return index < 0 ? name : name + std::to_string(index); }
    // "txtChTrig_1": the widget's object name.
    std::string objectName() const { return index < 0 ? name : name + "_" + std::to_string(index); }
};

}  // namespace velk
