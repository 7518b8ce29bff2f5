// The store and vehicle banks at scale: a bank of 100 000 stores or vehicles opened, up to its
// first painted frame, with the longest turn of the event loop on the way; a key typed in the
// search of a bank of 2 000 stores, 3 000 vehicles or 100 000 of either, up to the repainted list
// (filter, rows shown and hidden, layout, paint); a store
// of 100 pieces of furniture replaced in place by an answer, up to its repainted frame. Each key
// alternates between narrowing the search and widening it back, so that both directions count.
// The floor is the same key in a lone search field.
//
// Every wait on the server or on a screen is bounded: a load that fails or never ends stops the
// benchmark with a message instead of waiting for ever.
#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "cadre_bench.h"
#include "ecrans/magasins/magasin.h"
#include "ecrans/magasins/magasins.h"
#include "ecrans/vehicules/vehicules.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "support/coffre_memoire.h"
#include "temps_bench.h"
#include "widgets/champ_recherche.h"
#include "widgets/chargeur.h"

#include "serveur_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

QString g_adresse;
constexpr int limiteMs = 30000; // for any one wait

QString motDePasseDemo()
{
  const QByteArray env = qgetenv("TENZAL_MOT_DE_PASSE_DEMO");
  if (!env.isEmpty())
    return QString::fromUtf8(env);
  QFile f(
      QStringLiteral(TZ_SERVEUR_TEST).replace(QStringLiteral("serveur.py"), QStringLiteral("reglages.json")));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return json::Document::analyser(f.readAll())["mot_de_passe_demo"].texte();
}

// Spins the event loop until the condition holds or the time is up; answers whether it held.
bool attendreQue(const std::function<bool()>& condition, int ms = limiteMs)
{
  if (condition())
    return true;
  QEventLoop boucle;
  QTimer tic;
  tic.setInterval(5);
  QObject::connect(&tic, &QTimer::timeout, &boucle, [&] {
    if (condition())
      boucle.quit();
  });
  QTimer limite;
  limite.setSingleShot(true);
  QObject::connect(&limite, &QTimer::timeout, &boucle, &QEventLoop::quit);
  tic.start();
  limite.start(ms);
  boucle.exec();
  return condition();
}

// Runs a task to its end, for at most the time limit; answers the failure's text, empty on success.
QString executer(QCoro::Task<void>&& tache)
{
  auto fin = std::make_shared<std::optional<QString>>();
  auto enveloppe = [](QCoro::Task<void> t, std::shared_ptr<std::optional<QString>> f) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
      *f = QString();
    } catch (const ErreurApi& e) {
      *f = e.message.isEmpty() ? QStringLiteral("erreur du serveur") : e.message;
    } catch (const std::exception& e) {
      *f = QString::fromUtf8(e.what());
    } catch (...) {
      *f = QStringLiteral("échec inconnu");
    }
  };
  auto t = enveloppe(std::move(tache), fin);
  if (!attendreQue([fin] { return fin->has_value(); }))
    return QStringLiteral("pas de réponse du serveur en %1 s").arg(limiteMs / 1000);
  return **fin;
}

// Gives the server these fixture values ({"magasins/": [...], ...}); answers the failure, or empty.
QString poserDonnees(const QByteArray& donnees)
{
  QNetworkAccessManager reseau;
  QNetworkRequest requete(QUrl(g_adresse + QStringLiteral("/__test__/donnees")));
  requete.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  requete.setTransferTimeout(limiteMs);
  std::unique_ptr<QNetworkReply> r(reseau.post(requete, donnees));
  if (!attendreQue([&] { return r->isFinished(); }))
    return QStringLiteral("le serveur n’a pas pris les données");
  if (r->error() != QNetworkReply::NoError)
    return r->errorString();
  return {};
}

QByteArray vehiculesJson(int nombre)
{
  const char* marques[] = {"Varenne", "Castel", "Oryx", "Méridienne", "Taurin", "Élan"};
  const char* categories[] = {"fourgon", "fourgonnette", "pick_up", "plateau", "cabine", "autre"};
  json::Ecrit liste = json::Ecrit::liste();
  for (int i = 0; i < nombre; ++i)
    liste.ajouter(json::Ecrit::objet(
        {{"id", 15000 + i},
         {"categorie", categories[i % 6]},
         {"marque", marques[(i / 40) % 6]},
         {"modele", QStringLiteral("Modèle %1").arg(i)},
         {"generation", QStringLiteral("G%1").arg(i % 4)},
         {"annees", QStringLiteral("20%1→").arg(10 + i % 15)},
         {"carrosserie", "Fourgon tôlé"},
         {"version", QStringLiteral("L%1H2").arg(1 + i % 3)},
         {"jumeaux", QStringLiteral("Castel Jumbo %1").arg(i)},
         {"mesures",
          i % 2
              ? json::Ecrit::liste()
              : json::Ecrit::liste({json::Ecrit::objet(
                    {{"id", 20000 + i}, {"piece", "cote"}, {"largeur_cm", 480.0}, {"hauteur_cm", 190.0}})})},
         {"fichiers", json::Ecrit::liste()}}));
  return liste.enTexte();
}

QByteArray magasinsJson(int nombre)
{
  const char* enseignes[] = {"Azur Marché", "Maxi Souk", "Palmeraie", "Étoile du Jour", "Marché Corail"};
  const char* formats[] = {"hypermarche", "supermarche", "proximite", "agence", "autre"};
  json::Ecrit liste = json::Ecrit::liste();
  for (int i = 0; i < nombre; ++i)
    liste.ajouter(json::Ecrit::objet({{"id", 15000 + i},
                                      {"enseigne", enseignes[(i / 50) % 5]},
                                      {"nom", QStringLiteral("Magasin %1").arg(i + 1)},
                                      {"format", formats[i % 5]},
                                      {"gouvernorat", "Sfax"},
                                      {"nb_tg", i % 4},
                                      {"nb_cp", 1},
                                      {"nb_fichiers", 2}}));
  return liste.enTexte();
}

constexpr int idMagasinMeuble = 15999;

QByteArray magasinJson(int pieces)
{
  const char* types[] = {"tg", "cp", "ac"};
  json::Ecrit mobilier = json::Ecrit::liste();
  for (int i = 0; i < pieces; ++i)
    mobilier.ajouter(json::Ecrit::objet({{"id", 15000 + i},
                                         {"type", types[i % 3]},
                                         {"nom", QStringLiteral("Rayon %1").arg(i + 1)},
                                         {"quantite", 2},
                                         {"fronton_largeur_cm", 120.0},
                                         {"fronton_hauteur_cm", 40.0},
                                         {"bas_largeur_cm", 120.0},
                                         {"longueur_cm", 120.0},
                                         {"largeur_cm", 80.0},
                                         {"remarque", "Fixation par aimants"}}));
  return json::Ecrit::objet({{"id", idMagasinMeuble},
                             {"enseigne", "Palmeraie"},
                             {"nom", "Lac 2"},
                             {"format", "hypermarche"},
                             {"gouvernorat", "Tunis"},
                             {"mobilier", mobilier},
                             {"fichiers", json::Ecrit::liste()},
                             {"habillages", json::Ecrit::liste()}})
      .enTexte();
}

// A user logged in on the local server, given the banks' data, as the screens' services.
struct Monde {
  ClientApi client{g_adresse};
  Session session{client, std::make_shared<MoteurMemoire>()};
  Tenzal tenzal{client};
  QString echec; // why the world could not be set up; empty when it is

  explicit Monde(int vehicules = 3000, int magasins = 2000)
  {
    const QByteArray donnees = "{\"vehicules/\": " + vehiculesJson(vehicules) +
                               ", \"magasins/\": " + magasinsJson(magasins) + ", \"magasins/" +
                               QByteArray::number(idMagasinMeuble) + "/\": " + magasinJson(100) + "}";
    echec = poserDonnees(donnees);
    if (echec.isEmpty())
      echec = executer(session.connecter(QStringLiteral("demo"), motDePasseDemo()));
    if (!echec.isEmpty())
      echec = QStringLiteral("préparation : ") + echec;
    services() = Services{&session, &tenzal, nullptr};
  }
  ~Monde() { services() = Services{}; }
};

// Outside the timing: every posted event run and the window painted.
void peindre(QWidget& fenetre)
{
  cadre::auRepos();
  fenetre.repaint();
}

// Waits for the screen's loader to hold its data; answers the failure, or empty.
template <typename T> QString attendreChargement(Chargeur<T>* chargeur)
{
  const bool fini = attendreQue([chargeur] { return !chargeur->etat().chargement; });
  if (!fini)
    return QStringLiteral("le chargement ne s’est pas terminé en %1 s").arg(limiteMs / 1000);
  if (!chargeur->etat().donnees) {
    QString texte = QStringLiteral("le chargement a échoué");
    try {
      if (chargeur->etat().erreur)
        std::rethrow_exception(chargeur->etat().erreur);
    } catch (const ErreurApi& e) {
      texte += QStringLiteral(" : ") + e.message;
    } catch (const std::exception& e) {
      texte += QStringLiteral(" : ") + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return texte;
  }
  return {};
}

void arreter(benchmark::State& etat, const QString& pourquoi)
{
  const std::string texte = pourquoi.toStdString();
  std::fprintf(stderr, "%s\n", texte.c_str());
  etat.SkipWithError(texte.c_str());
}

// A key pressed and released in the field, then the frame: each odd key is a backspace that
// undoes the previous one.
void frappes(benchmark::State& etat, QLineEdit* champ, QWidget& fenetre, QWidget* cible, QChar lettre,
             const std::function<bool()>& verifier = {})
{
  champ->setFocus();
  champ->end(false);
  Temps temps;
  int n = 0;
  for (auto _ : etat) {
    const bool efface = n % 2 == 1;
    const int touche = efface ? Qt::Key_Backspace : Qt::Key_A;
    const QString texte = efface ? QString() : QString(lettre);
    QElapsedTimer chrono;
    chrono.start();
    QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, texte);
    QApplication::sendEvent(champ, &appui);
    QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, texte);
    QApplication::sendEvent(champ, &relache);
    const bool ok = cadre::peindre(etat, fenetre, cible);
    temps.noter(etat, chrono);
    if (!ok)
      break;
    if (verifier && !verifier()) {
      arreter(etat, QStringLiteral("la liste ne suit pas la recherche « %1 »").arg(champ->text()));
      break;
    }
    ++n;
  }
  temps.publier(etat);
}

// Whether the list follows the keys: fewer rows, but some, for the longer search.
template <typename Ecran> std::function<bool()> suitLaRecherche(Ecran* ecran)
{
  auto large = std::make_shared<qsizetype>(-1);
  return [ecran, large] {
    const qsizetype n = ecran->liste()->nombreLignes();
    if (!ecran->recherche()->text().endsWith(QLatin1Char('2'))) {
      *large = n;
      return n > 0;
    }
    return n > 0 && (*large < 0 || n < *large);
  };
}

struct Fenetre {
  QWidget fenetre;
  QVBoxLayout* colonne = new QVBoxLayout(&fenetre);
  Fenetre()
  {
    colonne->setContentsMargins(0, 0, 0, 0);
    fenetre.resize(1280, 800);
  }
  void montrer()
  {
    fenetre.show();
    peindre(fenetre);
  }
};

void BM_RechercheMagasins2000(benchmark::State& etat)
{
  Monde monde;
  if (!monde.echec.isEmpty())
    return arreter(etat, monde.echec);
  Fenetre f;
  auto* ecran = new EcranMagasins(true, &f.fenetre);
  f.colonne->addWidget(ecran);
  f.montrer();
  if (const QString e = attendreChargement(ecran->chargeur()); !e.isEmpty())
    return arreter(etat, e);
  peindre(f.fenetre);
  if (!ecran->liste() || ecran->liste()->nombreLignes() != 2000)
    return arreter(etat, QStringLiteral("la banque ne montre pas ses 2 000 magasins"));
  ecran->recherche()->setText(QStringLiteral("magasin 1"));
  peindre(f.fenetre);
  frappes(etat, ecran->recherche(), f.fenetre, ecran->liste(), QLatin1Char('2'), suitLaRecherche(ecran));
  etat.counters["magasins"] = 2000;
}
BENCHMARK(BM_RechercheMagasins2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_RechercheVehicules3000(benchmark::State& etat)
{
  Monde monde;
  if (!monde.echec.isEmpty())
    return arreter(etat, monde.echec);
  Fenetre f;
  auto* ecran = new EcranVehicules(true, &f.fenetre);
  f.colonne->addWidget(ecran);
  f.montrer();
  if (const QString e = attendreChargement(ecran->chargeur()); !e.isEmpty())
    return arreter(etat, e);
  peindre(f.fenetre);
  if (!ecran->liste() || ecran->liste()->nombreLignes() != 3000)
    return arreter(etat, QStringLiteral("la banque ne montre pas ses 3 000 véhicules"));
  ecran->recherche()->setText(QStringLiteral("modèle 1"));
  peindre(f.fenetre);
  frappes(etat, ecran->recherche(), f.fenetre, ecran->liste(), QLatin1Char('2'), suitLaRecherche(ecran));
  etat.counters["vehicules"] = 3000;
}
BENCHMARK(BM_RechercheVehicules3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// A bank of 100 000 entries opened: from the screen's creation, through the server's answer, to
// the first frame painting the list with every entry; the longest turn of the event loop on the
// way (the wait for the server is not one: the loop turns meanwhile).
template <typename Ecran>
void ouvertureBanque(benchmark::State& etat, int vehicules, int magasins, qsizetype attendus)
{
  Monde monde(vehicules, magasins);
  if (!monde.echec.isEmpty())
    return arreter(etat, monde.echec);
  std::vector<double> pires;
  std::vector<double> images;
  for (auto _ : etat) {
    Fenetre f;
    f.montrer();
    Ecran* ecran = nullptr;
    const auto fini = [&] {
      return ecran && !ecran->chargeur()->etat().chargement && ecran->liste() &&
             ecran->liste()->nombreLignes() == attendus;
    };
    const cadre::Suivi suivi = cadre::suivre(
        [&] {
          ecran = new Ecran(true, &f.fenetre);
          f.colonne->addWidget(ecran);
        },
        fini, [&]() -> QWidget* { return ecran ? ecran->liste() : nullptr; }, limiteMs);
    if (!suivi.abouti)
      return arreter(etat, QStringLiteral("la banque n’a pas montré ses %1 entrées").arg(attendus));
    etat.SetIterationTime(suivi.imageMs / 1000);
    pires.push_back(suivi.pireMs);
    images.push_back(suivi.imageMs);
  }
  const auto publier = [&](std::vector<double> v, const char* mediane, const char* p99) {
    std::sort(v.begin(), v.end());
    etat.counters[mediane] = v[v.size() / 2];
    etat.counters[p99] = v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))];
  };
  publier(pires, "pire_tour_ms", "pire_tour_p99_ms");
  publier(images, "image_ms", "image_p99_ms");
  etat.counters["entrees"] = static_cast<double>(attendus);
}

void BM_OuvertureMagasins100000(benchmark::State& etat)
{
  ouvertureBanque<EcranMagasins>(etat, 10, 100000, 100000);
}
BENCHMARK(BM_OuvertureMagasins100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OuvertureVehicules100000(benchmark::State& etat)
{
  ouvertureBanque<EcranVehicules>(etat, 100000, 10, 100000);
}
BENCHMARK(BM_OuvertureVehicules100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A key typed in the search of a bank of 100 000 entries.
template <typename Ecran>
void rechercheBanque(benchmark::State& etat, int vehicules, int magasins, qsizetype attendus,
                     const QString& debut)
{
  Monde monde(vehicules, magasins);
  if (!monde.echec.isEmpty())
    return arreter(etat, monde.echec);
  Fenetre f;
  auto* ecran = new Ecran(true, &f.fenetre);
  f.colonne->addWidget(ecran);
  f.montrer();
  if (const QString e = attendreChargement(ecran->chargeur()); !e.isEmpty())
    return arreter(etat, e);
  peindre(f.fenetre);
  if (!ecran->liste() || ecran->liste()->nombreLignes() != attendus)
    return arreter(etat, QStringLiteral("la banque ne montre pas ses %1 entrées").arg(attendus));
  ecran->recherche()->setText(debut);
  peindre(f.fenetre);
  frappes(etat, ecran->recherche(), f.fenetre, ecran->liste(), QLatin1Char('2'), suitLaRecherche(ecran));
  etat.counters["entrees"] = static_cast<double>(attendus);
}

void BM_RechercheMagasins100000(benchmark::State& etat)
{
  rechercheBanque<EcranMagasins>(etat, 10, 100000, 100000, QStringLiteral("magasin 1"));
}
BENCHMARK(BM_RechercheMagasins100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RechercheVehicules100000(benchmark::State& etat)
{
  rechercheBanque<EcranVehicules>(etat, 100000, 10, 100000, QStringLiteral("modèle 1"));
}
BENCHMARK(BM_RechercheVehicules100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The floor: the same keys in a lone search field.
void BM_FrappeRechercheSeule(benchmark::State& etat)
{
  Fenetre f;
  auto* champ =
      new ChampRecherche(QStringLiteral("Marque, modèle, version…"), QStringLiteral("recherche"), &f.fenetre);
  f.colonne->addWidget(champ);
  f.colonne->addStretch(1);
  f.montrer();
  champ->setText(QStringLiteral("modèle 1"));
  frappes(etat, champ, f.fenetre, champ, QLatin1Char('2'));
}
BENCHMARK(BM_FrappeRechercheSeule)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// An answer of the server (the whole store) applied to the shown store, up to the frame.
void BM_MagasinRemplace100(benchmark::State& etat)
{
  Monde monde;
  if (!monde.echec.isEmpty())
    return arreter(etat, monde.echec);
  Fenetre f;
  auto* ecran = new EcranMagasin(idMagasinMeuble, &f.fenetre);
  f.colonne->addWidget(ecran);
  f.montrer();
  if (const QString e = attendreChargement(ecran->chargeur()); !e.isEmpty())
    return arreter(etat, e);
  peindre(f.fenetre);
  const Magasin magasin = *ecran->chargeur()->etat().donnees;
  if (magasin.mobilier.size() != 100)
    return arreter(etat, QStringLiteral("le magasin n’a pas ses 100 meubles"));
  Temps temps;
  for (auto _ : etat) {
    QElapsedTimer chrono;
    chrono.start();
    ecran->_remplacer(magasin);
    const bool ok = cadre::peindre(etat, f.fenetre, ecran);
    temps.noter(etat, chrono);
    if (!ok)
      break;
  }
  temps.publier(etat);
  etat.counters["meubles"] = 100;
}
BENCHMARK(BM_MagasinRemplace100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  return executerAvecServeurBench(argc, argv, g_adresse);
}
