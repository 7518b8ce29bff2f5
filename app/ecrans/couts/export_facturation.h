// The billing export: the jobs the server offers for billing, filtered by state and period, ticked
// by client group, and the spreadsheet the server builds for the ticked ones, saved and opened.
#pragma once

#include "api/modeles.h"
#include "outils/horloge.h"
#include "widgets/plage_dates.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>
#include <utility>

class ChampTexte;
class EnTeteBleu;
class OngletEnTete;
class QAction;
class QCheckBox;
class QLabel;
class BoutonAttente;
class QPushButton;
class QVBoxLayout;
template <typename T> class Chargeur;

enum class Periode { toutes, mois, moisPrecedent, annee, autre };
// First and last day of a period for a given today; none for every date. `autre` is the custom
// range (none without one).
std::optional<std::pair<QDate, QDate>> datesPeriode(Periode periode, QDate aujourdhui,
                                                    std::optional<PlageJours> plage = std::nullopt);
// The chosen clients, id and name, in the order they were ticked; empty for every client.
using ClientsChoisis = QList<std::pair<qint64, QString>>;
// The clients field's text: "tous les clients", one to three names, else "<n> clients".
QString texteClients(const ClientsChoisis& clients);
// The label of the custom period's chip: "période…", or "du <premier> au <dernier>".
QString libellePlage(const std::optional<PlageJours>& plage);
// A job's amount: the invoice's, else the quote's.
std::optional<double> montantAFacturer(const TravailAFacturer& t);
// "Facturation[ détaillée][ <client>] YYYY-MM-DD.xlsx".
QString nomExportFacturation(const QList<TravailAFacturer>& travaux, bool detail, QDate aujourdhui);

class _ListeFacturation;
class ListeGroupee;

class EcranExportFacturation : public QWidget {
  Q_OBJECT

public:
  explicit EcranExportFacturation(bool integre, QWidget* parent = nullptr);
  bool integre() const { return integre_; }

  // The day the periods count from; today unless a test sets it.
  void definirAujourdhui(QDate jour) { aujourdhui_ = jour; }
  const QSet<qint64>& coches() const { return coches_; }
  const QStringList& etats() const { return etats_; }
  Periode periode() const { return periode_; }
  const std::optional<PlageJours>& plage() const { return plage_; }
  const ClientsChoisis& clients() const { return clients_; }
  bool detail() const { return detail_; }
  bool occupe() const { return occupe_; }
  Chargeur<QList<TravailAFacturer>>* chargeur() const { return chargeur_; }
  QString filtres() const;
  // The jobs' list; only the rows near its view are built.
  ListeGroupee* liste() const;
  // A job's row ("travail_<id>"), or a client's ("client"), built and scrolled into view; null when
  // it is not listed.
  QWidget* ligneTravail(qint64 id);
  QWidget* ligneClient(const QString& client);

  void _basculerEtat(const QString& code);
  void _choisirPeriode(Periode periode);
  // A tap on the custom period's chip: the range picker, whose range becomes the period.
  QCoro::Task<> _choisirPlage();
  // A tap on the clients field: the client picker, whose choice replaces the chosen clients.
  QCoro::Task<> _choisirClients();
  void _definirClients(ClientsChoisis clients);
  void _basculer(qint64 id);
  void _cocherTous(const QList<qint64>& ids, bool cocher);
  void _definirDetail(bool detail);
  QCoro::Task<> _exporter();

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  QCoro::Task<QList<TravailAFacturer>> _charger();
  void _actualiserFiltres();
  void _eliderClients();
  void _filtrer();
  void _nouveauChargeur();
  void _actualiser();
  QList<TravailAFacturer> _listes() const;

  bool integre_;
  QDate aujourdhui_ = horloge::aujourdhui();
  QStringList etats_{QStringLiteral("a_facturer")};
  Periode periode_ = Periode::toutes;
  std::optional<PlageJours> plage_;
  ClientsChoisis clients_;
  bool choixOuvert_ = false; // a picker is open
  QSet<qint64> coches_;
  bool cochesInitialisees_ = false;
  bool occupe_ = false;
  bool detail_ = false;
  QString cleChargeur_;
  EnTeteBleu* enTete_ = nullptr;
  QList<std::pair<QString, OngletEnTete*>> puces_;
  QWidget* filtresPeriode_ = nullptr;
  ChampTexte* champClients_ = nullptr;
  QAction* actionClients_ = nullptr;
  QString texteClients_; // the clients field's text before it is cut to its width
  QVBoxLayout* place_ = nullptr;
  _ListeFacturation* liste_ = nullptr;
  QPointer<QWidget> enteteListe_; // the head of the listed jobs, when there are jobs
  Chargeur<QList<TravailAFacturer>>* chargeur_ = nullptr;
  QLabel* resume_ = nullptr;
  QCheckBox* caseDetail_ = nullptr;
  BoutonAttente* exporter_ = nullptr;
};
