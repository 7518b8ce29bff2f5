// The store and vehicle banks: a key typed in the search of a bank of 2 000 stores or 3 000
// vehicles, up to the repainted list (filter, rows shown and hidden, layout, paint), and a store of
// 100 pieces of furniture replaced in place. Each key alternates between narrowing the search and
// widening it back, so that both directions are measured.
#include "api/client.h"
#include "api/tenzal.h"
#include "coquille/services.h"
#include "coquille/theme.h"
#include "ecrans/magasins/magasin.h"
#include "ecrans/magasins/magasins.h"
#include "ecrans/vehicules/vehicules.h"
#include "widgets/champ_recherche.h"
#include "widgets/chargeur.h"

#include "serveur_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <memory>

namespace {

QString adresse;

QByteArray vehiculesJson(int nombre)
{
  const char* marques[] = {"Varenne", "Castel", "Oryx", "Méridienne", "Taurin", "Élan"};
  const char* categories[] = {"fourgon", "fourgonnette", "pick_up", "plateau", "cabine", "autre"};
  QByteArray r = "[";
  for (int i = 0; i < nombre; ++i) {
    if (i)
      r += ',';
    r += QStringLiteral(R"({"id": %1, "categorie": "%2", "marque": "%3", "modele": "Modèle %4",
      "generation": "G%5", "annees": "20%6→", "carrosserie": "Fourgon tôlé", "version": "L%7H2",
      "jumeaux": "Castel Jumbo %4", "nb_mesures": %8, "nb_fichiers": %9})")
             .arg(i + 1)
             .arg(QString::fromLatin1(categories[i % 6]))
             .arg(QString::fromUtf8(marques[(i / 40) % 6]))
             .arg(i)
             .arg(i % 4)
             .arg(10 + i % 15)
             .arg(1 + i % 3)
             .arg(i % 3)
             .arg(i % 2)
             .toUtf8();
  }
  return r + ']';
}

QByteArray magasinsJson(int nombre)
{
  const char* enseignes[] = {"Azur Marché", "Maxi Souk", "Palmeraie", "Étoile du Jour", "Marché Corail"};
  const char* formats[] = {"hypermarche", "supermarche", "proximite", "agence", "autre"};
  QByteArray r = "[";
  for (int i = 0; i < nombre; ++i) {
    if (i)
      r += ',';
    r += QStringLiteral(R"({"id": %1, "enseigne": "%2", "nom": "Magasin %1", "format": "%3",
      "gouvernorat": "Sfax", "nb_tg": %4, "nb_cp": 1, "nb_fichiers": 2})")
             .arg(i + 1)
             .arg(QString::fromUtf8(enseignes[(i / 50) % 5]))
             .arg(QString::fromLatin1(formats[i % 5]))
             .arg(i % 4)
             .toUtf8();
  }
  return r + ']';
}

QByteArray magasinJson(int pieces)
{
  QByteArray r = R"({"id": 1, "enseigne": "Palmeraie", "nom": "Lac 2", "format": "hypermarche", "mobilier": [)";
  const char* types[] = {"tg", "cp", "ac"};
  for (int i = 0; i < pieces; ++i) {
    if (i)
      r += ',';
    r += QStringLiteral(R"({"id": %1, "type": "%2", "nom": "", "quantite": 2, "fronton_largeur_cm": 120,
      "fronton_hauteur_cm": 40, "bas_largeur_cm": 120, "longueur_cm": 120, "largeur_cm": 80,
      "remarque": "Fixation par aimants"})")
             .arg(i + 1)
             .arg(QString::fromLatin1(types[i % 3]))
             .toUtf8();
  }
  return r + "]}";
}

// One client logged in on the local server, with the banks' data given to it.
struct Monde {
  ClientApi client{adresse};
  Tenzal tenzal{client};

  Monde()
  {
    QNetworkAccessManager reseau;
    QEventLoop boucle;
    const QByteArray donnees = "{\"vehicules/\": " + vehiculesJson(3000) + ", \"magasins/\": " + magasinsJson(2000) +
                               ", \"magasins/1/\": " + magasinJson(100) + "}";
    QNetworkRequest requete(QUrl(adresse + QStringLiteral("/__test__/donnees")));
    requete.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* r = reseau.post(requete, donnees);
    QObject::connect(r, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    boucle.exec();
    r->deleteLater();
    const QByteArray motDePasse = qgetenv("TENZAL_MOT_DE_PASSE_DEMO");
    QNetworkRequest connexion(QUrl(adresse + QStringLiteral("/api/v1/auth/connexion/")));
    connexion.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* c = reseau.post(connexion, "{\"identifiant\": \"demo\", \"mot_de_passe\": \"" + motDePasse + "\"}");
    QObject::connect(c, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    boucle.exec();
    const json::Document reponse = json::Document::analyser(c->readAll());
    c->deleteLater();
    client.jeton = reponse["jeton"].texte();
    services() = Services{nullptr, &tenzal, nullptr};
  }
  ~Monde() { services() = Services{}; }
};

template <typename Ecran> void attendreChargement(Ecran* e)
{
  while (!e->chargeur()->etat().donnees || e->chargeur()->etat().chargement)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void peindre(QWidget& fenetre)
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  fenetre.repaint();
}

template <typename Ecran> void rechercher(benchmark::State& etat, Ecran* ecran, QWidget& fenetre, const QString& mot)
{
  ChampRecherche* champ = ecran->recherche();
  champ->setFocus();
  bool etroit = false;
  for (auto _ : etat) {
    QKeyEvent appui(QEvent::KeyPress, etroit ? Qt::Key_Backspace : Qt::Key_unknown, Qt::NoModifier,
                    etroit ? QString() : mot.right(1));
    QCoreApplication::sendEvent(champ, &appui);
    peindre(fenetre);
    etroit = !etroit;
    if (etroit && champ->text().isEmpty())
      champ->setText(mot.chopped(1)); // the next key completes the word
  }
}

void BM_RechercheVehicules(benchmark::State& etat)
{
  Monde monde;
  QWidget fenetre;
  auto* colonne = new QVBoxLayout(&fenetre);
  auto* ecran = new EcranVehicules(true, &fenetre);
  colonne->addWidget(ecran);
  fenetre.resize(1280, 800);
  fenetre.show();
  attendreChargement(ecran);
  peindre(fenetre);
  ecran->recherche()->setText(QStringLiteral("modèle 1")); // about a third of the bank
  peindre(fenetre);
  rechercher(etat, ecran, fenetre, QStringLiteral("modèle 12"));
  etat.counters["vehicules"] = 3000;
}
BENCHMARK(BM_RechercheVehicules)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_RechercheMagasins(benchmark::State& etat)
{
  Monde monde;
  QWidget fenetre;
  auto* colonne = new QVBoxLayout(&fenetre);
  auto* ecran = new EcranMagasins(true, &fenetre);
  colonne->addWidget(ecran);
  fenetre.resize(1280, 800);
  fenetre.show();
  attendreChargement(ecran);
  peindre(fenetre);
  ecran->recherche()->setText(QStringLiteral("magasin 1"));
  peindre(fenetre);
  rechercher(etat, ecran, fenetre, QStringLiteral("magasin 12"));
  etat.counters["magasins"] = 2000;
}
BENCHMARK(BM_RechercheMagasins)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_MagasinRemplace(benchmark::State& etat)
{
  Monde monde;
  QWidget fenetre;
  auto* colonne = new QVBoxLayout(&fenetre);
  auto* ecran = new EcranMagasin(1, &fenetre);
  colonne->addWidget(ecran);
  fenetre.resize(1280, 800);
  fenetre.show();
  attendreChargement(ecran);
  peindre(fenetre);
  const Magasin magasin = *ecran->chargeur()->etat().donnees;
  for (auto _ : etat) {
    ecran->_remplacer(magasin);
    peindre(fenetre);
    etat.PauseTiming();
    QApplication::processEvents(); // the previous content goes
    etat.ResumeTiming();
  }
  etat.counters["pieces"] = 100;
}
BENCHMARK(BM_MagasinRemplace)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("TENZAL_MOT_DE_PASSE_DEMO"))
    qputenv("TENZAL_MOT_DE_PASSE_DEMO", "demo-tenzal");
  QApplication application(argc, argv);
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  return executerAvecServeurBench(argc, argv, adresse);
}
