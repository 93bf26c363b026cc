#pragma once
// The windows were laid out for Tahoma and Arial, which Debian does not ship.
// Arial needs nothing here: fontconfig maps it to the metric-compatible
// Liberation Sans (fonts-liberation2). For Tahoma, Wine's compatible face
// (fonts-wine) lies outside fontconfig's folders, so the application loads it
// itself (its regular face; bold is Tahoma's own outlines emboldened).
// Without it the windows fall back to fontconfig's choice, and wider
// captions grow to the left (see Mainwindow.cpp).

#include <QString>
#include <QStringList>

// The Tahoma faces this loads, where they are installed.
const QStringList& TahomaFaceFiles();

// Loads every face of TahomaFaceFiles() that is there; returns the number
// loaded. Called once, after the application object is made.
int LoadLayoutFonts();
