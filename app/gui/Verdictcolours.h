#pragma once
// The colours a verdict is written in, chosen for the palette it stands on:
// dark green and red on a light window, lighter shades of both
// on a dark one, where the dark ones hardly read.

#include <QColor>
#include <QPalette>

QColor PassedColour(const QPalette& palette);
QColor FailedColour(const QPalette& palette);
