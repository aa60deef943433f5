/*
 * Scales dialog units by the measured size of a font, so a layout grows with its text. With an
 * average width of 6 pixels, 7 units across give 10.5, rounded to 11.
 */
#include "ui/dialog_units.h"

#include <QFontMetricsF>
#include <QPoint>
#include <QtMath>

namespace {

// The average character width is taken over the Latin letters, as dialog templates assume.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr qreal kAlphabetLength = 52;

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    baseX_ = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) / kAlphabetLength;
    baseY_ = metrics.height();
}

int DialogUnits::ToPixelsX(int units) const {
    return qRound(units * baseX_ / 4);
}

int DialogUnits::ToPixelsY(int units) const {
    return qRound(units * baseY_ / 8);
}

QRect DialogUnits::ToPixels(const DialogRect& rect) const {
    const QPoint topLeft(ToPixelsX(rect.x), ToPixelsY(rect.y));
    const QPoint end(ToPixelsX(rect.x + rect.cx), ToPixelsY(rect.y + rect.cy));
    // QRect's second corner is its last pixel, so one is taken off: edges at 11 and 297 give
    // columns 11 to 296.
    return QRect(topLeft, end - QPoint(1, 1));
}
