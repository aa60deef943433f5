#include <QApplication>
#include <cstdio>
#include <system_error>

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
    try {
        theApp.InitInstance();
    } catch (const std::system_error& error) {
        // The system refused the window something it needs, such as a descriptor.
        std::fprintf(stderr, "talmoro: %s\n", error.what());
        return 1;
    }
    return 0;
}
