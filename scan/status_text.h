#pragma once

#include <string>

#include "scan/scan_report.h"

// How the front ends show a row's state: the status texts of the results list, and for a row
// that could not be examined the reason, as a user reads it.

// "OK", the virus's name, "Ошибка доступа, пропущен", "Вылечен" or "Неизлечим, удалён".
const char* StatusText(const RowResult& result);

// The reason in words, followed by the system's own description of its error where there is
// one: "Нет прав на чтение (Permission denied)". Empty for a row that has no reason.
std::string ReasonText(const NotChecked& why);
