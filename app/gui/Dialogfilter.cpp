#include "Dialogfilter.h"

#include <QStringList>

namespace {

QString ToQtPatterns(const QString& pattern) {
  QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& p : patterns) {
    p = p.trimmed();
    if (p == QLatin1String("*.*")) p = QStringLiteral("*");
  }
  return patterns.join(QLatin1Char(' '));
}

}  // namespace

QString ToQtFileFilter(const QString& pairs) {
  const QStringList parts = pairs.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const QString pattern = parts[i + 1].trimmed();
    if (pattern.isEmpty()) continue;
    // The description usually repeats the pattern in parentheses; Qt reads the
    // patterns from the last parentheses, so they must be Qt's patterns.
    const QString repeated = QLatin1Char('(') + pattern + QLatin1Char(')');
    if (description.endsWith(repeated)) description.chop(repeated.size());
    description = description.trimmed();
    const QString qtPatterns = ToQtPatterns(pattern);
    filters << (description.isEmpty() ? qtPatterns
                                      : description + QStringLiteral(" (") + qtPatterns + QLatin1Char(')'));
  }
  return filters.join(QStringLiteral(";;"));
}
