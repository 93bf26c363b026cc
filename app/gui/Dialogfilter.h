#pragma once
// File dialog filters are stored as pairs "description|pattern|..." (for
// example "Program files (*.hex)|*.hex|All files (*.*)|*.*"); Qt wants
// "description (patterns);;...". "*.*" means every file there, so it becomes
// "*" (Qt's "*.*" would skip names without a dot).

#include <QString>

QString ToQtFileFilter(const QString& pairs);
