#include <QApplication>

#include "ui/program_icon.h"
#include "ui/qt_translation.h"
#include "ui/scan_app.h"
#include "ui/version_info.h"

int main(int argc, char* argv[]) {
    if (PrintInfoOption(argc, argv, stdout)) {
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationName));
    QApplication::setApplicationVersion(QString::fromUtf8(kApplicationVersion));
    QApplication::setWindowIcon(ProgramIcon());
    // Without the translation Qt's own texts stay English; the window works the same.
    InstallQtTranslation(app);
    if (!theApp.ParseCommandLine(argc, argv)) {
        return 2;
    }
    theApp.InitInstance();
    return 0;
}
