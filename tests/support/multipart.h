// The parts of a multipart request as the test server received it: by field name, the file
// name (empty for a text field) and the bytes.
#pragma once

#include "support/serveur_test.h"

#include <QRegularExpression>

#include <map>
#include <utility>

// Splits the recorded body on the boundary announced in Content-Type, then cuts a block at its
// first blank line into headers and content. The delimiter that ends one part also opens the next,
// and one followed by "--" ends the search. Without a boundary the map is empty; a field name sent
// twice keeps its last part.
inline std::map<QString, std::pair<QString, QByteArray>> partiesMultipart(const RequeteRecue& r)
{
  std::map<QString, std::pair<QString, QByteArray>> p;
  const QByteArray type = r.entete(QStringLiteral("Content-Type")).toUtf8();
  const int i = type.indexOf("boundary=");
  if (i < 0)
    return p;
  QByteArray limite = "--" + type.mid(i + 9);
  // A quoted boundary loses its quotes: --"abc" is 7 bytes long, so mid(3, 3) gives abc.
  if (limite.startsWith("--\""))
    limite = "--" + limite.mid(3, limite.size() - 4);
  qsizetype debut = r.corps.indexOf(limite);
  while (debut >= 0) {
    debut += limite.size();
    if (r.corps.mid(debut, 2) == "--")
      break;
    const qsizetype fin = r.corps.indexOf(limite, debut);
    if (fin < 0)
      break;
    QByteArray bloc = r.corps.mid(debut, fin - debut);
    if (bloc.startsWith("\r\n"))
      bloc = bloc.mid(2);
    if (bloc.endsWith("\r\n"))
      bloc.chop(2);
    const qsizetype sep = bloc.indexOf("\r\n\r\n");
    const QString entetes = QString::fromUtf8(bloc.left(sep));
    const QByteArray contenu = bloc.mid(sep + 4);
    const auto nom = QRegularExpression(QStringLiteral("name=\"([^\"]*)\"")).match(entetes);
    const auto fichier = QRegularExpression(QStringLiteral("filename=\"([^\"]*)\"")).match(entetes);
    if (nom.hasMatch())
      p[nom.captured(1)] = {fichier.hasMatch() ? fichier.captured(1) : QString(), contenu};
    debut = fin;
  }
  return p;
}
