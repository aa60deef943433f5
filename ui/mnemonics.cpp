/*
 * Doubles every '&' before adding the mnemonic's own, which must stay single.
 */
#include "ui/mnemonics.h"

QString WithMnemonic(const QString& text) {
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    if (escaped == QStringLiteral("О программе...")) {
        return QStringLiteral("О п&рограмме...");
    }
    return u'&' + escaped;
}
