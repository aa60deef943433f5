#pragma once

#include "scan/scan_report.h"

// The program's texts that the window and the command line both show.

// Status texts of the results list.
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

// The Check button and the start/stop dialogue.
inline constexpr const char* kTextStop = "Остановить";
inline constexpr const char* kTextCheck = "Проверить";
inline constexpr const char* kTextBrowseTitle = "Выберите каталог для проверки";
inline constexpr const char* kTextChoosePath = "Выберите путь для проверки!";
inline constexpr const char* kTextStopQuestion = "Вы действительно хотите прервать проверку?";

// The cure request, and why a cure that was asked for left the file alone: the file is no
// longer what the scan found. Each reason is followed by kTextCureCancelled and the path.
inline constexpr const char* kCureQuestion =
    "Файл заражен вирусом для попытки вылечить его нажмите OK.";
inline constexpr const char* kTextFileGone = "Файл удалён или переименован после проверки";
inline constexpr const char* kTextFileReplaced = "Файл заменён другим после проверки";
inline constexpr const char* kTextFileChanged = "Файл изменён после проверки";
inline constexpr const char* kTextThroughLink = "Путь ведёт к файлу через ссылку";
inline constexpr const char* kTextCureCancelled = ", лечение отменено: ";

// The status a row takes when its cure ends with `outcome`; null for Unchanged.
constexpr const char* CureStatusText(CureOutcome outcome) {
    switch (outcome) {
        case CureOutcome::Cured:
            return kStatusCured;
        case CureOutcome::Deleted:
            return kStatusDeleted;
        case CureOutcome::AccessError:
            return kStatusAccessError;
        case CureOutcome::Unchanged:
            break;
    }
    return nullptr;
}

// The quarantine: the list's menu entry, its window, and why a file could not be put back or
// the quarantine emptied. A reason is followed by the path.
inline constexpr const char* kTextQuarantineEntry = "Карантин...";
inline constexpr const char* kTextQuarantineTitle = "Карантин";
inline constexpr const char* kTextQuarantineTime = "Время";
inline constexpr const char* kTextQuarantineVirus = "Вирус";
inline constexpr const char* kTextQuarantinePath = "Исходный путь";
inline constexpr const char* kTextRestore = "Восстановить";
inline constexpr const char* kTextPurge = "Очистить";
inline constexpr const char* kTextClose = "Закрыть";
inline constexpr const char* kTextPurgeQuestion =
    "Удалить все файлы из карантина? Восстановить их будет нельзя.";
inline constexpr const char* kTextRestoreOccupied =
    "На прежнем месте уже есть файл, восстановление отменено: ";
inline constexpr const char* kTextRestoreFolderGone =
    "Папки файла больше нет, восстановление отменено: ";
inline constexpr const char* kTextRestoreNotStored =
    "Файл не попал в карантин и остался на прежнем месте: ";
inline constexpr const char* kTextRestoreFailed = "Не удалось восстановить файл: ";
inline constexpr const char* kTextQuarantineUnreadable = "Не удалось прочитать карантин: ";
inline constexpr const char* kTextPurgeFailed = "Не удалось очистить карантин: ";
