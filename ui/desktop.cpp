/*
 * Passes the URL to QDesktopServices and returns its verdict unchanged.
 */
#include "ui/desktop.h"

#include <QDesktopServices>

bool QtDesktop::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
