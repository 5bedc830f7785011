// Numbers in the C form ("0.7", never "0,7") from the C library on this
// thread, whatever the process's locale: while a TCNumberFormat lives, the
// thread's printf and strtod family (and any library that formats through
// them, such as the spreadsheet writer) use the C locale; the thread's
// earlier locale comes back when it ends. Cheap (two calls, no
// allocation after the first use): writers of files hold one over the
// write, and the core's number texts over each formatting.
#pragma once

#include <locale.h>

namespace korvalin {

class TCNumberFormat {
public:
    TCNumberFormat();
    ~TCNumberFormat();
    TCNumberFormat(const TCNumberFormat&) = delete;
    TCNumberFormat& operator=(const TCNumberFormat&) = delete;

    // True when the C form is in force (the C locale could be made).
    bool Active() const { return Previous != static_cast<locale_t>(0); }

private:
    locale_t Previous = static_cast<locale_t>(0);
};

}  // namespace korvalin
