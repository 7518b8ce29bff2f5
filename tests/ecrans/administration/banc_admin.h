// The administration screen's test bench: a session over the local server, a window holding a
// navigator with the screen pushed as a page, and the helpers its tests share.
#pragma once

#include "api/client.h"
#include "api/tenzal.h"
#include "ecrans/administration/administration.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>
#include <vector>

namespace banc {

inline QString motDePasseDemo()
{
  return QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"));
}

// Types a text as keystrokes, letters outside ASCII included.
inline void taper(QWidget* cible, const QString& texte)
{
  for (const QChar c : texte) {
    if (c.unicode() < 128)
      QTest::keyClick(cible, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, cible, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// The visible snack bar's text, empty without one.
inline QString message(QWidget* fenetre)
{
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      return b->texte();
  return {};
}

inline bool messageErreur(QWidget* fenetre)
{
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      return b->erreur();
  return false;
}

// The requests of one verb whose path ends with `fin`, in order.
inline std::vector<RequeteRecue> requetes(ServeurTest& s, const QString& methode, const QString& fin)
{
  std::vector<RequeteRecue> r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == methode && q.chemin.split(u'?').first().endsWith(fin))
      r.push_back(q);
  return r;
}

// The path of every request sent after login, as "VERB path".
inline QStringList journal(ServeurTest& s)
{
  QStringList r;
  for (const RequeteRecue& q : s.requetes())
    if (!q.chemin.contains(QLatin1String("auth/")))
      r << q.methode + u' ' + q.chemin.mid(static_cast<qsizetype>(QStringLiteral("/api/v1/").size()));
  return r;
}

// A user logged in on the local server, the screen on a pushed page of a window of that size.
struct Banc {
  std::unique_ptr<ClientApi> client;
  std::unique_ptr<Session> session;
  std::unique_ptr<Tenzal> tenzal;
  std::unique_ptr<FenetreTest> fenetre;
  Navigateur* navigateur = nullptr;

  Banc(ServeurTest& serveur, QSize taille, const QString& compte = QStringLiteral("nadia.direction"))
  {
    client = std::make_unique<ClientApi>(serveur.adresse());
    session = std::make_unique<Session>(*client, std::make_shared<MoteurMemoire>());
    tenzal = std::make_unique<Tenzal>(*client);
    services() = Services{session.get(), tenzal.get(), nullptr};
    attendre(session->connecter(compte, motDePasseDemo()));
    fenetre = std::make_unique<FenetreTest>(taille);
    navigateur = new Navigateur;
    fenetre->poser(navigateur);
    navigateur->pousser(new PageTenzal([](QWidget* parent) { return new QWidget(parent); }));
  }
  ~Banc()
  {
    terminerRequetes();
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
    fenetre.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    terminerRequetes();
    services() = Services{};
  }
  // Pushes a page holding the widget the builder makes and shows the window.
  template <typename T> T* pousser(std::function<T*(QWidget*)> constructeur)
  {
    T* cree = nullptr;
    navigateur->pousser(new PageTenzal([&cree, constructeur](QWidget* parent) {
      cree = constructeur(parent);
      return cree;
    }));
    if (!fenetre->montrer())
      return nullptr;
    return cree;
  }
  EcranAdministration* ouvrir(VueAdmin vue)
  {
    return pousser<EcranAdministration>(
        [vue](QWidget* parent) { return new EcranAdministration(false, vue, parent); });
  }
};

} // namespace banc
