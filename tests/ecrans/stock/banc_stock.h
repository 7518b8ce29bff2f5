// What the stock tests share: a window holding a navigator with a first page, a session logged in
// on the local server with the account asked for, and small readers of widgets and requests.
#pragma once

#include "api/client.h"
#include "api/tenzal.h"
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
#include <QLineEdit>
#include <QTest>

#include <memory>

struct BancStock {
  ClientApi client;
  std::unique_ptr<Session> session;
  Tenzal tenzal;
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;

  BancStock(ServeurTest& serveur, const QString& compte, QSize taille = {1280, 800})
      : client(serveur.adresse()), session(std::make_unique<Session>(client, std::make_shared<MoteurMemoire>())),
        tenzal(client), fenetre(taille)
  {
    services() = Services{session.get(), &tenzal, nullptr};
    attendre(session->connecter(compte, QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
    fenetre.poser(navigateur);
    navigateur->pousser(new PageTenzal([](QWidget* parent) { return new QWidget(parent); }));
    fenetre.montrer();
  }
  // Ends what the test started: its requests in flight, then the screens, so that no coroutine
  // outlives the test.
  ~BancStock()
  {
    terminerRequetes(client);
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qDeleteAll(fenetre.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    terminerRequetes(client);
    services() = Services{};
  }
  // The first page's widget: the context of what a test opens.
  QWidget* contexte() const { return static_cast<PageTenzal*>(navigateur->route(0))->contenu(); }
  // Pushes a page built by `constructeur` and answers its content.
  template <typename T> T* pousser(std::function<QWidget*(QWidget*)> constructeur)
  {
    auto* page = new PageTenzal(constructeur);
    navigateur->pousser(page);
    return qobject_cast<T*>(page->contenu());
  }
};

// The child of that name, leaving out the ones hidden on purpose (fields replaced by a rebuild).
template <typename T = QWidget> T* trouver(QWidget* racine, const QString& nom)
{
  if (!racine)
    return nullptr;
  T* premier = nullptr;
  auto cache = [racine](QWidget* w) {
    for (; w && w != racine; w = w->parentWidget())
      if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden())
        return true;
    return false;
  };
  for (T* w : racine->template findChildren<T*>(nom)) {
    if (!cache(w))
      return w;
    if (!premier)
      premier = w;
  }
  return premier;
}

// Whether a child of that name shows.
inline bool present(QWidget* racine, const QString& nom)
{
  QWidget* w = trouver(racine, nom);
  return w && w->isVisibleTo(racine);
}

inline QString message(QWidget* fenetre)
{
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      return b->texte();
  return {};
}

// The requests of one verb whose path (without query) ends with `fin`.
inline std::vector<RequeteRecue> requetes(ServeurTest& s, const QString& methode, const QString& fin)
{
  std::vector<RequeteRecue> r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == methode && q.chemin.split(u'?').first().endsWith(fin))
      r.push_back(q);
  return r;
}

inline json::Document corps(const RequeteRecue& r)
{
  return json::Document::analyser(r.corps);
}

// Types text in a field's editor, replacing what it holds.
inline void saisir(QWidget* champ, const QString& texte)
{
  QWidget* editeur = champ;
  if (auto* c = qobject_cast<ChampTexte*>(champ))
    editeur = c->editeur();
  if (auto* l = qobject_cast<QLineEdit*>(editeur)) {
    l->selectAll();
    QTest::keyClick(l, Qt::Key_Backspace);
    bool ascii = true;
    for (QChar c : texte)
      ascii = ascii && c.unicode() < 128;
    if (ascii)
      QTest::keyClicks(l, texte);
    else
      l->insert(texte); // typed as one edit: QTest types ASCII only
  }
}

// The open layer's content of that type, or null.
template <typename T> T* couche(QWidget* fenetre)
{
  for (Couche* c : fenetre->findChildren<Couche*>())
    if (!c->estFermee())
      if (T* t = c->findChild<T*>())
        return t;
  return nullptr;
}
