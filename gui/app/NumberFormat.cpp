/*
 * Puts the C library's numeric formatting and Qt's default locale into the C form.
 */
#include "app/NumberFormat.h"

#include <QLocale>
#include <clocale>

void UseCNumberFormat() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}
