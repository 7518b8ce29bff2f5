// What the leave tests share: the application over the local server, a user logged in, the
// leave screen found or pushed, the requests sent since a mark, the snack bar's text.
#pragma once

#include "ecrans/conges/cartes_conge.h"
#include "ecrans/conges/conges.h"
#include "ecrans/conges/formulaire_conge.h"
#include "support/fenetre_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/chargeur.h"
#include "widgets/choix.h"
#include "widgets/communs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

namespace banc {

// The leave tests read local calendar days: the zone is pinned before the application starts.
inline const bool fuseauFixe = [] {
  qputenv("TZ", "Europe/Paris");
  return true;
}();

template <typename T = QWidget> T* trouver(const QWidget* racine, const QString& nom)
{
  return racine ? racine->findChild<T*>(nom) : nullptr;
}

inline QString message(const QWidget* fenetre)
{
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      return b->texte();
  return {};
}

inline bool messageErreur(const QWidget* fenetre)
{
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      return b->erreur();
  return false;
}

inline QDateTime jour(const QDate& d)
{
  return d.startOfDay();
}

inline QString iso(const QDate& d)
{
  return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The requests of one verb whose path (before the query) ends with `fin`, from `depuis` on.
inline std::vector<RequeteRecue> requetes(ServeurTest& s, const QString& methode, const QString& fin,
                                          std::size_t depuis = 0)
{
  std::vector<RequeteRecue> r;
  const std::vector<RequeteRecue> toutes = s.requetes();
  for (std::size_t i = depuis; i < toutes.size(); ++i) {
    const RequeteRecue& q = toutes[i];
    if (q.methode == methode && q.chemin.split(u'?').first().endsWith(fin))
      r.push_back(q);
  }
  return r;
}

inline QString requete(const RequeteRecue& q)
{
  const qsizetype i = q.chemin.indexOf(u'?');
  return i < 0 ? QString() : q.chemin.mid(i + 1);
}

// The pushed leave screen (not the home tab's).
inline EcranConges* ecranPousse(const QWidget* racine)
{
  for (EcranConges* e : racine->findChildren<EcranConges*>())
    if (!e->integre())
      return e;
  return nullptr;
}

inline bool charge(const EcranConges* e)
{
  return e && e->chargeur() && !e->chargeur()->etat().chargement && e->chargeur()->etat().donnees;
}

// The chip labels of a screen's header, in order.
inline QStringList puces(const EcranConges* e)
{
  QStringList r;
  for (OngletEnTete* p : e->findChildren<OngletEnTete*>())
    if (p->isVisibleTo(e))
      r << p->text();
  return r;
}

inline void cliquer(QWidget* b)
{
  QVERIFY(b);
  QTRY_VERIFY2(b->isVisible() && b->isEnabled(), qPrintable(b->objectName()));
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Types a text in a field of several lines.
inline void ecrire(ChampTexte* champ, const QString& texte)
{
  QVERIFY(champ);
  if (champ->zone()) {
    champ->zone()->setFocus();
    champ->zone()->insertPlainText(texte);
  } else {
    champ->ligne()->setFocus();
    champ->ligne()->insert(texte);
  }
}

} // namespace banc
