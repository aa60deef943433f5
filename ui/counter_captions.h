#pragma once

#include <QString>

class QLabel;
class RenderedDialog;

// The counters are numbers beside their captions. A screen reader that meets a number alone
// reads "5" with nothing to say what it counts: each caption becomes its number's buddy (the
// number's label for assistive tools), and each number's accessible name holds its caption too.
void TieCountersToCaptions(const RenderedDialog& dialog);

// Shows `text` on the counter `number` and keeps its accessible name, "caption text", in step.
void ShowCounterText(QLabel& number, const QString& text);
