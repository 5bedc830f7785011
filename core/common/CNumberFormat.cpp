#include "common/CNumberFormat.h"

namespace korvalin {

namespace {

// One C locale for the whole run, made at the first use and kept.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

TCNumberFormat::TCNumberFormat() {
    if (const locale_t c = CLocale(); c != static_cast<locale_t>(0)) Previous = uselocale(c);
}

TCNumberFormat::~TCNumberFormat() {
    if (Previous != static_cast<locale_t>(0)) uselocale(Previous);
}

}  // namespace korvalin
