// What the finishing and delivery tests share: a home folder with Downloads, the local server, a
// logged-in user, and the job screen pushed in a test window.
#pragma once

#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "ecrans/travaux/ecran_travail.h"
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
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The requests of a method and path (without query).
inline QList<RequeteRecue> requetesVers(ServeurTest& s, const QString& methode, const QString& chemin)
{
  QList<RequeteRecue> r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == methode && q.chemin.split(u'?').first() == QStringLiteral("/api/v1/") + chemin)
      r << q;
  return r;
}

// The keys of a JSON object body, in the order sent.
inline QStringList clesDe(const QByteArray& corps)
{
  QStringList r;
  const json::Document d = json::Document::analyser(corps);
  for (const auto& [cle, valeur] : d.racine().entrees())
    r << QString::fromUtf8(cle.data(), static_cast<qsizetype>(cle.size()));
  return r;
}

// The job screen pushed on a navigator in a test window.
struct BancTravail {
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;
  QPointer<EcranTravail> ecran;

  explicit BancTravail(qint64 id, QSize taille = {1280, 800}) : fenetre(taille)
  {
    fenetre.poser(navigateur);
    navigateur->pousser(new PageTenzal([this, id](QWidget* parent) {
      ecran = new EcranTravail(id, parent);
      return ecran.data();
    }));
    fenetre.montrer();
  }
  ~BancTravail()
  {
    terminerRequetes();
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
    terminerRequetes();
  }
  bool charge() const { return ecran && ecran->travailAffiche().has_value(); }
  template <typename T> T* trouver(const QString& nom) const { return ecran->findChild<T*>(nom); }
  // The text of the snack bar shown, empty when none.
  QString message() const
  {
    for (BarreMessage* b : fenetre.findChildren<BarreMessage*>())
      if (b->isVisible())
        return b->texte();
    return {};
  }
  bool messageErreur() const
  {
    for (BarreMessage* b : fenetre.findChildren<BarreMessage*>())
      if (b->isVisible())
        return b->erreur();
    return false;
  }
};

// The server, a home folder (Downloads in "Téléchargements", a private temporary folder) and the
// process-wide services of a logged-in user.
class MondeLivraison {
public:
  bool preparer()
  {
    if (!preparerTheme() || !maison_.isValid())
      return false;
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral(".config")).toUtf8());
    QDir().mkpath(maison_.filePath(QStringLiteral(".config")));
    QFile dirs(maison_.filePath(QStringLiteral(".config/user-dirs.dirs")));
    if (!dirs.open(QIODevice::WriteOnly))
      return false;
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    dirs.close();
    QDir().mkpath(maison_.filePath(QStringLiteral("tmp")));
    qputenv("TMPDIR", maison_.filePath(QStringLiteral("tmp")).toUtf8());
    serveur = std::make_unique<ServeurTest>();
    return serveur->demarre();
  }
  QString telechargements() const { return maison_.filePath(QStringLiteral("Téléchargements")); }

  void connecter(const QString& identifiant, DelaisApi delais = {})
  {
    fermer();
    client_ = std::make_unique<ClientApi>(serveur->adresse(), delais);
    session_ = std::make_unique<Session>(*client_, std::make_shared<MoteurMemoire>());
    tenzal = std::make_unique<Tenzal>(*client_);
    services() = Services{session_.get(), tenzal.get(), nullptr};
    attendre(session_->connecter(identifiant, QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
  }
  void fermer()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    services() = Services{};
    tenzal.reset();
    session_.reset();
    client_.reset();
  }

  std::unique_ptr<ServeurTest> serveur;
  std::unique_ptr<Tenzal> tenzal;

private:
  QTemporaryDir maison_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Session> session_;
};
