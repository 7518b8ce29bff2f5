// What the store and vehicle bank tests share: the local server, a session logged in with the
// account asked for, the bank and record screens pushed over the home screen and awaited, the
// requests the screens sent, and small readers and typing.
#pragma once

#include "socle/navigation.h"
#include "support/attente.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"

#include <QLabel>
#include <QTest>

#include <memory>

class BancBanques {
protected:
  std::unique_ptr<ServeurTest> serveur;

  template <typename T> static T* trouver(const QObject* dans, const QString& nom)
  {
    return dans ? dans->findChild<T*>(nom) : nullptr;
  }

  static QString texteDe(QWidget* dans, const QString& nom)
  {
    auto* l = trouver<QLabel>(dans, nom);
    return l ? l->text() : QString();
  }

  // Typing as the keyboard does, accented letters included.
  static void taper(QWidget* w, const QString& texte)
  {
    for (QChar c : texte)
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

  void connecter(Monde& m, const QString& compte)
  {
    attendre(m.session.demarrer());
    m.connecter(compte);
  }

  // The bank pushed above the home screen, loaded (not the home screen's tab).
  template <typename Ecran> Ecran* ouvrirBanque(Monde& m)
  {
    auto* page = new PageTenzal([](QWidget* parent) { return new Ecran(false, parent); });
    Navigateur::pour(m.vue.get())->pousser(page);
    Ecran* e = page->findChild<Ecran*>();
    [&] { QTRY_VERIFY(e && e->liste() && !e->chargeur()->etat().chargement); }();
    return e;
  }

  // A record's screen pushed above the home screen, loaded.
  template <typename Ecran> Ecran* ouvrirFiche(Monde& m, qint64 id)
  {
    Navigateur::pour(m.vue.get())->pousser(new PageTenzal([id](QWidget* parent) { return new Ecran(id, parent); }));
    Ecran* e = nullptr;
    [&] {
      QTRY_VERIFY((e = m.vue->findChild<Ecran*>()) && e->chargeur()->vue() && !e->chargeur()->etat().chargement);
    }();
    return e;
  }

  RequeteRecue derniere(const QString& methode)
  {
    const auto r = serveur->requetes();
    for (auto it = r.rbegin(); it != r.rend(); ++it)
      if (it->methode == methode)
        return *it;
    return {};
  }

  // What the screens sent, reads aside: the home screen behind them reads on its own.
  std::size_t ecritures()
  {
    std::size_t n = 0;
    for (const RequeteRecue& r : serveur->requetes())
      n += r.methode != QLatin1String("GET");
    return n;
  }

  std::size_t lectures(const QString& chemin)
  {
    std::size_t n = 0;
    for (const RequeteRecue& r : serveur->requetes())
      n += r.methode == QLatin1String("GET") && r.chemin == chemin;
    return n;
  }
};
