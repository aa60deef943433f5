#pragma once

// Status texts of the results list, and the other texts the scan and the cures show.
inline constexpr const char* kStatusOk = "OK";
inline constexpr const char* kStatusAccessError = "Ошибка доступа, пропущен";
inline constexpr const char* kStatusCured = "Вылечен";
inline constexpr const char* kStatusDeleted = "Неизлечим, удалён";

inline constexpr const char* kCaptionMessage = "Сообщение";
