#pragma once

// Status texts of the results list, and the other texts the scan and the cures show.
inline constexpr const char* kStatusOk = "OK";
inline constexpr const char* kStatusAccessError = "Ошибка доступа, пропущен";
inline constexpr const char* kStatusCured = "Вылечен";
inline constexpr const char* kStatusDeleted = "Неизлечим, удалён";

inline constexpr const char* kCaptionMessage = "Сообщение";

// Captions of the five counters, in the window beside their labels and on the command line
// before their values.
inline constexpr const char* kCaptionChecked = "Проверено:";
inline constexpr const char* kCaptionInfected = "Инфицированных:";
inline constexpr const char* kCaptionCured = "Исцелено:";
inline constexpr const char* kCaptionDeleted = "Удалено:";
inline constexpr const char* kCaptionTime = "Время проверки:";
