/*
 * Shows the jobs that can be invoiced, lets the user tick them and exports the ticked ones to an
 * Excel file. The screen owns the filters and the set of ticked ids; the list and its head keep no
 * ticks of their own and are brought in line by the screen's _actualiser. A filter change goes
 * through _filtrer, which clears the ticks, then _nouveauChargeur, whose loader fetches the jobs,
 * settles the first ticks and fills the list. A click on a box changes the screen's set first, and
 * the boxes, the head and the bar then follow it. The dialogs, the loads and the export are
 * coroutines that check the screen still exists after each wait before touching it.
 */
#include "ecrans/couts/export_facturation.h"

#include "api/tenzal.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "outils/horloge.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/boutons.h"
#include "widgets/champ_recherche.h"
#include "widgets/champs.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/liste_groupee.h"
#include "widgets/texte.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// The code is what etats_ holds and what is sent as the state filter; it also ends the chip's
// object name. The label is only for display.
const std::vector<std::pair<QString, QString>> etatsFacturation{
    {QStringLiteral("a_facturer"), QStringLiteral("à facturer")},
    {QStringLiteral("facture"), QStringLiteral("déjà facturés")},
    {QStringLiteral("en_cours"), QStringLiteral("en cours")},
};

// The custom period must stay last: _actualiserFiltres finds its chip by position to write the
// chosen range on it.
const std::vector<std::pair<Periode, QString>> periodes{
    {Periode::toutes, QStringLiteral("toutes dates")},
    {Periode::mois, QStringLiteral("ce mois")},
    {Periode::moisPrecedent, QStringLiteral("mois dernier")},
    {Periode::annee, QStringLiteral("cette année")},
    {Periode::autre, QStringLiteral("période…")},
};

QString styleTexte(int taille, QRgb couleur, int poids = 400)
{
  return QStringLiteral("font-size: %1px; color: %2; font-weight: %3;")
      .arg(taille)
      .arg(theme::hex(couleur))
      .arg(poids);
}

} // namespace

// Both ends belong to the period; none means no date limit. On 15 March 2024, the month gives 1 to
// 15 March, the previous month 1 to 29 February and the year 1 January to 15 March. The custom
// period without a range also gives none.
std::optional<std::pair<QDate, QDate>> datesPeriode(Periode periode, QDate aujourdhui,
                                                    std::optional<PlageJours> plage)
{
  switch (periode) {
  case Periode::toutes:
    return std::nullopt;
  case Periode::mois:
    return std::pair{QDate(aujourdhui.year(), aujourdhui.month(), 1), aujourdhui};
  case Periode::moisPrecedent: {
    // Going back from the 1st avoids the clamping of short months and crosses the year by itself.
    // On 20 January 2025, debut is 1 December 2024; one month later less one day is 31 December
    // 2024.
    const QDate debut = QDate(aujourdhui.year(), aujourdhui.month(), 1).addMonths(-1);
    return std::pair{debut, debut.addMonths(1).addDays(-1)};
  }
  case Periode::annee:
    return std::pair{QDate(aujourdhui.year(), 1, 1), aujourdhui};
  case Periode::autre:
    return plage;
  }
  // Reached only by a value outside the cases above; it is then treated as no limit.
  return std::nullopt;
}

// Up to three names are written out, in the order they were chosen; from four on, only their
// number is given.
QString texteClients(const ClientsChoisis& clients)
{
  if (clients.isEmpty())
    return QStringLiteral("tous les clients");
  if (clients.size() >= 4)
    return QStringLiteral("%1 clients").arg(clients.size());
  QStringList noms;
  for (const auto& [id, nom] : clients)
    noms << nom;
  return noms.join(QStringLiteral(", "));
}

QString libellePlage(const std::optional<PlageJours>& plage)
{
  if (!plage)
    return QStringLiteral("période…");
  // The date format works on a date with a time, so midnight is added; it does not show in the
  // label.
  const auto jour = [](QDate d) { return Format::dateCourte(QDateTime(d, QTime(0, 0))); };
  return QStringLiteral("du ") + jour(plage->first) + QStringLiteral(" au ") + jour(plage->second);
}

// The invoice's amount wins over the quote's. Presence decides, not the value: an invoice at 0
// with a quote at 500 gives 0. None when the job has neither.
std::optional<double> montantAFacturer(const TravailAFacturer& t)
{
  return t.facture_montant_ht ? t.facture_montant_ht : t.devis_montant_ht;
}

// Builds the name from the exported jobs, not from the client filter: one client's jobs get the
// client's name even when no client was filtered. A detailed export of several clients on 15 March
// 2024 is "Facturation détaillée 2024-03-15.xlsx".
QString nomExportFacturation(const QList<TravailAFacturer>& travaux, bool detail, QDate aujourdhui)
{
  QString nom = QStringLiteral("Facturation");
  if (detail)
    nom += QStringLiteral(" détaillée");
  // The empty list is ruled out first, as first() needs an element.
  const bool unClient =
      !travaux.isEmpty() && std::all_of(travaux.begin(), travaux.end(), [&](const TravailAFacturer& t) {
        return t.client == travaux.first().client;
      });
  // Jobs that all lack a client also count as one client; the test on the name avoids adding a
  // second space.
  if (unClient && !travaux.first().client.isEmpty())
    nom += QLatin1Char(' ') + travaux.first().client;
  return nom + QLatin1Char(' ') + aujourdhui.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx");
}

// --- the list ---

// A row that a tap anywhere ticks as its box would (the box and the row's own buttons keep theirs).
class _LigneCochable : public QWidget {
public:
  using QWidget::QWidget;
  // Must be called once the row has its box: until then a tap on the row does nothing.
  void definirCase(QCheckBox* boite)
  {
    case_ = boite;
    setCursor(Qt::PointingHandCursor);
  }

protected:
  // Accepting the press makes this row the receiver of the release; QWidget's own handler would
  // ignore it and pass it on to the parent.
  void mousePressEvent(QMouseEvent* evenement) override { evenement->accept(); }
  // The release counts only inside the row, so sliding off before letting go cancels the tap.
  // click() is used rather than setChecked() because the rows act on the clicked signal.
  void mouseReleaseEvent(QMouseEvent* evenement) override
  {
    if (case_ && case_->isEnabled() && evenement->button() == Qt::LeftButton &&
        rect().contains(evenement->position().toPoint()))
      case_->click();
  }

private:
  QCheckBox* case_ = nullptr;
};

// The bar's summary: one line as long as the bar has room for it, else wrapped.
class _ResumeExport : public TexteMultiligne {
public:
  using TexteMultiligne::TexteMultiligne;
  // A label that wraps would suggest a narrower, taller shape. Asking for the full width of the
  // text, margins included and 2 px to spare, lets the bar's flow layout keep it on one line when
  // there is room.
  QSize sizeHint() const override
  {
    const QMargins m = contentsMargins();
    const int largeur = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 2;
    return {largeur, heightForWidth(largeur)};
  }
};

// The jobs, grouped by client in the order each client first appears, a client's row before its
// jobs. Only the rows near the view are built; the ticks are the screen's, and a row shows them when
// it is built or brought up to date.
class _ListeFacturation : public ListeGroupee {
public:
  _ListeFacturation(EcranExportFacturation* ecran, QWidget* parent)
      : ListeGroupee(
            options(), [this](qint64 id, QWidget* parent) { return _construire(id, parent); }, {}, parent),
        ecran_(ecran)
  {
    definirSansEntetes(true);
    definirLargeurMax(1000);
  }

  // Static because it is called to build the base class's arguments, before the list itself
  // exists.
  static OptionsListeGroupee options()
  {
    OptionsListeGroupee o;
    o.nom = QStringLiteral("listeFacturation");
    o.iconeVide = Icone::Recu;
    return o;
  }

  // New jobs: the rows built so far are dropped.
  void definirTravaux(const QList<TravailAFacturer>& travaux)
  {
    travaux_ = travaux;
    groupes_.clear();
    index_.clear();
    index_.reserve(travaux_.size());
    // Maps a client's name to its position in groupes_, so the jobs of a client need not follow
    // each other. Jobs of clients A, B, A give two groups: A with the first and third jobs, then
    // B.
    QHash<QString, int> parClient;
    for (int i = 0; i < travaux_.size(); ++i) {
      const TravailAFacturer& t = travaux_.at(i);
      index_.insert(t.id, i);
      auto it = parClient.find(t.client);
      if (it == parClient.end()) {
        // The size before the push is the index the new group is about to take.
        it = parClient.insert(t.client, static_cast<int>(groupes_.size()));
        groupes_.push_back({t.client, {}, 0, false, 0});
      }
      // Taken after the push, which may move the groups in memory.
      Groupe& g = groupes_[static_cast<std::size_t>(*it)];
      g.ids << t.id;
      if (const auto m = montantAFacturer(t)) {
        g.somme += *m;
        // Tells a group whose amounts add up to 0 from a group without any amount.
        g.avecMontant = true;
      }
    }
    // A client row, then its jobs, for each group. With jobs 10 and 12 for the first client and 11
    // for the second, the ids are -1, 10, 12, -2, 11.
    std::vector<Entree> entrees;
    entrees.reserve(static_cast<std::size_t>(travaux_.size()) + groupes_.size());
    for (std::size_t g = 0; g < groupes_.size(); ++g) {
      entrees.push_back({_idClient(g), QString()});
      for (qint64 id : std::as_const(groupes_[g].ids))
        entrees.push_back({id, QString()});
    }
    // Set before definir(), since a row's kind, bottom margin and border depend on being the last
    // one.
    dernier_ = entrees.empty() ? 0 : entrees.back().id;
    // The old rows must go even when an id comes back: client ids are mere positions, so -1 may
    // now stand for another client, and a job's details may have changed.
    oublierLignes();
    // The counts must be ready before the rows are shown, as preparerLigne reads them for the
    // client boxes.
    _compter();
    definir(entrees, QString());
  }

  // Used while the next jobs are on their way. The groups go together with the rows, so no row is
  // left pointing to an index that no longer exists.
  void vider()
  {
    travaux_.clear();
    groupes_.clear();
    index_.clear();
    dernier_ = 0;
    oublierLignes();
    definir({}, QString());
  }

  // The ticks changed: the groups' counts, then the built rows.
  void actualiser()
  {
    // Counting comes first: the client boxes are set from these counts, not from the screen's
    // ticks.
    _compter();
    actualiserLignes();
  }

  const QList<TravailAFacturer>& travaux() const { return travaux_; }
  // Every ticked job of the list.
  bool tousCoches() const
  {
    // Compares the counts of the last _compter(), so the list must be brought up to date after a
    // tick before this is asked. True for an empty list.
    for (const Groupe& g : groupes_)
      if (g.coches != g.ids.size())
        return false;
    return true;
  }
  QList<qint64> ids() const
  {
    QList<qint64> r;
    r.reserve(travaux_.size());
    for (const TravailAFacturer& t : travaux_)
      r << t.id;
    return r;
  }
  // The client row's id of the group of that client; none when no job has it.
  std::optional<qint64> idClient(const QString& client) const
  {
    for (std::size_t g = 0; g < groupes_.size(); ++g)
      if (groupes_[g].client == client)
        return _idClient(g);
    return std::nullopt;
  }

protected:
  // The kind is 0 for a client, 1 for a job and 2 for a job already exported, which has one more
  // line of text; 10 is added for the last row. A last job already exported is thus 12.
  int genreLigne(qint64 id) const override
  {
    // The last row has the list's end below it.
    const int fin = id == dernier_ ? 10 : 0;
    if (id < 0)
      return fin;
    // The id must be a listed one: value() answers 0 for an unknown id, which is the first job's
    // index.
    const TravailAFacturer& t = travaux_.at(index_.value(id));
    return fin + 1 + (t.exporte_facturation_le ? 1 : 0);
  }

  // Copies the screen's ticks onto a built row. It writes to the box only when the state differs,
  // and in one direction: the screen's set is not changed here.
  void preparerLigne(QWidget* ligne, qint64 id) override
  {
    auto* boite = ligne->property("caseLigne").value<QCheckBox*>();
    if (!boite)
      return;
    // The sign tells the two sorts of row apart: job ids are zero or more, client ids below zero.
    if (id >= 0) {
      const bool coche = ecran_->coches().contains(id);
      if (boite->isChecked() != coche) {
        // The box is following the screen here, so its change must not be announced as if the user
        // had made it.
        const QSignalBlocker bloque(boite);
        boite->setChecked(coche);
      }
      return;
    }
    const Groupe& g = groupes_[_groupe(id)];
    // With three jobs in the group, 0 ticked gives an empty box, 1 or 2 a partial one and 3 a full
    // one.
    const Qt::CheckState etat = g.coches == 0              ? Qt::Unchecked
                                : g.coches == g.ids.size() ? Qt::Checked
                                                           : Qt::PartiallyChecked;
    if (boite->checkState() != etat) {
      const QSignalBlocker bloque(boite);
      boite->setCheckState(etat);
    }
    // Kept for the click handler: when clicked arrives, the box has already moved to its next
    // state and no longer tells what the group was.
    boite->setProperty("tous", g.coches == g.ids.size());
  }

private:
  // One client's jobs with their total. The ids keep the order in which the jobs were received,
  // and a group has at least one, since it is created on meeting its first job.
  struct Groupe {
    QString client;
    QList<qint64> ids;
    // Sum of the amounts known; it means something only when avecMontant is true.
    double somme;
    bool avecMontant;
    // Ticked jobs of the group, from 0 to ids.size(); as fresh as the last _compter().
    qsizetype coches;
  };

  // Client rows share the list's id space with jobs, so they take the negative ids: group 0 is -1,
  // group 1 is -2. Starting at -1 keeps 0 out, which would read as a job.
  static qint64 _idClient(std::size_t groupe) { return -1 - static_cast<qint64>(groupe); }
  // The inverse of _idClient: -3 gives -1 + 3 = 2. Only for a negative id.
  static std::size_t _groupe(qint64 idClient) { return static_cast<std::size_t>(-1 - idClient); }

  void _compter()
  {
    const QSet<qint64>& coches = ecran_->coches();
    for (Groupe& g : groupes_) {
      // Recounted from zero on each pass, since the screen's set may have changed by any number of
      // ids.
      g.coches = 0;
      for (qint64 id : std::as_const(g.ids))
        g.coches += coches.contains(id);
    }
  }

  // The row in its place in the list: 4 px below the previous one, 16 px in from the sides.
  QWidget* _construire(qint64 id, QWidget* parent)
  {
    auto* place = new QWidget(parent);
    place->setObjectName(QStringLiteral("placeFacturation"));
    place->setAttribute(Qt::WA_StyledBackground, true);
    auto* marges = new QVBoxLayout(place);
    // The last row gets 14 px below it and, with the style that follows, a bottom border that
    // closes the block opened by the head.
    marges->setContentsMargins(16, 4, 16, id == dernier_ ? 14 : 0);
    place->setStyleSheet(
        id == dernier_
            ? QStringLiteral("QWidget#placeFacturation { background: white; border-bottom: 1px solid %1; }")
                  .arg(theme::hex(couleurs::bordure))
            : QStringLiteral("QWidget#placeFacturation { background: white; }"));
    QCheckBox* boite = nullptr;
    marges->addWidget(id < 0 ? _ligneClient(_groupe(id), place, &boite)
                             : _ligneTravail(travaux_.at(index_.value(id)), place, &boite));
    // This property is how preparerLigne finds the box again, for a client row as for a job row.
    place->setProperty("caseLigne", QVariant::fromValue(boite));
    return place;
  }

  // Builds the client's row: box, name, number of jobs and total. The box comes out unticked; its
  // state is set by preparerLigne. It is also returned through caseLigne for _construire to
  // record.
  QWidget* _ligneClient(std::size_t index, QWidget* parent, QCheckBox** caseLigne)
  {
    const Groupe& groupe = groupes_[index];
    auto* ligne = new _LigneCochable(parent);
    ligne->setObjectName(QStringLiteral("client"));
    ligne->setAttribute(Qt::WA_StyledBackground, true);
    ligne->setStyleSheet(
        QStringLiteral("QWidget#client { background: %1; }").arg(theme::hex(couleurs::teinte)));
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(4, 2, 4, 2);
    auto* boite = new QCheckBox(ligne);
    boite->setObjectName(QStringLiteral("caseClient"));
    // Needed for the partial state shown when some of the group's jobs are ticked.
    boite->setTristate(true);
    boite->setAccessibleName(groupe.client);
    ligne->definirCase(boite);
    rangee->addWidget(boite);
    auto* nom = new QLabel(groupe.client, ligne);
    nom->setStyleSheet(styleTexte(16, couleurs::primaire, 600));
    rangee->addWidget(nom, 3);
    // The total is left out when no job of the group has an amount, rather than shown as 0.
    auto* total = new QLabel(
        Format::pluriel(groupe.ids.size(), QStringLiteral("travail"), QStringLiteral("travaux")) +
            (groupe.avecMontant ? QStringLiteral(" · ") + Format::montant(groupe.somme) : QString()),
        ligne);
    total->setObjectName(QStringLiteral("totalClient"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setStyleSheet(styleSecondaire(13));
    rangee->addWidget(total, 2);
    // The box only shows the group's state: a click ticks all, or unticks all when all are ticked.
    boite->setFocusPolicy(Qt::StrongFocus);
    // The handler keeps the group's index and reads its ids at the click. That holds because the
    // rows are dropped whenever the groups are rebuilt or cleared.
    QObject::connect(boite, &QCheckBox::clicked, this, [this, index, boite](bool) {
      // The box's own new state is ignored, as a three-state box cycles by itself. From partial,
      // "tous" is false, so the click ticks the whole group; _cocherTous then puts the right state
      // back on the box.
      const bool tous = boite->property("tous").toBool();
      ecran_->_cocherTous(groupes_[index].ids, !tous);
    });
    *caseLigne = boite;
    return ligne;
  }

  QWidget* _ligneTravail(const TravailAFacturer& t, QWidget* parent, QCheckBox** caseLigne)
  {
    auto* ligne = new _LigneCochable(parent);
    // ligneTravail() of the screen finds the row by this name, so the two must be changed
    // together.
    ligne->setObjectName(QStringLiteral("travail_%1").arg(t.id));
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(4, 4, 0, 4);
    auto* boite = new QCheckBox(ligne);
    boite->setObjectName(QStringLiteral("caseTravail"));
    boite->setAccessibleName(t.titre);
    ligne->definirCase(boite);
    // Listens to clicked, which setChecked() does not emit: bringing the box up to date cannot
    // flip the tick again. The id is copied because t refers into travaux_, which the next load
    // replaces.
    QObject::connect(boite, &QCheckBox::clicked, this, [this, id = t.id] { ecran_->_basculer(id); });
    rangee->addWidget(boite, 0, Qt::AlignTop);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    auto* haut = new QHBoxLayout;
    haut->addWidget(texteFiche(t.titre, ligne, styleTexte(16, couleurs::texte, 500)), 3);
    // Follows the same precedence as montantAFacturer, so the amounts shown are those added up in
    // the client's total and in the bar; an invoice's amount is also labelled as such.
    if (t.facture_montant_ht || t.devis_montant_ht) {
      auto* montant =
          new QLabel(t.facture_montant_ht ? QStringLiteral("facture ") + Format::montant(t.facture_montant_ht)
                                          : Format::montant(t.devis_montant_ht),
                     ligne);
      montant->setObjectName(QStringLiteral("montantTravail"));
      montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      montant->setStyleSheet(styleTexte(15, couleurs::texte, 500));
      haut->addWidget(montant, 2);
    } else if (t.statut != u"facture") {
      // Only a job not yet in the "facture" state gets this warning; an invoiced one without an
      // amount shows nothing here.
      auto* sans = new Etiquette(QStringLiteral("sans montant"), TonEtiquette::alerte, ligne);
      sans->setObjectName(QStringLiteral("sansMontant"));
      haut->addWidget(sans, 0, Qt::AlignRight);
    }
    colonne->addLayout(haut);
    // Only the parts that exist are added, so the separator does not appear around a gap; the
    // reference is put in first without a test.
    QStringList parties{t.reference};
    if (t.date)
      parties << (t.livre ? QStringLiteral("livré le ") : QStringLiteral("du ")) +
                     Format::dateCourte(*t.date);
    // The state "a_facturer" is left unsaid; only the others are named.
    if (t.statut != u"a_facturer" && !t.statut_libelle.isEmpty())
      parties << t.statut_libelle.toLower();
    if (!t.devis_numero.isEmpty())
      parties << QStringLiteral("devis ") + t.devis_numero;
    if (!t.facture_numero.isEmpty())
      parties << QStringLiteral("facture ") + t.facture_numero;
    colonne->addWidget(texteFiche(parties.join(QStringLiteral(" · ")), ligne, styleSecondaire(13),
                                  QStringLiteral("detailTravail")));
    // The author of the export may be missing; the line then stops at the date.
    if (t.exporte_facturation_le)
      colonne->addWidget(
          texteFiche(QStringLiteral("Exporté le ") + Format::dateCourte(*t.exporte_facturation_le) +
                         (t.exporte_facturation_par ? QStringLiteral(" par ") + t.exporte_facturation_par->nom
                                                    : QString()),
                     ligne, styleTexte(13, couleurs::succes), QStringLiteral("exporteTravail")));
    rangee->addLayout(colonne, 1);
    auto* fiche = new QToolButton(ligne);
    fiche->setToolTip(QStringLiteral("Ouvrir la fiche"));
    fiche->setAccessibleName(QStringLiteral("Ouvrir la fiche"));
    fiche->setIcon(qicone(Icone::ChevronDroite, QColor::fromRgba(couleurs::texteSecondaire), 20));
    fiche->setAutoRaise(true);
    // The row is the receiver, so the connection ends with it. The cast drops the returned task on
    // purpose: nothing here waits for the opening.
    QObject::connect(fiche, &QToolButton::clicked, ligne,
                     [ligne, id = t.id] { static_cast<void>(ouvrirTravail(ligne, id)); });
    rangee->addWidget(fiche, 0, Qt::AlignVCenter);
    *caseLigne = boite;
    return ligne;
  }

  // Not owned: the screen is the list's parent and holds the ticks the rows show.
  EcranExportFacturation* ecran_;
  QList<TravailAFacturer> travaux_;
  QHash<qint64, int> index_; // a job's index in travaux_, by id
  qint64 dernier_ = 0;       // the last row's id
  std::vector<Groupe> groupes_;
};

// The head of the listed jobs: "travaux · <n>" with the tick-all button, and the note on the jobs
// already exported.
class _EnteteFacturation : public Section {
public:
  // Creates the button before the base class is built, so that the same pointer can be handed to
  // Section and kept in tout_.
  _EnteteFacturation(const QList<TravailAFacturer>& travaux, EcranExportFacturation* ecran,
                     _ListeFacturation* liste, QWidget* parent)
      : _EnteteFacturation(travaux, ecran, liste, parent, new QPushButton)
  {
  }

  void actualiser(bool tous)
  {
    const QString action = tous ? QStringLiteral("tout décocher") : QStringLiteral("tout cocher");
    // The click handler reads this property instead of the button's text, so the wording can
    // change without touching the logic.
    tout_->setProperty("tous", tous);
    if (tout_->text() != action)
      tout_->setText(action);
  }

private:
  _EnteteFacturation(const QList<TravailAFacturer>& travaux, EcranExportFacturation* ecran,
                     _ListeFacturation* liste, QWidget* parent, QPushButton* tout)
      : Section(QStringLiteral("travaux · %1").arg(travaux.size()), parent, 4, tout), tout_(tout)
  {
    setObjectName(QStringLiteral("enteteFacturation"));
    // The rows follow in the list, right under it.
    layout()->setContentsMargins(16, 14, 16, 0);
    setStyleSheet(QStringLiteral("QFrame#enteteFacturation { border-bottom: none; }"));
    tout_->setObjectName(QStringLiteral("toutCocher"));
    tout_->setFlat(true);
    // The ids are asked of the list at the click, and every listed job is ticked or unticked,
    // whether its row is built or not.
    QObject::connect(tout_, &QPushButton::clicked, this, [this, ecran, liste] {
      ecran->_cocherTous(liste->ids(), !tout_->property("tous").toBool());
    });
    // Counts what _charger leaves unticked when it settles the first ticks. The note is written
    // once and does not follow later ticks.
    qsizetype exportes = 0;
    for (const TravailAFacturer& t : travaux)
      exportes += t.exporte_facturation_le.has_value();
    if (exportes > 0)
      ajouter(texteFiche(Format::pluriel(exportes, QStringLiteral("travail déjà exporté"),
                                         QStringLiteral("travaux déjà exportés")) +
                             QStringLiteral(" : ") +
                             (exportes == 1 ? QStringLiteral("non coché") : QStringLiteral("non cochés")) +
                             QStringLiteral(" d’office."),
                         this, styleSecondaire(13), QStringLiteral("noteExportes")));
  }

  QPushButton* tout_;
};

// --- the client picker ---

namespace {

// The client picker: a search, the clients of the server with a box each, and the submit button
// that closes with the ticked ones (in the order of ticking). Its load failure is shown in the list;
// the picker can still be submitted with the clients already chosen.
class _ChoixClients : public QWidget {
public:
  // Works on its own copy of the chosen clients: the screen's filter changes only if the picker is
  // submitted.
  _ChoixClients(ClientsChoisis choisis, QWidget* parent) : QWidget(parent), choisis_(std::move(choisis))
  {
    setObjectName(QStringLiteral("ChoixClients"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    formulaire_ =
        new Formulaire(QStringLiteral("clients"),
                       {.sousTitre = QStringLiteral("Aucun client coché : tous les clients.")}, this);
    colonne->addWidget(formulaire_);
    recherche_ = new ChampRecherche(QStringLiteral("Rechercher un client"),
                                    QStringLiteral("rechercheClients"), formulaire_);
    connect(recherche_, &ChampRecherche::change, this, [this] { _filtrer(); });
    formulaire_->ajouterChamp(recherche_);

    liste_ = new QScrollArea(formulaire_);
    liste_->setObjectName(QStringLiteral("listeClients"));
    liste_->setWidgetResizable(true);
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int hauteurFenetre = parent && parent->window() ? parent->window()->height() : 800;
    // The list takes 45 % of the window's height, kept from 200 to 420 px: a window of 800 gives
    // 360, one of 400 gives 200 instead of 180, one of 1000 gives 420 instead of 450.
    liste_->setFixedHeight(std::clamp(static_cast<int>(hauteurFenetre * 0.45), 200, 420));
    auto* contenu = new QWidget(liste_);
    contenu->setObjectName(QStringLiteral("contenuDefilant"));
    lignes_ = new QVBoxLayout(contenu);
    lignes_->setContentsMargins(0, 0, 0, 0);
    lignes_->setSpacing(2);
    indicateur_ = new Indicateur(contenu, 28);
    lignes_->addWidget(indicateur_, 0, Qt::AlignHCenter);
    message_ = texteFiche(QString(), contenu, styleSecondaire(14), QStringLiteral("messageClients"));
    message_->setAlignment(Qt::AlignCenter);
    message_->hide();
    lignes_->addWidget(message_);
    // The stretch stays last and holds the rows at the top; _charger inserts them before it.
    lignes_->addStretch(1);
    liste_->setWidget(contenu);
    formulaire_->ajouterChamp(liste_);

    toutDecocher_ = new QPushButton(QStringLiteral("Tout décocher"), formulaire_);
    toutDecocher_->setObjectName(QStringLiteral("toutDecocherClients"));
    definirRole(toutDecocher_, Role::texte);
    // Clears every choice, including the clients the search is hiding.
    connect(toutDecocher_, &QPushButton::clicked, this, [this] {
      choisis_.clear();
      _actualiser();
    });
    formulaire_->ajouterAction(toutDecocher_);
    // The value must be a ClientsChoisis, the type _choisirClients waits for. An empty one is a
    // real answer and means all the clients.
    connect(formulaire_, &Formulaire::soumettre, this,
            [this] { fermerFormulaire(this, std::any(choisis_)); });
    setFocusProxy(recherche_);
    // Gives the submit button its text before the clients arrive, as the form can be submitted
    // without them.
    _actualiser();
    static_cast<void>(_charger());
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override { return formulaire_->heightForWidth(largeur); }
  QSize sizeHint() const override
  {
    // The height depends on the width because texts wrap, so it is measured at the dialog's width.
    return {formulaire_->sizeHint().width(), formulaire_->heightForWidth(Couche::largeurDialogue)};
  }

protected:
  // Makes a whole client row act as its box. A release on the box itself is handled by the box, so
  // it does not toggle twice.
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    if (evenement->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evenement)->button() == Qt::LeftButton)
      for (const auto& l : lignes_clients_)
        if (l.ligne == objet) {
          // click() changes the box, whose toggled signal then updates choisis_; nothing else is
          // to be done here.
          l.boite->click();
          return true;
        }
    return QWidget::eventFilter(objet, evenement);
  }

private:
  // Fetches the clients and adds their rows. It catches its own failure, because the task is
  // started by the constructor and nobody awaits it.
  QCoro::Task<> _charger()
  {
    // The picker may be closed during the request; after the wait, no member may be touched before
    // this has been tested.
    QPointer<_ChoixClients> garde(this);
    QList<Client> clients;
    QString echec;
    try {
      clients = co_await services().tenzal->clients();
    } catch (...) {
      // The exception is turned into text inside the catch, where it is still the current one; the
      // text is shown once the picker is known to be alive.
      echec = messageErreur(std::current_exception());
    }
    if (!garde)
      co_return;
    indicateur_->hide();
    echec_ = echec;
    const int avant = lignes_->indexOf(message_);
    // With the spinner at 0 and the message at 1, the first row goes to 2 and the following ones
    // after it, all ahead of the stretch.
    int position = avant + 1;
    for (const Client& c : clients) {
      auto* ligne = new QWidget(liste_->widget());
      ligne->setObjectName(QStringLiteral("ligneClient"));
      auto* dans = new QVBoxLayout(ligne);
      dans->setContentsMargins(0, 2, 0, 2);
      dans->setSpacing(0);
      auto* boite = new QCheckBox(c.nom, ligne);
      boite->setObjectName(QStringLiteral("client_%1").arg(c.id));
      boite->setStyleSheet(QStringLiteral("font-size: 15px;"));
      boite->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
      dans->addWidget(boite, 0, Qt::AlignLeft);
      ligne->installEventFilter(this); // a click anywhere on the row ticks its box
      ligne->setCursor(Qt::PointingHandCursor);
      if (!c.contact.isEmpty()) {
        auto* contact = texteFiche(c.contact, ligne, styleSecondaire(13), QStringLiteral("contactClient"));
        contact->setContentsMargins(24, 0, 0, 0);
        dans->addWidget(contact);
      }
      // Listens to toggled, which covers the box as well as a click on the row. A client newly
      // ticked goes to the end, which keeps the order of ticking; the searches for its id prevent
      // a duplicate.
      connect(boite, &QCheckBox::toggled, this, [this, id = c.id, nom = c.nom](bool coche) {
        const auto present =
            std::find_if(choisis_.begin(), choisis_.end(), [id](const auto& p) { return p.first == id; });
        if (coche && present == choisis_.end())
          choisis_ << std::pair{id, nom};
        else if (!coche && present != choisis_.end())
          choisis_.erase(present);
        _actualiser();
      });
      lignes_->insertWidget(position++, ligne);
      lignes_clients_.push_back({c, ligne, boite});
    }
    // Ticks the boxes of the clients already chosen when the picker opened.
    _actualiser();
    // Applies a search typed during the load to the new rows, and shows the message if there is
    // nothing to list.
    _filtrer();
  }

  // Rows are hidden, not removed, so a ticked client stays chosen when the search no longer shows
  // it. The match ignores case and may be anywhere in the name.
  void _filtrer()
  {
    const QString cherche = recherche_->text().trimmed().toLower();
    int visibles = 0;
    for (const auto& l : lignes_clients_) {
      const bool voit = cherche.isEmpty() || l.client.nom.toLower().contains(cherche);
      l.ligne->setVisible(voit);
      visibles += voit;
    }
    // A failed load takes precedence over "no client", which would be misleading when the clients
    // could not be read.
    if (!echec_.isEmpty())
      message_->setText(echec_);
    else
      message_->setText(QStringLiteral("Aucun client."));
    // Nothing is said while the spinner is there. isVisibleTo asks whether the spinner was hidden
    // within the picker, which gives the right answer even before the picker itself is on screen.
    message_->setVisible(!indicateur_->isVisibleTo(this) && (!echec_.isEmpty() || visibles == 0));
  }

  // Brings the boxes, the submit button and the untick button in line with choisis_. Can be called
  // before the load: there are then no boxes to set.
  void _actualiser()
  {
    for (const auto& l : lignes_clients_) {
      const bool coche = std::any_of(choisis_.begin(), choisis_.end(),
                                     [&](const auto& p) { return p.first == l.client.id; });
      if (l.boite->isChecked() != coche) {
        // Without it, setChecked() would fire toggled, whose handler edits choisis_ and calls this
        // method again.
        const QSignalBlocker bloque(l.boite);
        l.boite->setChecked(coche);
      }
    }
    formulaire_->boutonSoumettre()->setText(
        choisis_.isEmpty()
            ? QStringLiteral("Tous les clients")
            : QStringLiteral("Voir ") + Format::pluriel(choisis_.size(), QStringLiteral("client")));
    toutDecocher_->setVisible(!choisis_.isEmpty());
  }

  // The row and the box belong to their Qt parents; this only keeps the pointers used to filter,
  // tick and find a clicked row.
  struct LigneClient {
    Client client;
    QWidget* ligne;
    QCheckBox* boite;
  };

  ClientsChoisis choisis_;
  // Empty unless the load failed; then the text to show in place of the clients.
  QString echec_;
  Formulaire* formulaire_;
  ChampRecherche* recherche_;
  QScrollArea* liste_;
  QVBoxLayout* lignes_;
  Indicateur* indicateur_;
  QLabel* message_;
  QPushButton* toutDecocher_;
  std::vector<LigneClient> lignes_clients_;
};

} // namespace

// --- the screen ---

EcranExportFacturation::EcranExportFacturation(bool integre, QWidget* parent)
    : QWidget(parent), integre_(integre)
{
  setObjectName(QStringLiteral("EcranExportFacturation"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  enTete_ = new EnTeteBleu(QStringLiteral("export"), this);
  auto* actualiser = boutonActualiser(enTete_);
  connect(actualiser, &QToolButton::clicked, this, [this] {
    // The loader is created at the end of the constructor, after this connection, hence the test.
    if (chargeur_)
      static_cast<void>(chargeur_->recharger());
  });
  enTete_->ajouterAction(actualiser);
  // Only a screen that is not embedded gets a close button, which goes back through the route
  // holding it.
  if (!integre_) {
    QToolButton* fermer =
        boutonEnTete(Icone::Fermer, QStringLiteral("Fermer"), QStringLiteral("fermer"), enTete_);
    connect(fermer, &QToolButton::clicked, this, [this] {
      if (Route* r = routeDe(this))
        r->retour();
    });
    enTete_->ajouterAction(fermer);
  }
  enTete_->ajouterLigne(texteFiche(
      QStringLiteral("Préparation de la facturation : cochez les travaux, puis exportez-les en Excel."),
      enTete_, styleTexte(15, couleurs::teinte)));
  auto* puces = new QWidget(enTete_);
  auto* rangee = new QHBoxLayout(puces);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(8);
  for (const auto& [code, libelle] : etatsFacturation) {
    auto* p = new OngletEnTete(libelle, etats_.contains(code), puces);
    p->setObjectName(QStringLiteral("etat_") + code);
    connect(p, &OngletEnTete::touche, this, [this, c = code] { _basculerEtat(c); });
    rangee->addWidget(p);
    // Kept so that _actualiserFiltres can light the chips from etats_.
    puces_ << std::pair{code, p};
  }
  rangee->addStretch(1);
  enTete_->ajouterLigne(puces);
  colonne->addWidget(enTete_);

  // The filters and the head of the jobs scroll with the jobs, centred 1000 px wide once the list
  // has more room.
  liste_ = new _ListeFacturation(this, this);
  auto* tete = new QWidget;
  auto* dansTete = new QVBoxLayout(tete);
  dansTete->setContentsMargins(0, 12, 0, 0);
  dansTete->setSpacing(12);
  auto* filtres = new Section(QStringLiteral("filtres"), tete, 10);
  champClients_ = new ChampTexte(decorationChamp(QStringLiteral("Clients")), filtres);
  champClients_->setObjectName(QStringLiteral("champClients"));
  QLineEdit* ligneClients = champClients_->ligne();
  // The field serves as a button: nothing is typed in it, and eventFilter turns clicks and keys
  // into opening the picker or clearing the choice.
  ligneClients->setReadOnly(true);
  ligneClients->setProperty("lectureSeule", true);
  ligneClients->setCursor(Qt::PointingHandCursor);
  ligneClients->setStyleSheet(QStringLiteral("font-size: 16px;"));
  ligneClients->addAction(qicone(Icone::Personnes, QColor::fromRgba(couleurs::texteSecondaire), 20),
                          QLineEdit::LeadingPosition);
  // Created without an icon: _actualiserFiltres gives it a chevron when no client is chosen and a
  // cross otherwise, to match the two things it does.
  actionClients_ = ligneClients->addAction(QIcon(), QLineEdit::TrailingPosition);
  connect(actionClients_, &QAction::triggered, this, [this] {
    if (clients_.isEmpty())
      static_cast<void>(_choisirClients());
    else
      _definirClients({});
  });
  ligneClients->installEventFilter(this);
  filtres->ajouter(champClients_);
  // The custom period needs dates before it can apply, so its chip opens the range dialog; the
  // others filter at once.
  filtresPeriode_ = new BoutonsChoix<Periode>(
      periodes, {periode_},
      [this](const Periode& p) {
        if (p == Periode::autre)
          static_cast<void>(_choisirPlage());
        else
          _choisirPeriode(p);
      },
      true, filtres);
  filtresPeriode_->setObjectName(QStringLiteral("periodes"));
  filtres->ajouter(filtresPeriode_);
  filtres->ajouter(texteFiche(
      QStringLiteral("Date d’un travail : livraison ou pose (à défaut, clôture ou création du travail)."),
      filtres, styleSecondaire(13)));
  dansTete->addWidget(filtres);
  // Holds the loader, which shows the head of the jobs or the notice that there are none. The jobs
  // themselves are rows of liste_, below this header.
  place_ = new QVBoxLayout;
  dansTete->addLayout(place_);
  liste_->definirTete(tete);
  colonne->addWidget(liste_, 1);

  auto* barre = new QFrame(this);
  barre->setObjectName(QStringLiteral("barreExport"));
  barre->setStyleSheet(QStringLiteral("QFrame#barreExport { background: white; border-top: 1px solid %1; }")
                           .arg(theme::hex(couleurs::bordure)));
  // Its parts wrap in a narrow window, spread apart on each line.
  auto* dansBarre = new DispositionFlux(barre, 12, 8);
  dansBarre->definirEtalement(true);
  dansBarre->setContentsMargins(16, 12, 16, 12);
  resume_ = new _ResumeExport(barre); // wraps in a narrow window
  resume_->setWordWrap(true);
  resume_->setObjectName(QStringLiteral("resumeExport"));
  resume_->setStyleSheet(styleTexte(15, couleurs::texte));
  dansBarre->addWidget(resume_);
  // The detail's box and the button stay together at the right while they fit on one line.
  auto* actions = new QWidget(barre);
  auto* dansActions = new DispositionFlux(actions, 12, 8);
  dansActions->definirEtalement(true);
  dansBarre->addWidget(actions);
  caseDetail_ = new QCheckBox(QStringLiteral("avec détail par matière et prestation"), actions);
  caseDetail_->setObjectName(QStringLiteral("detailExport"));
  caseDetail_->setToolTip(
      QStringLiteral("Une ligne par matière ou prestation de chaque travail (« Impression sur bâche + "
                     "œillets »…), au lieu d’une ligne par travail"));
  connect(caseDetail_, &QCheckBox::toggled, this, &EcranExportFacturation::_definirDetail);
  dansActions->addWidget(caseDetail_);
  exporter_ = new BoutonAttente(qicone(Icone::Telechargement, Qt::white, 20),
                                QStringLiteral("Exporter en Excel"), Qt::white, actions);
  exporter_->setObjectName(QStringLiteral("exporter"));
  definirRole(exporter_, Role::plein);
  connect(exporter_, &QPushButton::clicked, this, [this] { static_cast<void>(_exporter()); });
  dansActions->addWidget(exporter_);
  colonne->addWidget(barre);

  // Reloads on the application's refresh signal, including the one this screen sends after an
  // export.
  connect(&actualisation(), &Actualisation::notifie, this, [this] {
    if (chargeur_)
      static_cast<void>(chargeur_->recharger());
  });
  // These two come last: they write to the fields and, through _actualiser, to the bar, so all of
  // those must exist.
  _actualiserFiltres();
  _nouveauChargeur();
}

// Builds a key that tells whether two sets of filters ask for the same jobs: states, client ids
// and dates, split by "|". For example "a_facturer,en_cours|3,7|" with no date limit.
QString EcranExportFacturation::filtres() const
{
  QStringList etats = etats_;
  // Sorted so that turning chips on in another order gives the same key.
  etats.sort();
  QStringList ids;
  for (const auto& [id, nom] : clients_)
    ids << QString::number(id);
  QString cle =
      etats.join(QLatin1Char(',')) + QLatin1Char('|') + ids.join(QLatin1Char(',')) + QLatin1Char('|');
  // The key holds the resolved dates, not the period's name: a custom range equal to the current
  // month gives the same key as that month.
  if (const auto d = datesPeriode(periode_, aujourdhui_, plage_))
    cle += envoi::jour(d->first) + QLatin1Char(',') + envoi::jour(d->second);
  return cle;
}

void EcranExportFacturation::_nouveauChargeur()
{
  const QString cle = filtres();
  if (chargeur_ && cle == cleChargeur_)
    return; // same filters: the list stays
  cleChargeur_ = cle;
  if (chargeur_)
    chargeur_->deleteLater();
  liste_->vider();
  // The head belongs to the loader being replaced, so _actualiser must no longer reach it.
  enteteListe_ = nullptr;
  // The first function fetches the jobs. The second one is called with them, fills the list on the
  // side and returns only what stands above the rows: the head, or the notice for an empty result.
  chargeur_ = new Chargeur<QList<TravailAFacturer>>(
      [this] { return _charger(); },
      [this](QWidget* parent, const QList<TravailAFacturer>& travaux, auto) -> QWidget* {
        // The list must be filled before the head is brought up to date, since the head asks it
        // whether every job is ticked.
        liste_->definirTravaux(travaux);
        if (travaux.isEmpty()) {
          enteteListe_ = nullptr;
          _actualiser();
          return new Vide(QStringLiteral("Aucun travail pour ces filtres."), Icone::Recu, parent);
        }
        auto* entete = new _EnteteFacturation(travaux, this, liste_, parent);
        enteteListe_ = entete;
        _actualiser(); // the bar follows the new list at once
        return entete;
      },
      this);
  chargeur_->setObjectName(QStringLiteral("chargeurFacturation"));
  place_->addWidget(chargeur_);
  // Until the new loader has its jobs the bar counts none, which keeps the export button disabled.
  _actualiser();
}

QCoro::Task<QList<TravailAFacturer>> EcranExportFacturation::_charger()
{
  QPointer<EcranExportFacturation> garde(this);
  // The filters are read before the wait, so the request matches the moment it started.
  const auto d = datesPeriode(periode_, aujourdhui_, plage_);
  QList<qint64> ids;
  for (const auto& [id, nom] : clients_)
    ids << id;
  QList<TravailAFacturer> travaux = co_await services().tenzal->travauxAFacturer(
      ids, d ? std::optional(d->first) : std::nullopt, d ? std::optional(d->second) : std::nullopt, etats_);
  // The screen is gone: the jobs are returned because the task must give a value, but no member is
  // touched.
  if (!garde)
    co_return travaux;
  QSet<qint64> presents;
  for (const TravailAFacturer& t : travaux)
    presents.insert(t.id);
  // A plain reload keeps the user's ticks, except for jobs no longer listed. With 1, 2 and 3
  // ticked and 2, 3 and 4 received, 2 and 3 stay ticked and 4 stays unticked.
  coches_.intersect(presents);
  // On the first load after a filter change or an export, every job not yet exported is ticked.
  if (!cochesInitialisees_)
    for (const TravailAFacturer& t : travaux)
      if (!t.exporte_facturation_le)
        coches_.insert(t.id);
  cochesInitialisees_ = true;
  co_return travaux;
}

// The common path of every filter change; the caller sets the new value first. The flag must be
// lowered before the new loader starts, so that its load chooses the ticks afresh.
void EcranExportFacturation::_filtrer()
{
  coches_.clear();
  cochesInitialisees_ = false;
  _actualiserFiltres();
  _nouveauChargeur();
  _actualiser();
}

void EcranExportFacturation::_actualiserFiltres()
{
  for (auto& [code, p] : puces_)
    p->definirActif(etats_.contains(code));
  // The member has a more general type; the constructor stores this very type in it, so the cast
  // holds.
  auto* choix = static_cast<BoutonsChoix<Periode>*>(filtresPeriode_);
  choix->definirChoisis({periode_});
  if (QPushButton* autre = choix->puce(choix->nombre() - 1)) {
    // The range shows on the chip only while the custom period is active. plage_ itself is kept
    // when another period is chosen.
    const QString libelle = libellePlage(periode_ == Periode::autre ? plage_ : std::nullopt);
    autre->setText(libelle);
    autre->setAccessibleName(libelle);
  }
  // The full text is kept apart from what the field shows, so that each resize can cut it again
  // from the original.
  texteClients_ = texteClients(clients_);
  _eliderClients();
  champClients_->ligne()->setToolTip(clients_.isEmpty() ? QString() : texteClients_);
  // A screen reader gets all the names, even when the field shows them cut.
  champClients_->ligne()->setAccessibleDescription(texteClients_);
  const bool choisis = !clients_.isEmpty();
  actionClients_->setIcon(
      qicone(choisis ? Icone::Fermer : Icone::ChevronBas, QColor::fromRgba(couleurs::texteSecondaire), 20));
  actionClients_->setToolTip(choisis ? QStringLiteral("Tous les clients")
                                     : QStringLiteral("Choisir des clients"));
  actionClients_->setText(actionClients_->toolTip());
}

// The chosen names cut with an ellipsis to the field's width.
void EcranExportFacturation::_eliderClients()
{
  QLineEdit* ligne = champClients_->ligne();
  // Room left by the two icons and the inner margins.
  const int place = ligne->width() - 2 * 32 - 24;
  // A field 300 px wide leaves 300 - 64 - 24 = 212 px for the names. At 128 px or less, as before
  // the first layout, there is no sensible width to cut to and the text is set whole.
  const QString texte =
      place > 40 ? ligne->fontMetrics().elidedText(texteClients_, Qt::ElideRight, place) : texteClients_;
  champClients_->definirTexte(texte);
  // Brings the view back to the start of the text, so the first name is the one seen.
  ligne->setCursorPosition(0);
}

bool EcranExportFacturation::eventFilter(QObject* objet, QEvent* evenement)
{
  // The event is not consumed: the field still handles its own resize below.
  if (champClients_ && objet == champClients_->ligne() && evenement->type() == QEvent::Resize)
    _eliderClients();
  if (champClients_ && objet == champClients_->ligne()) {
    if (evenement->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evenement)->button() == Qt::LeftButton) {
      static_cast<void>(_choisirClients());
      return true;
    }
    if (evenement->type() == QEvent::KeyPress) {
      const auto* touche = static_cast<QKeyEvent*>(evenement);
      // Enter, Space, F4 and Alt+Down open the picker, the keys one expects of a drop-down field.
      const bool ouvrir = touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter ||
                          touche->key() == Qt::Key_Space || touche->key() == Qt::Key_F4 ||
                          (touche->key() == Qt::Key_Down && (touche->modifiers() & Qt::AltModifier));
      if (ouvrir) {
        static_cast<void>(_choisirClients());
        return true;
      }
      // With no client chosen there is nothing to clear, and the key follows its normal course.
      if ((touche->key() == Qt::Key_Delete || touche->key() == Qt::Key_Backspace) && !clients_.isEmpty()) {
        _definirClients({});
        return true;
      }
    }
  }
  return QWidget::eventFilter(objet, evenement);
}

QCoro::Task<> EcranExportFacturation::_choisirClients()
{
  // The event loop keeps running while a dialog is open, so a second click could come in; the
  // flag, shared with the range dialog, allows one at a time.
  if (choixOuvert_)
    co_return;
  choixOuvert_ = true;
  QPointer<EcranExportFacturation> garde(this);
  // A copy, captured by value in turn, so the picker does not depend on clients_ while it is open.
  const ClientsChoisis actuels = clients_;
  const std::function<QWidget*(QWidget*)> construire = [actuels](QWidget* couche) {
    return new _ChoixClients(actuels, couche);
  };
  const std::optional<ClientsChoisis> choisis = co_await afficherFormulaire<ClientsChoisis>(this, construire);
  if (!garde)
    co_return;
  // Lowered on every answer, cancelling included, or no dialog could be opened again.
  choixOuvert_ = false;
  // None means closed without submitting, and the filter stays; an empty list was submitted and
  // means all the clients.
  if (choisis)
    _definirClients(*choisis);
}

void EcranExportFacturation::_definirClients(ClientsChoisis clients)
{
  clients_ = std::move(clients);
  _filtrer();
}

QCoro::Task<> EcranExportFacturation::_choisirPlage()
{
  if (choixOuvert_)
    co_return;
  choixOuvert_ = true;
  QPointer<EcranExportFacturation> garde(this);
  const QDate jour = aujourdhui_;
  // The dialog opens on the dates of the current period, whichever it is; for all dates, which has
  // none, it opens on the 1st of the month to today.
  std::optional<PlageJours> initiale = datesPeriode(periode_, jour, plage_);
  if (!initiale)
    initiale = PlageJours{QDate(jour.year(), jour.month(), 1), jour};
  // From 1 January five years back to 31 December next year: in 2024, from 2019-01-01 to
  // 2025-12-31.
  OptionsPlage options{QDate(jour.year() - 5, 1, 1), QDate(jour.year() + 1, 12, 31), initiale,
                       QStringLiteral("Travaux livrés ou posés du… au…")};
  const std::optional<PlageJours> choisie = co_await choisirPlageDates(this, std::move(options));
  if (!garde)
    co_return;
  choixOuvert_ = false;
  if (!choisie)
    co_return;
  // The period changes only once a range has been chosen, so cancelling leaves both the period and
  // the former range as they were.
  plage_ = *choisie;
  periode_ = Periode::autre;
  _filtrer();
}

void EcranExportFacturation::_basculerEtat(const QString& code)
{
  // The change is tried on a copy, so that the last active state can be kept: turning it off would
  // leave an empty list, which is not stored.
  QStringList copie = etats_;
  if (copie.contains(code))
    copie.removeAll(code);
  else
    copie << code;
  if (!copie.isEmpty())
    etats_ = copie;
  _filtrer();
}

void EcranExportFacturation::_choisirPeriode(Periode periode)
{
  if (periode == Periode::autre && !plage_)
    return; // the custom period needs its range: _choisirPlage
  periode_ = periode;
  _filtrer();
}

// Flips the tick in the screen's set without looking at the box; _actualiser then sets the box
// from it.
void EcranExportFacturation::_basculer(qint64 id)
{
  if (coches_.contains(id))
    coches_.remove(id);
  else
    coches_.insert(id);
  _actualiser();
}

// Changes the whole batch before a single update of the display. Ids already in the wanted state
// are unaffected.
void EcranExportFacturation::_cocherTous(const QList<qint64>& ids, bool cocher)
{
  for (qint64 id : ids) {
    if (cocher)
      coches_.insert(id);
    else
      coches_.remove(id);
  }
  _actualiser();
}

void EcranExportFacturation::_definirDetail(bool detail)
{
  // Nothing to redraw: the choice is read when the export starts, for the request and the file
  // name.
  detail_ = detail;
}

// The ticked jobs in the order they were received, not the order of ticking. Empty as long as the
// loader has no data.
QList<TravailAFacturer> EcranExportFacturation::_listes() const
{
  QList<TravailAFacturer> r;
  if (chargeur_ && chargeur_->etat().donnees)
    for (const TravailAFacturer& t : *chargeur_->etat().donnees)
      if (coches_.contains(t.id))
        r << t;
  return r;
}

ListeGroupee* EcranExportFacturation::liste() const
{
  return liste_;
}

QWidget* EcranExportFacturation::ligneTravail(qint64 id)
{
  QWidget* place = liste_->ligne(id);
  // The row sits inside a wrapper that carries the margins, so it is looked up by name within it.
  // Null when the list gives no row for this id.
  return place ? place->findChild<QWidget*>(QStringLiteral("travail_%1").arg(id)) : nullptr;
}

QWidget* EcranExportFacturation::ligneClient(const QString& client)
{
  const std::optional<qint64> id = liste_->idClient(client);
  QWidget* place = id ? liste_->ligne(*id) : nullptr;
  return place ? place->findChild<QWidget*>(QStringLiteral("client")) : nullptr;
}

// Brings everything shown in line with coches_ and occupe_; to be called after any change to
// either. It changes neither of them.
void EcranExportFacturation::_actualiser()
{
  // Must come before the head: it recounts the groups, and tousCoches() relies on those counts.
  liste_->actualiser();
  if (auto* entete = static_cast<_EnteteFacturation*>(enteteListe_.data()))
    entete->actualiser(liste_->tousCoches());
  // Summed over the listed jobs without copying them.
  qsizetype nombre = 0;
  qsizetype sans = 0;
  double somme = 0;
  bool avecMontant = false;
  if (chargeur_ && chargeur_->etat().donnees)
    for (const TravailAFacturer& t : *chargeur_->etat().donnees) {
      if (!coches_.contains(t.id))
        continue;
      ++nombre;
      if (const auto m = montantAFacturer(t)) {
        somme += *m;
        avecMontant = true;
      } else {
        // Counted apart so that the user sees the total is incomplete.
        ++sans;
      }
    }
  // Three ticked jobs at 100, 50 and no amount give the number 3, the sum 150 and "1 sans
  // montant". If none has an amount, the sum is left out instead of showing 0.
  if (nombre == 0) {
    resume_->setText(QStringLiteral("Aucun travail coché"));
  } else {
    QStringList parties{
        Format::pluriel(nombre, QStringLiteral("travail coché"), QStringLiteral("travaux cochés"))};
    if (avecMontant)
      parties << Format::montant(somme);
    if (sans > 0)
      parties << QString::number(sans) + QStringLiteral(" sans montant");
    resume_->setText(parties.join(QStringLiteral(" · ")));
  }
  caseDetail_->setEnabled(!occupe_);
  exporter_->setText(occupe_ ? QStringLiteral("Export…") : QStringLiteral("Exporter en Excel"));
  exporter_->definirOccupe(occupe_); // the ring in place of the download icon
  // Needs at least one ticked job among those listed, and no export under way.
  exporter_->setEnabled(!occupe_ && nombre > 0);
}

QCoro::Task<> EcranExportFacturation::_exporter()
{
  // A copy taken at the click: the ticks may change during the export, while the ids sent, the
  // file name and the final message must speak of the same jobs.
  const QList<TravailAFacturer> travaux = _listes();
  // Also stops a second export started before the first one ends.
  if (travaux.isEmpty() || occupe_)
    co_return;
  QPointer<EcranExportFacturation> garde(this);
  const QString nom = nomExportFacturation(travaux, detail_, horloge::aujourdhui());
  QList<qint64> ids;
  for (const TravailAFacturer& t : travaux)
    ids << t.id;
  // Raised before the first wait, and shown at once, so the button is already disabled while the
  // server works.
  occupe_ = true;
  _actualiser();
  try {
    const QByteArray octets = co_await services().tenzal->exporterFacturation(ids, detail_);
    // The screen is not checked between the two waits: if it is closed meanwhile, the file is
    // still written, and only the message and the updates are skipped.
    const QString chemin =
        co_await fichiers::exporterFichier(octets, nom, QStringLiteral("Préparation de la facturation"));
    if (garde) {
      afficherMessage(this, Format::pluriel(travaux.size(), QStringLiteral("travail exporté"),
                                            QStringLiteral("travaux exportés")) +
                                QStringLiteral(" : ") + QFileInfo(chemin).fileName() +
                                QStringLiteral(" dans Téléchargements."));
      coches_.clear();
      // The exported jobs are done with; the reload that follows will tick again those the server
      // does not report as exported.
      cochesInitialisees_ = false;
      occupe_ = false;
      _actualiser();
      // Sent last, once the ticks and the busy state are settled, because it makes this screen's
      // own loader reload.
      actualisation().notifier();
    }
  } catch (...) {
    // The ticks are left alone on a failure, so the same export can be tried again.
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  // Ends the busy state after a failure; after a success it is already over and this changes
  // nothing.
  if (garde) {
    occupe_ = false;
    _actualiser();
  }
}
