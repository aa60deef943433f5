#pragma once

#include <QFont>
#include <QRect>

#include "ui/dialog_template.h"

// Converts dialog units to pixels for one dialog font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    // Each edge is converted on its own, so controls whose edges meet in dialog units still
    // meet in pixels.
    QRect ToPixels(const DialogRect& rect) const;
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;

  private:
    qreal baseX_;
    qreal baseY_;
};
