#pragma once
// The windows' language: our texts in the locale's language where the
// program carries a translation for it, with Qt's own texts (standard
// buttons, file dialog) in the same language. Without one, everything stays
// English, never half one and half the other.

#include <QString>

class QCoreApplication;
class QLocale;

// Installs the translators for `locale` on `app` (they live as long as it).
// Returns the language taken ("de"), or empty when the windows stay English.
QString InstallTranslations(QCoreApplication* app, const QLocale& locale);
