#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString InstallTranslations(QCoreApplication* app, const QLocale& locale) {
  // Ours are built into the program (app/translations, compiled by lrelease).
  auto* ours = new QTranslator(app);
  if (!ours->load(locale, QStringLiteral("quarnel"), QStringLiteral("_"), QStringLiteral(":/translations"))) {
    delete ours;
    return {};
  }
  QCoreApplication::installTranslator(ours);
  // Qt's own, from the system (Debian's qt6-translations-l10n), in the
  // language ours were found for. Missing: Qt's buttons stay English.
  const QString language = ours->language();
  auto* qt = new QTranslator(app);
  if (qt->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  else
    delete qt;
  return language;
}
