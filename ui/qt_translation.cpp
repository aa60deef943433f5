/*
 * Loads Qt's Russian catalogue into a translator parented to the application, installing it on
 * success and deleting it on failure.
 */
#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QTranslator>

QTranslator* InstallQtTranslation(QCoreApplication& app, const QString& directory) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), directory)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
