#pragma once

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;
class QTranslator;

// Installs Qt's own Russian texts (the folder chooser's labels, the buttons of the questions),
// so that they match the rest of the window whatever the user's locale. Returns the installed
// translator, owned by `app`, or nullptr, changing nothing, when `directory` holds no
// translation.
QTranslator* InstallQtTranslation(
    QCoreApplication& app,
    const QString& directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
