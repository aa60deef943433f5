#include "ui/program_icon.h"

QIcon ProgramIcon() {
    // The resources live in a static library, whose unreferenced objects the linker drops.
    Q_INIT_RESOURCE(talmoro);
    QIcon icon;
    icon.addFile(QStringLiteral(":/talmoro/talmoro-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/talmoro/talmoro-16.png"), QSize(16, 16));
    return icon;
}
