// The program's one rule for numbers: every number it shows, reads or
// writes is in the C form ("0.25", never "0,25"), whatever the user's
// locale. The application object takes the locale from the environment
// (LANG, LC_ALL); UseCNumberFormat, called right after it, puts the C
// library's number formatting (LC_NUMERIC) and Qt's default locale (fields,
// spin boxes, chart axes) back to the C form. Texts, dates and times keep
// the user's other settings where a window asks for them explicitly.
#pragma once

void UseCNumberFormat();
