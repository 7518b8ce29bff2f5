#include "ecrans/vehicules/vehicules.h"

namespace vehicules {

QString normaliser(const QString& texte)
{
  static const std::pair<char16_t, char16_t> lettres[] = {
      {u'à', u'a'}, {u'â', u'a'}, {u'ä', u'a'}, {u'á', u'a'}, {u'é', u'e'}, {u'è', u'e'}, {u'ê', u'e'},
      {u'ë', u'e'}, {u'î', u'i'}, {u'ï', u'i'}, {u'í', u'i'}, {u'ô', u'o'}, {u'ö', u'o'}, {u'ò', u'o'},
      {u'ó', u'o'}, {u'ù', u'u'}, {u'û', u'u'}, {u'ü', u'u'}, {u'ú', u'u'}, {u'ç', u'c'}, {u'ñ', u'n'}};
  QString r = texte.toLower();
  for (QChar& c : r)
    for (const auto& [accentuee, simple] : lettres)
      if (c.unicode() == accentuee) {
        c = QChar(simple);
        break;
      }
  return r;
}

} // namespace vehicules
