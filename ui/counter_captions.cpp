/*
 * Pairs counter labels with the captions beside them by position, then keeps the link in Qt's
 * buddy pointer. TieCountersToCaptions has to run once the controls are in place; from then on
 * ShowCounterText finds the caption through that pointer at each change. Before the pairing it
 * changes only the visible text.
 */
#include "ui/counter_captions.h"

#include <QLabel>

#include "ui/dialog_templates.h"
#include "ui/template_renderer.h"

namespace {

// The caption that labels `number`, or null.
QLabel* CaptionOf(const QLabel& number) {
    for (QLabel* label : number.parentWidget()->findChildren<QLabel*>()) {
        if (label->buddy() == &number) {
            return label;
        }
    }
    return nullptr;
}

}  // namespace

void TieCountersToCaptions(const RenderedDialog& dialog) {
    // A caption stands on its number's line, left of it.
    for (const RenderedControl& number : dialog.Controls()) {
        auto* numberLabel = qobject_cast<QLabel*>(number.widget);
        if (number.id == IDC_STATIC || numberLabel == nullptr) {
            continue;
        }
        for (const RenderedControl& caption : dialog.Controls()) {
            auto* captionLabel = qobject_cast<QLabel*>(caption.widget);
            if (caption.id == IDC_STATIC && captionLabel != nullptr &&
                captionLabel->y() == numberLabel->y() && captionLabel->x() < numberLabel->x()) {
                captionLabel->setBuddy(numberLabel);
                // Setting the same text again gives the number its accessible name from the start;
                // the buddy must be set first, or the caption is not found.
                ShowCounterText(*numberLabel, numberLabel->text());
            }
        }
    }
}

void ShowCounterText(QLabel& number, const QString& text) {
    number.setText(text);
    if (const QLabel* caption = CaptionOf(number)) {
        number.setAccessibleName(caption->text() + u' ' + text);
    }
}
