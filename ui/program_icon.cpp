#include "ui/program_icon.h"

QIcon ProgramIcon() {
    // The resources live in a static library, whose unreferenced objects the linker drops.
    Q_INIT_RESOURCE(talmoro);
    // Every size that is installed: a task switcher or a scaled desktop asks for large ones.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/talmoro/talmoro-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
