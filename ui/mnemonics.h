#pragma once

#include <QString>

// A button's text with its mnemonic, so that Alt and the underlined letter press it. Each button
// takes its first letter, but the About button, whose first letter the Stop button has.
QString WithMnemonic(const QString& text);
