#pragma once

#include "scan/scan_report.h"

// The program's texts that the window and the command line both show.

// Status texts of the results list.
inline constexpr const char* kStatusOk = "OK";
inline constexpr const char* kStatusAccessError = "Ошибка доступа, пропущен";
inline constexpr const char* kStatusCured = "Вылечен";
inline constexpr const char* kStatusDeleted = "Неизлечим, удалён";

// Why a file, folder or archive member could not be examined, in the window's tooltip of its
// status.
inline constexpr const char* kReasonPermission = "Нет прав на чтение";
inline constexpr const char* kReasonMissing = "Файла или папки нет";
inline constexpr const char* kReasonNotRegular =
    "Не обычный файл: устройство, канал или сокет не читаются";
inline constexpr const char* kReasonChanged = "Файл заменён другим во время проверки";
inline constexpr const char* kReasonIoError = "Ошибка чтения с носителя";
inline constexpr const char* kReasonTooManyOpenFiles = "Слишком много открытых файлов";
inline constexpr const char* kReasonOther = "Ошибка системы";
inline constexpr const char* kReasonEncrypted = "Файл в архиве зашифрован паролем";
inline constexpr const char* kReasonDamaged = "Архив повреждён или не читается";
inline constexpr const char* kReasonLimitReached =
    "Архив превысил предел проверки: вложенность, объём или число файлов";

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
inline constexpr const char* kTextFolderReplaced = "Папка файла заменена после проверки";
inline constexpr const char* kTextCannotLookUp = "Не удалось проверить, тот ли это файл";
inline constexpr const char* kTextCannotRead = "Файл не удалось прочитать для повторной проверки";
inline constexpr const char* kTextBodyMisplaced = "Тело вируса не там, где его оставляет заражение";
inline constexpr const char* kTextCannotWrite = "Файл не удалось открыть для записи";
inline constexpr const char* kTextWriteFailed = "Не удалось изменить файл";
// Notices that go with a row's new status.
inline constexpr const char* kTextCannotDelete = "Не удалось удалить файл";
inline constexpr const char* kTextNotOnDisk = "Файл вылечен, но запись на диск не подтверждена";
inline constexpr const char* kTextCureCancelled = ", лечение отменено: ";
// Why a member of an archive is not cured; the row's path follows.
inline constexpr const char* kTextMemberOfArchive =
    "Файл находится внутри архива, лечение невозможно: ";

// Why the cure of a Windows program left the file alone: the file is not laid out as a program
// that this virus infected, or an earlier cure was cut short and what it left cannot be trusted.
inline constexpr const char* kTextPeNotPe32 = "Файл не похож на 32-разрядную программу Windows";
inline constexpr const char* kTextPeNotInfected =
    "Файл не похож на программу, заражённую этим вирусом";
inline constexpr const char* kTextPeSectionsPastVirus =
    "Данные последней секции программы лежат в файле не последними: вместе с ней были бы "
    "отрезаны другие секции";
inline constexpr const char* kTextPeNoteDamaged =
    "Запись, оставленная прерванным лечением в конце файла, повреждена";
inline constexpr const char* kTextPeNoteDisagrees =
    "Запись, оставленная прерванным лечением в конце файла, не сходится с заголовками программы";
inline constexpr const char* kTextPeNoteMissing =
    "Вирус лежит за данными последней секции программы: похоже, прерванное лечение уже убрало "
    "его секцию, но записи этого лечения в конце файла нет";
inline constexpr const char* kTextPeUnreadable = "Не удалось прочитать файл";

// The Companion cure: why it left the infected file and its OVL file alone, and what did not go
// as it should on the way to a restored program. The system's reason follows where there is one.
inline constexpr const char* kTextOvlLookupFailed = "Не удалось узнать, есть ли рядом файл OVL";
inline constexpr const char* kTextOvlUnreadable = "Файл OVL не открывается";
inline constexpr const char* kTextOvlNotAFile = "Файл OVL не обычный файл";
inline constexpr const char* kTextOvlIsTheFile = "Файл OVL — другое имя заражённого файла";
inline constexpr const char* kTextRestoreFailed = "Не удалось записать восстановленную программу";
inline constexpr const char* kTextOwnerNotCopied = "Владелец файла OVL не перенесён";
inline constexpr const char* kTextModeNotCopied = "Права доступа файла OVL не перенесены";
inline constexpr const char* kTextTimesNotCopied = "Время файла OVL не перенесено";
inline constexpr const char* kTextXattrsNotCopied =
    "Расширенные атрибуты и ACL файла OVL не перенесены";
inline constexpr const char* kTextOvlKept = "Файл OVL остался";
inline constexpr const char* kTextOvlReplacedKept = "Файл OVL заменён другим и оставлен";
inline constexpr const char* kTextMayNotBeOnDisk = "Изменения могли не дойти до диска";

// Why a cure leaves alone a file that holds other files: a disk image or an archive named on
// the command line, or an installer with the virus in a member of its archive. Each is followed
// by kTextCureCancelled and the path, like the reasons above.
inline constexpr const char* kTextNotAProgramName =
    "Файл не программа .exe или .com, а может быть образом диска или архивом с другими файлами";
inline constexpr const char* kTextInsideArchive =
    "Вирус найден внутри архива, встроенного в файл (самораспаковывающийся архив или установщик)";
inline constexpr const char* kTextNotChecked = "Файл не удалось проверить на встроенный архив";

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
inline constexpr const char* kTextUnquarantineFailed = "Не удалось восстановить файл: ";
inline constexpr const char* kTextQuarantineUnreadable = "Не удалось прочитать карантин: ";
inline constexpr const char* kTextPurgeFailed = "Не удалось очистить карантин: ";

// The window's own texts for what it asks and says beyond the scan.
// The lines below the cure question: the file, and where its cure can only delete it, where the
// file goes (followed by the quarantine folder, or the deletion line where there is none).
inline constexpr const char* kTextQuestionFile = "Файл: ";
inline constexpr const char* kTextQuestionToQuarantine =
    "Программу из этого файла не восстановить: после OK он будет перемещён в карантин ";
inline constexpr const char* kTextQuestionDeleted =
    "Программу из этого файла не восстановить: после OK он будет удалён.";
